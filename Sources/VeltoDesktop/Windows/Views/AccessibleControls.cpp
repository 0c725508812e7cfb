/*
 * Creates accessibility interfaces for the windows' own QML controls, announcements and marked
 * dialog windows through one factory registered with Qt, keeps the announcer that other code
 * speaks through, and tells the focus again when a window becomes active. The announcer is held by
 * a QPointer, so `announcer()` returns null once it is destroyed.
 */
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"

#include "VeltoDesktop/Windows/Views/AccessibleControl.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleDialogWindow.hpp"
#include "VeltoDesktop/Windows/Views/Announcement.hpp"
#include "VeltoDesktop/Windows/Views/AnnouncementAccessible.hpp"
#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include <QAccessible>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace velto {

namespace {

QPointer<Announcer>& installedAnnouncer() {
    static QPointer<Announcer> announcer;
    return announcer;
}

// Checks run in order (control, announcement, marked window); returning null lets Qt's other
// factories answer.
QAccessibleInterface* ours(const QString&, QObject* object) {
    if (AccessibleControl::isControl(object))
        return new AccessibleControl(static_cast<QQuickItem*>(object));
    if (auto* announcement = qobject_cast<Announcement*>(object))
        return new AnnouncementAccessible(announcement);
    // A window without the marker property gives an invalid QVariant, whose `toBool()` is false.
    if (auto* window = qobject_cast<QQuickWindow*>(object);
        window && window->property(AccessibleDialogWindow::marker).toBool())
        return new AccessibleDialogWindow(window);
    return nullptr;
}

} // namespace

void AccessibleControls::install(Announcer& announcer) {
    installedAnnouncer() = &announcer;
    // Factories are asked last installed first; installing twice keeps one.
    QAccessible::installFactory(&ours);
}

Announcer* AccessibleControls::announcer() {
    return installedAnnouncer().data();
}

void AccessibleControls::tellFocusWhenActive(QQuickWindow& window) {
    QPointer<QQuickWindow> watched(&window);
    QObject::connect(&window, &QWindow::activeChanged, &window, [watched] {
        if (!watched || !watched->isActive())
            return;
        // After the activation's own events have gone out.
        QMetaObject::invokeMethod(
            watched.data(),
            [watched] {
                // Checked again, since the window may have closed or lost activation before the
                // queued call ran.
                if (!watched || !watched->isActive() || !QAccessible::isActive())
                    return;
                // The root content item holding focus means no control has it, so nothing is told.
                if (auto* item = watched->activeFocusItem(); item && item != watched->contentItem()) {
                    QAccessibleEvent event(item, QAccessible::Focus);
                    QAccessible::updateAccessibility(&event);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace velto
