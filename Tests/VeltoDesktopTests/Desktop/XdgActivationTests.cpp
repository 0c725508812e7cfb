/*
 * Tests that XdgActivation::activate passes a token and a window's surface to a compositor, and
 * that it does so only when the compositor offers activation and the token is acceptable. Each
 * case starts its own ActivatingCompositor on a fresh socket. A Client then connects to it, binds
 * wl_compositor and creates one surface, as Qt would for a window. The test asks for activation
 * and does a round trip to check the shared connection took no protocol error. Finally it compares
 * what the compositor recorded: nothing, or exactly one activation with the token's bytes and the
 * surface's object id.
 */
#include "VeltoDesktop/Desktop/XdgActivation.hpp"
#include "VeltoDesktop/System/ActivationToken.hpp"

#include <gtest/gtest.h>

#include <wayland-client.h>

#include "ActivatingCompositor.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

/// A client of the compositor's with a surface, as Qt's Wayland platform has one for each window.
class Client {
public:
    // If the connection fails, every member stays null and display() returns nullptr, which the
    // test asserts. The first round trip delivers the registry's announcements so compositor_ is
    // bound before the surface is made. The second makes sure the compositor knows the surface
    // before activate refers to it.
    explicit Client(const std::filesystem::path& socket) : display_(wl_display_connect(socket.c_str())) {
        if (!display_)
            return;
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &listener, this);
        wl_display_roundtrip(display_);
        if (compositor_)
            surface_ = wl_compositor_create_surface(compositor_);
        wl_display_roundtrip(display_);
    }
    // Proxies are released before the display that owns them, and each only if it was created.
    ~Client() {
        if (surface_)
            wl_surface_destroy(surface_);
        if (compositor_)
            wl_compositor_destroy(compositor_);
        if (registry_)
            wl_registry_destroy(registry_);
        if (display_)
            wl_display_disconnect(display_);
    }

    wl_display* display() const { return display_; }
    wl_surface* surface() const { return surface_; }
    /// Until the compositor has read everything sent before.
    bool sync() { return wl_display_roundtrip(display_) >= 0; }

private:
    // Only wl_compositor is bound, at version 1; other globals are ignored.
    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<Client*>(data);
        if (std::string_view(interface) == wl_compositor_interface.name)
            self->compositor_ =
                static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    }
    // Withdrawals are ignored, but the listener still needs both callbacks.
    static void withdrawn(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener listener{&Client::announced, &Client::withdrawn};

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_surface* surface_ = nullptr;
};

TEST(XdgActivationTest, TheTokenGoesToTheCompositorWithTheWindowsSurfaceOrNowhere) {
    testing::TemporaryFolder runtime;
    struct Case {
        const char* what;
        bool offered;
        std::string token;
        bool activates;
    };
    const Case cases[] = {
        {"a compositor that activates", true, "wl-token_7f3a:1", true},
        {"the longest token", true, std::string(ActivationToken::maximumLength, 't'), true},
        {"a compositor without activation (weston's)", false, "wl-token_7f3a:1", false},
        {"no token", true, "", false},
        {"a value that is no token", true, "two words", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sockets are named wayland-0, wayland-1 and so on, so no compositor reuses an earlier
        // case's socket.
        const auto socket = runtime.path() / ("wayland-" + std::to_string(index++));
        testing::ActivatingCompositor compositor(socket, c.offered);
        ASSERT_TRUE(compositor.isListening());
        Client client(socket);
        ASSERT_NE(client.display(), nullptr);
        ASSERT_NE(client.surface(), nullptr);
        EXPECT_EQ(XdgActivation::activate(client.display(), client.surface(), c.token), c.activates);
        // wl_display_roundtrip returns -1 once the connection has a protocol error, so this
        // catches a request the compositor rejected.
        ASSERT_TRUE(client.sync()) << "the connection Qt shares stays whole";
        const auto activations = compositor.activations();
        if (!c.activates) {
            EXPECT_TRUE(activations.empty());
            continue;
        }
        ASSERT_EQ(activations.size(), 1u);
        EXPECT_EQ(activations[0].token, c.token) << "the token's bytes as they came";
        // The surface is matched by its protocol object id, the only thing the compositor sees of
        // it.
        EXPECT_EQ(activations[0].surface, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(client.surface())))
            << "the window's surface";
    }
}

TEST(XdgActivationTest, NothingIsAskedWithoutAConnectionOrASurface) {
    // With a null display and a null surface, activate reports false.
    EXPECT_FALSE(XdgActivation::activate(nullptr, nullptr, "wl-token"));
}

} // namespace
} // namespace velto
