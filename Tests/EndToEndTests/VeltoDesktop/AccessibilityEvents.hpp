#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace velto::testing {

/// The notifications a screen reader hears on the accessibility bus. It asks the registry for the
/// events of objects that show, as a reader does (the toolkit sends only what some reader asked
/// for), and reads each notification's name the moment it shows, as a reader speaks it then.
class AccessibilityEvents final : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityEvents(QDBusConnection bus);

    /// Whether the registry took the request and the bus delivers its signals here.
    bool isListening() const { return isListening_; }
    /// What the notifications said, in the order they showed.
    const QStringList& heard() const { return heard_; }
    /// Runs Qt's events until a notification heard from `from` on satisfies `wanted`, or `within`
    /// passes: its index in `heard()`, or -1.
    qsizetype waitFor(const std::function<bool(const QString&)>& wanted, qsizetype from = 0,
                      std::chrono::milliseconds within = std::chrono::seconds(30));
    /// Every sentence heard, one a line, for a failure's message.
    std::string listing() const;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    bool isListening_ = false;
    QStringList heard_;
};

} // namespace velto::testing
