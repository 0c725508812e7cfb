#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>

class QQmlEngine;

namespace velto {

class Announcement;

/// Says a sentence to a screen reader where no control's focus or name says it: a change on the
/// control that keeps the keys, a notice or an error that appears, what happened when a window
/// closes. Qt 6.4 has no announcement, and a reader ignores the description changes it sends; a
/// notification that shows is said at once, so each sentence shows as one (a reader hears it as
/// "notification" and the sentence). What is said in one turn of the event loop is said together,
/// in order, so that one does not cut another off. A reader asks for the words after the event, when
/// the next sentence may have come: each keeps a notification of its own, the last few alive. It
/// belongs to no window, so a window that closes can still be heard of. Main thread.
class Announcer final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The announcer of the windows made in `engine` (its `announcer`), if it has one.
    static Announcer* of(QQmlEngine& engine);

    /// Says `sentence` after this turn of the event loop (nothing for an empty one).
    Q_INVOKABLE void say(const QString& sentence);
    /// What it last said, as a reader reads it from the notification.
    const QString& said() const { return said_; }

Q_SIGNALS:
    /// A notification showed saying `sentence`.
    void announced(const QString& sentence);

private:
    void flush();

    QStringList pending_;
    QString said_;
    /// The notifications still readable, oldest first.
    std::deque<Announcement*> shown_;
};

} // namespace velto
