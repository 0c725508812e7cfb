#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

namespace velto {

/// Where the status item lives: the desktop's tray. It shows the icon with its label as tooltip and
/// reports clicks; its geometry is known only on trays that give one.
class StatusItemHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItemHost() override = default;

    virtual void show(const QIcon& icon, const QString& label) = 0;
    /// Whether the item asks for the user's attention, where the tray can say so; before `show`.
    virtual void setNeedsAttention(bool) {}
    /// The icon's rectangle on screen, when the tray gives a valid one.
    virtual std::optional<QRect> geometry() const = 0;

Q_SIGNALS:
    /// The icon was clicked (either button).
    void activated();
};

/// Whether a tray is there to host the status item, by our own checks.
class StatusItemHostDetecting {
public:
    /// Which tray hosts the icon: a StatusNotifier host, or X11's own (XEmbed) tray. Each takes an item
    /// of its own kind.
    enum class Kind { none, statusNotifier, xembed };

    virtual ~StatusItemHostDetecting() = default;
    virtual Kind kind() = 0;
    bool hasHost() { return kind() != Kind::none; }
    /// Calls `changed` on the main thread whenever the answer may have changed (a tray came or went).
    virtual void onChange(std::function<void()> changed) { (void)changed; }
};

} // namespace velto
