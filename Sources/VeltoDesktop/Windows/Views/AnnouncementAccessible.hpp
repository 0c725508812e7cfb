#pragma once

#include <QAccessibleObject>

namespace velto {

class Announcement;

/// A sentence of the announcer as a screen reader finds it: a notification of the application, named
/// by the sentence, outside every window.
class AnnouncementAccessible final : public QAccessibleObject {
public:
    explicit AnnouncementAccessible(Announcement* announcement);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;
};

} // namespace velto
