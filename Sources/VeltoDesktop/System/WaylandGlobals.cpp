/*
 * Asks a Wayland compositor which global interfaces it offers, over a socket opened here rather
 * than through an existing client connection. `connectTo` opens the Unix socket, and the
 * descriptor is then handed to libwayland. `of` requests the registry and a sync callback
 * together; the compositor answers requests in order, so the sync's `done` follows every global of
 * the initial announcement. `dispatchUntil` pumps events until that callback sets
 * `Announcement::isComplete`. Every step shares one deadline, computed once in `of`.
 */
#include "VeltoDesktop/System/WaylandGlobals.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

namespace velto {

namespace {

using Clock = std::chrono::steady_clock;

// Filled by the registry listener and closed by the sync listener; both listeners receive the same
// instance as their data pointer.
struct Announcement {
    std::vector<std::string> names;
    bool isComplete = false;
};

void announced(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto& announcement = *static_cast<Announcement*>(data);
    // A null interface is skipped, and names past `maximumNames` are dropped silently, so the list
    // stops growing however much the compositor announces.
    if (interface && announcement.names.size() < WaylandGlobals::maximumNames)
        announcement.names.emplace_back(interface);
}

// Removals are ignored: the result lists what was announced, not what still exists when the sync
// arrives.
void withdrawn(void*, wl_registry*, uint32_t) {}

void synced(void* data, wl_callback*, uint32_t) {
    static_cast<Announcement*>(data)->isComplete = true;
}

const wl_registry_listener registryListener{announced, withdrawn};
const wl_callback_listener syncListener{synced};

int remainingMilliseconds(Clock::time_point deadline) {
    // Rounded up so that a deadline still a fraction of a millisecond away does not become a zero
    // timeout: 2.4 ms left polls for 3 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// A connected socket to the compositor, or -1. Never blocks past the deadline: a compositor whose
/// queue of new clients is full is tried again until then.
int connectTo(const std::filesystem::path& path, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& name = path.native();
    // The path must fit in `sun_path` together with its terminating NUL, so a name of exactly
    // `sizeof(sun_path)` bytes is rejected as well.
    if (name.empty() || name.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    for (;;) {
        // Non-blocking, so a full backlog shows up as EAGAIN instead of stalling the caller past
        // the deadline.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0)
            return -1;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return socket;
        const int error = errno;
        ::close(socket);
        // Only EAGAIN is retried, with a fresh socket each time; any other error, or a passed
        // deadline, gives up at once.
        if (error != EAGAIN || Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/// Reads and dispatches the compositor's events until `done`; false when the deadline passes or the
/// connection fails first.
bool dispatchUntil(wl_display* display, const bool& done, Clock::time_point deadline) {
    const int socket = wl_display_get_fd(display);
    while (!done) {
        // `prepare_read` refuses while events are already queued, so those are dispatched first;
        // the sync callback may be among them.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
            if (done)
                return true;
        }
        int flushed;
        // A full socket buffer makes the flush fail with EAGAIN, which is waited out with a write
        // poll bounded by the same deadline.
        while ((flushed = wl_display_flush(display)) < 0 && errno == EAGAIN) {
            pollfd writable{socket, POLLOUT, 0};
            if (::poll(&writable, 1, remainingMilliseconds(deadline)) <= 0) {
                // Every exit between `prepare_read` and `read_events` must cancel the read, or
                // libwayland would keep waiting for this thread to read.
                wl_display_cancel_read(display);
                return false;
            }
        }
        if (flushed < 0) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd readable{socket, POLLIN, 0};
        // A poll result of 0 means the deadline passed, because the remaining time is 0 once it
        // has; a negative result means the poll failed.
        if (::poll(&readable, 1, remainingMilliseconds(deadline)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<std::string>> WaylandGlobals::of(const std::filesystem::path& socket,
                                                           std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const int connected = connectTo(socket, deadline);
    if (connected < 0)
        return std::nullopt;
    // The display owns the descriptor from here, and closes it even when it fails.
    auto* display = wl_display_connect_to_fd(connected);
    if (!display)
        return std::nullopt;
    Announcement announcement;
    auto* registry = wl_display_get_registry(display);
    auto* sync = wl_display_sync(display);
    bool answered = false;
    // Listeners are attached only when both objects exist; otherwise `answered` stays false and
    // the result is nothing.
    if (registry && sync) {
        wl_registry_add_listener(registry, &registryListener, &announcement);
        wl_callback_add_listener(sync, &syncListener, &announcement);
        answered = dispatchUntil(display, announcement.isComplete, deadline);
    }
    // The proxies are destroyed before the display that owns them is disconnected.
    if (sync)
        wl_callback_destroy(sync);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        return std::nullopt;
    return std::move(announcement.names);
}

} // namespace velto
