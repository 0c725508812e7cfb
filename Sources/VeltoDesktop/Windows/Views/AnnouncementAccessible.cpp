#include "VeltoDesktop/Windows/Views/AnnouncementAccessible.hpp"

#include "VeltoDesktop/Windows/Views/Announcement.hpp"

#include <QCoreApplication>

namespace velto {

AnnouncementAccessible::AnnouncementAccessible(Announcement* announcement)
    : QAccessibleObject(announcement) {}

QAccessibleInterface* AnnouncementAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
}

QString AnnouncementAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name)
        return {};
    return static_cast<const Announcement*>(object())->sentence();
}

QAccessible::State AnnouncementAccessible::state() const {
    // Shown, though drawn nowhere: a reader ignores events of an object with no state at all.
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

} // namespace velto
