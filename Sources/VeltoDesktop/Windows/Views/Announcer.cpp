#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include "VeltoDesktop/Windows/Views/Announcement.hpp"

#include <QAccessible>
#include <QMetaObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <cstddef>

namespace velto {

namespace {

/// How many of the latest sentences stay readable: far more than a reader falls behind.
constexpr std::size_t readable = 8;

} // namespace

Announcer* Announcer::of(QQmlEngine& engine) {
    return qvariant_cast<Announcer*>(engine.rootContext()->contextProperty(QStringLiteral("announcer")));
}

void Announcer::say(const QString& sentence) {
    if (sentence.trimmed().isEmpty())
        return;
    if (pending_.isEmpty())
        QMetaObject::invokeMethod(this, &Announcer::flush, Qt::QueuedConnection);
    if (!pending_.contains(sentence))
        pending_.push_back(sentence);
}

void Announcer::flush() {
    if (pending_.isEmpty())
        return;
    said_ = pending_.join(QLatin1Char(' '));
    pending_.clear();
    auto* announcement = new Announcement(said_, this);
    shown_.push_back(announcement);
    if (shown_.size() > readable) {
        delete shown_.front();
        shown_.pop_front();
    }
    // The reader asks the notification for its name when it hears it show.
    QAccessibleEvent event(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(said_);
}

} // namespace velto
