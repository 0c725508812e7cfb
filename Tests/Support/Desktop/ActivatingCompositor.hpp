#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>
#include <xdg-activation-v1-server-protocol.h>

namespace velto::testing {

/// A Wayland compositor that offers surfaces (wl_compositor) and, when asked to, xdg_activation_v1,
/// and keeps each activation it is asked for: the token and the id of the surface.
/// Listens at `socket`, served from a thread of its own until it goes.
class ActivatingCompositor {
public:
    struct Activation {
        std::string token;
        /// The surface's id in its client's connection; 0 for anything that is no surface.
        std::uint32_t surface = 0;
    };

    ActivatingCompositor(const std::filesystem::path& socket, bool offersActivation)
        : display_(wl_display_create()) {
        wl_global_create(display_, &wl_compositor_interface, 1, this, &ActivatingCompositor::bindCompositor);
        if (offersActivation)
            wl_global_create(display_, &xdg_activation_v1_interface, 1, this,
                             &ActivatingCompositor::bindActivation);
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

    ~ActivatingCompositor() {
        stopping_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

    ActivatingCompositor(const ActivatingCompositor&) = delete;
    ActivatingCompositor& operator=(const ActivatingCompositor&) = delete;

    bool isListening() const { return isListening_; }

    std::vector<Activation> activations() const {
        std::lock_guard lock(mutex_);
        return activations_;
    }

private:
    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    static void createSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
        auto* surface = wl_resource_create(client, &wl_surface_interface, 1, id);
        static const auto surfaceRequests = [] {
            struct wl_surface_interface requests {};
            requests.destroy = &destroyResource;
            return requests;
        }();
        wl_resource_set_implementation(surface, &surfaceRequests, wl_resource_get_user_data(compositor),
                                       nullptr);
    }

    static void createRegion(wl_client*, wl_resource*, uint32_t) {}

    static void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
        static const struct wl_compositor_interface requests = {.create_surface = &createSurface,
                                                                .create_region = &createRegion};
        wl_resource_set_implementation(resource, &requests, data, nullptr);
    }

    static void makeToken(wl_client* client, wl_resource*, uint32_t id) {
        auto* token = wl_resource_create(client, &xdg_activation_token_v1_interface, 1, id);
        static const auto requests = [] {
            struct xdg_activation_token_v1_interface made {};
            made.destroy = &destroyResource;
            return made;
        }();
        wl_resource_set_implementation(token, &requests, nullptr, nullptr);
    }

    static void activate(wl_client*, wl_resource* resource, const char* token, wl_resource* surface) {
        auto* self = static_cast<ActivatingCompositor*>(wl_resource_get_user_data(resource));
        std::lock_guard lock(self->mutex_);
        const bool isSurface = surface && std::strcmp(wl_resource_get_class(surface), "wl_surface") == 0;
        self->activations_.push_back({token ? token : "", isSurface ? wl_resource_get_id(surface) : 0});
    }

    static void bindActivation(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* resource =
            wl_resource_create(client, &xdg_activation_v1_interface, static_cast<int>(version), id);
        static const struct xdg_activation_v1_interface requests = {
            .destroy = &destroyResource, .get_activation_token = &makeToken, .activate = &activate};
        wl_resource_set_implementation(resource, &requests, data, nullptr);
    }

    wl_display* display_;
    wl_event_loop* loop_ = nullptr;
    bool isListening_ = false;
    mutable std::mutex mutex_;
    std::vector<Activation> activations_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace velto::testing
