#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include <QAccessible>
#include <QMetaObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace velto {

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
    // The reader asks the notification for its name when it hears it show.
    QAccessibleEvent event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(said_);
}

} // namespace velto
