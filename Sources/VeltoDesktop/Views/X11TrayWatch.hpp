#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;
class QSocketNotifier;

namespace velto {

/// Follows the X11 system tray of the default screen over a connection of its own (Qt's reads its own
/// events): the tray manager's announcement on the root window when a tray comes, the owner's window
/// going when it goes. Main thread.
class X11TrayWatch final : public QObject {
    Q_OBJECT

public:
    /// Watches the X server `display` names (":N"); nothing when it cannot be reached.
    explicit X11TrayWatch(const std::string& display, QObject* parent = nullptr);
    /// The application's X server where it runs on X11; nothing elsewhere.
    static std::unique_ptr<X11TrayWatch> ofApplication(QObject* parent = nullptr);
    ~X11TrayWatch() override;

    X11TrayWatch(const X11TrayWatch&) = delete;
    X11TrayWatch& operator=(const X11TrayWatch&) = delete;

    bool isWatching() const { return x_ != nullptr; }

Q_SIGNALS:
    /// A tray came or went.
    void changed();

private:
    void read();
    /// Watches the selection's current owner for its end; the owner, or none.
    std::uint32_t follow();

    xcb_connection_t* x_ = nullptr;
    std::unique_ptr<QSocketNotifier> readable_;
    std::uint32_t selection_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t owner_ = 0;
};

} // namespace velto
