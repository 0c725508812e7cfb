#include "VeltoDesktop/Windows/Views/AnnouncerAccessible.hpp"

#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include <QCoreApplication>

namespace velto {

AnnouncerAccessible::AnnouncerAccessible(Announcer* announcer) : QAccessibleObject(announcer) {}

QAccessibleInterface* AnnouncerAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
}

QString AnnouncerAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name)
        return {};
    return static_cast<const Announcer*>(object())->said();
}

QAccessible::State AnnouncerAccessible::state() const {
    // Shown, though drawn nowhere: a reader ignores events of an object with no state at all.
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

} // namespace velto
