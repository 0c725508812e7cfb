#include "VeltoDesktop/Desktop/WindowFront.hpp"

#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Desktop/X11Connection.hpp"
#include "VeltoDesktop/Desktop/X11StartupNotification.hpp"
#include "VeltoDesktop/Desktop/XdgActivation.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>
#include <qpa/qplatformnativeinterface.h>

namespace velto {

namespace {

/// Whether server time `a` is later than `b`: server times wrap around, so later is less than half the
/// range ahead.
bool isLater(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) > 0;
}

/// Makes the launch's time the application's time where it is later, so that Qt's user time on the
/// window and its request for the focus carry it: a window manager that prevents focus stealing compares
/// it with the focused window's last use. The id comes from whichever program started us (a later start
/// hands over its own), so a time ahead of the X server's own is no launch's: the application's time
/// never moves past the server's, where every later window of ours would pass for the user's latest.
void advanceApplicationTime(QWindow& window, std::uint32_t launched) {
    auto* native = QGuiApplication::platformNativeInterface();
    auto* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    using SetTime = void (*)(QScreen*, xcb_timestamp_t);
    // Qt hands its native functions out under one type; this one takes the time too.
    auto setTime = reinterpret_cast<SetTime>(
        reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen("setapptime")));
    if (!setTime)
        return;
    // A round trip to the server, which says its time in the notification of a property it changed.
    const auto server = static_cast<std::uint32_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen)));
    if (server == XCB_CURRENT_TIME || isLater(launched, server))
        return;
    const auto now = static_cast<std::uint32_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen("apptime", screen)));
    if (now == XCB_CURRENT_TIME || isLater(launched, now))
        setTime(screen, launched);
}

} // namespace

void bringToFront(QWindow& window, ShowAs show) {
    bringToFront(window, show, QGuiApplication::platformName());
}

void bringToFront(QWindow& window, ShowAs show, const QString& platform) {
    const auto token = WindowActivation::take();
    const bool onX11 = platform == QLatin1String("xcb");
    const std::string startupId = token && onX11 ? token->startupId : std::string();
    auto* x = startupId.empty() ? nullptr : X11Connection::ofApplication();
    if (x) {
        // Before the window is mapped, when the window manager reads it.
        X11StartupNotification::tag(x, static_cast<xcb_window_t>(window.winId()), startupId);
        if (auto launched = X11StartupNotification::launchTime(startupId))
            advanceApplicationTime(window, *launched);
    }
    if (show == ShowAs::normal)
        window.showNormal();
    else
        window.show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window.raise();
    // A compositor without xdg_activation_v1 has no use for the token: it goes unused.
    if (token && platform.startsWith(QLatin1String("wayland")) && !token->xdgActivationToken.empty())
        XdgActivation::activate(window, token->xdgActivationToken);
    window.requestActivate();
    if (x) {
        // The launcher listens on the default screen's root, where the launch began.
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(x));
        if (roots.rem > 0)
            X11StartupNotification::complete(x, roots.data->root, static_cast<xcb_window_t>(window.winId()),
                                             startupId);
    }
}

} // namespace velto
