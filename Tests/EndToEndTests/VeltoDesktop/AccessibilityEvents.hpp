#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace velto::testing {

/// What a screen reader hears on the accessibility bus: a notification that shows (its name) and a
/// control that takes the focus (its name, then its description). It asks the registry for those
/// events, as a reader does (the toolkit sends only what some reader asked for), and reads the words
/// the moment an event comes, as a reader speaks them then.
class AccessibilityEvents final : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityEvents(QDBusConnection bus);

    /// Whether the registry took the request and the bus delivers its signals here.
    bool isListening() const { return isListening_; }
    /// One thing heard: a notification's words, or a focused control's name and description.
    struct Heard {
        bool isNotification = false;
        QString words;
    };
    /// What was heard, in order.
    const std::vector<Heard>& heard() const { return heard_; }
    /// Runs Qt's events until a thing heard from `from` on satisfies `wanted`, or `within` passes: its
    /// index in `heard()`, or -1.
    qsizetype waitFor(const std::function<bool(const Heard&)>& wanted, qsizetype from = 0,
                      std::chrono::milliseconds within = std::chrono::seconds(30));
    /// Everything heard, one a line, for a failure's message.
    std::string listing() const;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    bool isListening_ = false;
    std::vector<Heard> heard_;
};

} // namespace velto::testing
