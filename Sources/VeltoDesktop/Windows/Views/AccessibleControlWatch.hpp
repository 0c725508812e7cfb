#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>

class QQuickItem;

namespace velto {

/// Tells a screen reader each change of what a control's own interface reports of its state (disabled,
/// checked, expanded, focusable), as Qt tells it of the states it keeps itself: it follows the control's
/// properties that those states are read from.
class AccessibleControlWatch final : public QObject {
    Q_OBJECT

public:
    AccessibleControlWatch(QQuickItem* item, QAccessibleInterface* interface);

private Q_SLOTS:
    void stateMayHaveChanged();

private:
    QPointer<QQuickItem> item_;
    QAccessibleInterface* interface_;
    QAccessible::State last_;
};

} // namespace velto
