#include "VeltoDesktop/Windows/Views/AccessibleControl.hpp"

#include "VeltoDesktop/Windows/Views/AccessibleControlWatch.hpp"

#include <QMetaObject>
#include <QQuickItem>

namespace velto {

namespace {

const char* const kindProperty = "readAs";

bool declares(const QObject* object, const char* name) {
    return object->metaObject()->indexOfProperty(name) >= 0;
}

} // namespace

AccessibleControl::AccessibleControl(QQuickItem* item)
    : QAccessibleQuickItem(item), watch_(std::make_unique<AccessibleControlWatch>(item, this)) {}

AccessibleControl::~AccessibleControl() = default;

bool AccessibleControl::isControl(const QObject* object) {
    return qobject_cast<const QQuickItem*>(object) && declares(object, kindProperty);
}

QString AccessibleControl::kind() const {
    return item()->property(kindProperty).toString();
}

bool AccessibleControl::flag(const char* name, bool otherwise) const {
    return declares(item(), name) ? item()->property(name).toBool() : otherwise;
}

bool AccessibleControl::isDisabled() const {
    return !item()->isEnabled() || !flag("available", true);
}

QAccessible::Role AccessibleControl::role() const {
    // A command or an entry with a checkmark is a check box: Qt 6.4 has no check menu item, and a
    // button's checked state is not read as on or off.
    if (kind() == QLatin1String("switch") || flag("isCheckable", false))
        return QAccessible::CheckBox;
    return QAccessibleQuickItem::role();
}

QAccessible::State AccessibleControl::state() const {
    auto state = QAccessibleQuickItem::state();
    state.disabled = isDisabled();
    // A control Qt itself disables can take no focus; one that is only unavailable stays where Tab
    // reaches it.
    state.focusable =
        item()->isEnabled() && (item()->activeFocusOnTab() || role() == QAccessible::EditableText);
    if (declares(item(), "isCheckable")) {
        state.checkable = flag("isCheckable", false);
        state.checked = state.checkable && flag("isChecked", false);
    } else if (kind() == QLatin1String("switch")) {
        state.checkable = true;
        state.checked = flag("checked", false);
    }
    if (flag("isExpandable", false)) {
        state.expandable = true;
        state.expanded = flag("isExpanded", false);
        state.collapsed = !state.expanded;
    }
    return state;
}

QString AccessibleControl::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Description)
        return QAccessibleQuickItem::text(kind);
    // Why it cannot be used, while it cannot; else what the control says of itself (Qt puts a text
    // field's placeholder there when a reader starts, which would stand for its error).
    if (isDisabled()) {
        const auto reason = item()->property("disabledReason").toString();
        if (!reason.isEmpty())
            return reason;
    }
    if (declares(item(), "accessibleDescription"))
        return item()->property("accessibleDescription").toString();
    return QAccessibleQuickItem::text(kind);
}

QStringList AccessibleControl::actionNames() const {
    const auto kind = this->kind();
    if (kind == QLatin1String("switch"))
        return {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
    if (kind == QLatin1String("field"))
        return QAccessibleQuickItem::actionNames();
    return {QAccessibleActionInterface::pressAction()};
}

// Each action takes the path of the control's key, which tells the view; Qt's own would change the
// template alone (a switch's knob), disabled or not.
void AccessibleControl::doAction(const QString& actionName) {
    const auto kind = this->kind();
    if (kind == QLatin1String("field")) {
        QAccessibleQuickItem::doAction(actionName);
        return;
    }
    if (!actionNames().contains(actionName) || isDisabled())
        return;
    if (kind == QLatin1String("switch")) {
        QMetaObject::invokeMethod(item(), "toggle");
        QMetaObject::invokeMethod(item(), "toggled");
    } else if (kind == QLatin1String("menuButton")) {
        // From the keys: the menu opens on its first entry (a row's menu takes where it opens too).
        if (item()->metaObject()->indexOfMethod("openMenu(QVariant,QVariant)") >= 0)
            QMetaObject::invokeMethod(item(), "openMenu", Q_ARG(QVariant, QVariant(true)),
                                      Q_ARG(QVariant, QVariant()));
        else
            QMetaObject::invokeMethod(item(), "openMenu", Q_ARG(QVariant, QVariant(true)));
    } else {
        QMetaObject::invokeMethod(item(), "clicked");
    }
}

} // namespace velto
