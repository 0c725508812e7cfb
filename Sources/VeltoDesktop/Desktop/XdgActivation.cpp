/*
 * Talks to the compositor's xdg_activation_v1 over Qt's Wayland connection without touching Qt's
 * event queue. `withActivation` binds the global on a private queue through a wrapped display,
 * runs one use, and tears everything down. `activate` passes on a token given from outside.
 * `askForAttention` first asks the compositor for a fresh token for this app and surface, waits
 * for it on the same queue, and then activates with it. The QWindow overloads find the display and
 * surface through Qt's native interface, only on Wayland platforms and only for windows that have
 * a platform handle.
 */
#include "VeltoDesktop/Desktop/XdgActivation.hpp"

#include "VeltoDesktop/System/ActivationToken.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <string>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>

namespace velto {

namespace {

// The registry listener fills this in. It holds the first xdg_activation_v1 bound and stays null
// where the compositor advertises none.
struct Offered {
    xdg_activation_v1* activation = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& offered = *static_cast<Offered*>(data);
    // Once one activation object is bound, later announcements are ignored. Version 1 is the one
    // bound.
    if (offered.activation || !interface || std::strcmp(interface, xdg_activation_v1_interface.name) != 0)
        return;
    offered.activation =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// Removals are ignored, since the registry lives for one round trip only.
void withdrawn(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announced, withdrawn};

/// Runs `use` with the compositor's activation object, when it offers one. The registry's answers
/// come on a queue of our own, so that Qt's queue and the thread that dispatches it never see them.
template <typename Use> bool withActivation(wl_display* display, Use use) {
    auto* queue = wl_display_create_queue(display);
    // The wrapper makes objects created through it land on `queue`, while the real display stays
    // on Qt's queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!queue || !wrapped) {
        if (wrapped)
            wl_proxy_wrapper_destroy(wrapped);
        if (queue)
            wl_event_queue_destroy(queue);
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    auto* registry = wl_display_get_registry(wrapped);
    Offered offered;
    wl_registry_add_listener(registry, &registryListener, &offered);
    // One round trip on our queue delivers the globals and binds the activation object before
    // `use` runs. If the round trip fails, a bound object is still destroyed but never used.
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    bool used = false;
    if (offered.activation) {
        if (answered)
            used = use(offered.activation, queue);
        xdg_activation_v1_destroy(offered.activation);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    // The flush sends the requests made by `use`, such as activate, to the compositor. The queue
    // is destroyed last, after every proxy on it.
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    return used;
}

void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    // A null token leaves the string as it was.
    if (token)
        *static_cast<std::string*>(data) = token;
}

const xdg_activation_token_v1_listener tokenListener{tokenDone};

} // namespace

bool XdgActivation::activate(wl_display* display, wl_surface* surface, std::string_view token) {
    if (!display || !surface || !ActivationToken::isToken(token))
        return false;
    return withActivation(display, [&](xdg_activation_v1* activation, wl_event_queue*) {
        // The token is copied so that it ends in a NUL, as the protocol's string argument
        // requires; a string_view need not have one.
        const std::string text(token);
        xdg_activation_v1_activate(activation, text.c_str(), surface);
        return true;
    });
}

bool XdgActivation::askForAttention(wl_display* display, wl_surface* surface) {
    if (!display || !surface)
        return false;
    return withActivation(display, [&](xdg_activation_v1* activation, wl_event_queue* queue) {
        // Made on our queue, as the activation object it comes from is.
        auto* asked = xdg_activation_v1_get_activation_token(activation);
        std::string token;
        xdg_activation_token_v1_add_listener(asked, &tokenListener, &token);
        xdg_activation_token_v1_set_app_id(asked, "velto");
        xdg_activation_token_v1_set_surface(asked, surface);
        // App id and surface are set before the commit, which asks the compositor to send `done`
        // with the token.
        xdg_activation_token_v1_commit(asked);
        // The compositor answers the commit before it answers the round trip.
        bool activated = false;
        if (wl_display_roundtrip_queue(display, queue) >= 0 && ActivationToken::isToken(token)) {
            xdg_activation_v1_activate(activation, token.c_str(), surface);
            activated = true;
        }
        // The token object is destroyed whether or not a token came, and before the activation
        // object it was made from.
        xdg_activation_token_v1_destroy(asked);
        return activated;
    });
}

bool XdgActivation::askForAttention(QWindow& window) {
    auto* native = QGuiApplication::platformNativeInterface();
    // Any platform name starting with "wayland" passes. A window with no platform handle has no
    // surface yet.
    if (!native || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !window.handle())
        return false;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
    return askForAttention(display, surface);
}

bool XdgActivation::activate(QWindow& window, std::string_view token) {
    auto* native = QGuiApplication::platformNativeInterface();
    if (!native || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !window.handle())
        return false;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
    return activate(display, surface, token);
}

} // namespace velto
