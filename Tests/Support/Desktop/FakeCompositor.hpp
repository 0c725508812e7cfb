#pragma once

#include <atomic>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server-core.h>

namespace velto::testing {

/// A Wayland compositor that only announces globals of the given names (binding one does nothing),
/// listening at `socket` and served from a thread of its own until it goes.
class FakeCompositor {
public:
    FakeCompositor(const std::filesystem::path& socket, const std::vector<std::string>& globals)
        : display_(wl_display_create()) {
        for (const auto& name : globals) {
            auto& interface = interfaces_.emplace_back();
            interface.name = names_.emplace_back(name).c_str();
            interface.version = 1;
            wl_global_create(display_, &interface, 1, nullptr, &FakeCompositor::bind);
        }
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        isListening_ = ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::listen(listening, 16) == 0 && wl_display_add_socket_fd(display_, listening) == 0;
        if (!isListening_)
            ::close(listening);
        loop_ = wl_display_get_event_loop(display_);
        thread_ = std::thread([this] {
            while (!stopping_) {
                wl_event_loop_dispatch(loop_, 10);
                wl_display_flush_clients(display_);
            }
        });
    }

    ~FakeCompositor() {
        stopping_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool isListening() const { return isListening_; }

private:
    static void bind(wl_client*, void*, uint32_t, uint32_t) {}

    wl_display* display_;
    wl_event_loop* loop_ = nullptr;
    std::list<std::string> names_;
    std::list<wl_interface> interfaces_;
    bool isListening_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace velto::testing
