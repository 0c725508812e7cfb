#pragma once

#include <atomic>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <wayland-server-core.h>

namespace velto::testing {

/// A Wayland display of a test's own compositor: its globals are made on `display()`, then `serve`
/// listens at a socket and dispatches from a thread of its own until the display goes.
class ServedWaylandDisplay {
public:
    ServedWaylandDisplay() : display_(wl_display_create()) {}

    ~ServedWaylandDisplay() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

    ServedWaylandDisplay(const ServedWaylandDisplay&) = delete;
    ServedWaylandDisplay& operator=(const ServedWaylandDisplay&) = delete;

    wl_display* display() const { return display_; }

    /// Listens at `socket` and starts serving; the globals are made before, on this thread.
    void serve(const std::filesystem::path& socket) {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        isListening_ = ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::listen(listening, 16) == 0 && wl_display_add_socket_fd(display_, listening) == 0;
        if (!isListening_)
            ::close(listening);
        auto* loop = wl_display_get_event_loop(display_);
        thread_ = std::thread([this, loop] {
            while (!stopping_) {
                wl_event_loop_dispatch(loop, 10);
                wl_display_flush_clients(display_);
            }
        });
    }

    bool isListening() const { return isListening_; }

private:
    wl_display* display_;
    bool isListening_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace velto::testing
