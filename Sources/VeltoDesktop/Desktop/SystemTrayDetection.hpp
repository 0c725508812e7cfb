#pragma once

#include "VeltoDesktop/Desktop/StatusItemHost.hpp"

#include <QDBusConnection>
#include <chrono>
#include <functional>
#include <memory>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QObject;

namespace velto {

class X11TrayWatch;

/// A tray is there when a StatusNotifierWatcher ("org.kde.StatusNotifierWatcher") on the session bus
/// says a host is registered (a watcher without a host shows no item: Qt would register ours and
/// nothing would draw it), or on X11 when the tray selection of the display's screen has an owner, as the
/// X11 tray's watch follows it (the tray whose colours the icon takes). Never asks Qt's
/// `isSystemTrayAvailable()`, whose first answer Qt keeps. Whether the watcher's name has an owner, and
/// whether it has a host, is asked once when made, with a short time-out; then the name is followed as
/// the bus announces it and the host asked again without waiting: a look answers with the latest reply
/// and never blocks the main thread.
class SystemTrayDetection final : public StatusItemHostDetecting {
public:
    static constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    /// The longest the first question to the bus may take.
    static constexpr int firstAnswerTimeoutMs = 1000;
    /// A watcher that does not answer in this time has no host for us.
    static constexpr std::chrono::milliseconds answerTimeout{500};

    /// The X11 tray is followed where the application runs on X11.
    explicit SystemTrayDetection(QDBusConnection bus = QDBusConnection::sessionBus());
    /// The X11 tray is the one `x11` follows (none: no X11 tray).
    SystemTrayDetection(QDBusConnection bus, std::unique_ptr<X11TrayWatch> x11);
    ~SystemTrayDetection() override;

    SystemTrayDetection(const SystemTrayDetection&) = delete;
    SystemTrayDetection& operator=(const SystemTrayDetection&) = delete;

    void onChange(std::function<void()> changed) override;
    /// A StatusNotifier host when one is registered, else the X11 tray.
    Kind kind() override;
    /// Only the session bus's watcher, and only with a host registered.
    bool hasWatcher();
    /// The X11 tray's watch, where the application runs on X11 (its colours are the tray's ink).
    X11TrayWatch* x11() const { return x11_.get(); }

private:
    /// Asks the watcher whether a host is registered; a question under way is asked again once answered.
    void askForHost();
    void notify();

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> follower_;
    std::unique_ptr<QDBusPendingCallWatcher> pending_;
    /// Receives the watcher's signals and the X11 tray's changes.
    std::unique_ptr<QObject> listener_;
    std::function<void()> changed_;
    std::unique_ptr<X11TrayWatch> x11_;
    bool watcherNamed_ = false;
    bool hostRegistered_ = false;
    bool asksAgain_ = false;
};

} // namespace velto
