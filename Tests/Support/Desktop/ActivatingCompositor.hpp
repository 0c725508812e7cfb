/*
 * Serves a minimal Wayland compositor on its own thread and records xdg_activation_v1 activate
 * requests. Its globals are created before `serve`, so every client that connects sees them. The
 * request handlers are static functions that recover the object from the resource's user data.
 * `activate` runs on the serving thread and appends under `mutex_`, while the test thread copies
 * the list under the same lock.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>
#include <xdg-activation-v1-server-protocol.h>

#include "ServedWaylandDisplay.hpp"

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

    // `this` is the global's data, and each bind hands it on as the user data of the resources it
    // creates. That is how `activate` reaches the object.
    ActivatingCompositor(const std::filesystem::path& socket, bool offersActivation) {
        wl_global_create(served_.display(), &wl_compositor_interface, 1, this,
                         &ActivatingCompositor::bindCompositor);
        if (offersActivation)
            wl_global_create(served_.display(), &xdg_activation_v1_interface, 1, this,
                             &ActivatingCompositor::bindActivation);
        served_.serve(socket);
    }

    ActivatingCompositor(const ActivatingCompositor&) = delete;
    ActivatingCompositor& operator=(const ActivatingCompositor&) = delete;

    bool isListening() const { return served_.isListening(); }

    // Returns a copy taken under the lock, so the test can inspect it while the serving thread
    // keeps appending.
    std::vector<Activation> activations() const {
        std::lock_guard lock(mutex_);
        return activations_;
    }

private:
    // The destroy request of surfaces, tokens and the activation global all share this handler.
    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    // Only `destroy` is implemented for surfaces. Every other request pointer stays null because
    // of the value-initialised struct, built once on first use.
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
        // The resource is created at the version the client bound with.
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
        // The surface argument is checked by its interface name. A null argument or any other kind
        // of object is recorded with id 0.
        const bool isSurface = surface && std::strcmp(wl_resource_get_class(surface), "wl_surface") == 0;
        // A null token is recorded as an empty string.
        self->activations_.push_back({token ? token : "", isSurface ? wl_resource_get_id(surface) : 0});
    }

    static void bindActivation(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* resource =
            wl_resource_create(client, &xdg_activation_v1_interface, static_cast<int>(version), id);
        static const struct xdg_activation_v1_interface requests = {
            .destroy = &destroyResource, .get_activation_token = &makeToken, .activate = &activate};
        wl_resource_set_implementation(resource, &requests, data, nullptr);
    }

    // Declared mutable so that the const `activations()` can lock it.
    mutable std::mutex mutex_;
    std::vector<Activation> activations_;
    // Last: its thread stops before the activations it records into go.
    ServedWaylandDisplay served_;
};

} // namespace velto::testing
