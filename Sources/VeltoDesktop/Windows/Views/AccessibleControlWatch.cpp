#include "VeltoDesktop/Windows/Views/AccessibleControlWatch.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include <QMetaProperty>
#include <QQuickItem>

namespace velto {

namespace {

// Every state a control's interface reports besides Qt's own is read from one of these (a switch's
// checked state Qt tells itself).
constexpr const char* followed[] = {"enabled",   "available",  "isCheckable",
                                    "isChecked", "isExpanded", "activeFocusOnTab"};

} // namespace

AccessibleControlWatch::AccessibleControlWatch(QQuickItem* item, QAccessibleInterface* interface)
    : item_(item), interface_(interface), last_(interface->state()) {
    const auto* meta = item->metaObject();
    const auto slot = metaObject()->method(metaObject()->indexOfSlot("stateMayHaveChanged()"));
    for (const auto* name : followed) {
        const auto index = meta->indexOfProperty(name);
        if (index < 0)
            continue;
        const auto property = meta->property(index);
        if (property.hasNotifySignal())
            connect(item, property.notifySignal(), this, slot);
    }
}

void AccessibleControlWatch::stateMayHaveChanged() {
    if (!item_)
        return;
    const auto now = interface_->state();
    QAccessible::State changed;
    changed.disabled = now.disabled != last_.disabled;
    changed.checked = now.checked != last_.checked;
    changed.checkable = now.checkable != last_.checkable;
    changed.expanded = now.expanded != last_.expanded;
    changed.collapsed = now.collapsed != last_.collapsed;
    changed.focusable = now.focusable != last_.focusable;
    last_ = now;
    if (!(changed.disabled || changed.checked || changed.checkable || changed.expanded || changed.collapsed ||
          changed.focusable))
        return;
    // Qt's bridge tells one change per event, the first it knows of: each goes on its own.
    const auto tell = [this](auto set) {
        QAccessible::State one;
        set(one);
        QAccessibleStateChangeEvent event(item_.data(), one);
        QAccessible::updateAccessibility(&event);
    };
    if (changed.disabled)
        tell([](QAccessible::State& one) { one.disabled = true; });
    if (changed.checked)
        tell([](QAccessible::State& one) { one.checked = true; });
    if (changed.expanded || changed.collapsed) {
        tell([](QAccessible::State& one) { one.expanded = true; });
        // Qt 6.4's bridge sends no expanded change, and its name change in a form Orca ignores: the
        // control that keeps the keys says both, once its name has followed.
        if (item_->hasActiveFocus()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    auto* announcer = AccessibleControls::announcer();
                    if (!item_ || !announcer || !item_->hasActiveFocus())
                        return;
                    announcer->say(UserTexts::expandedState(interface_->text(QAccessible::Name),
                                                            interface_->state().expanded));
                },
                Qt::QueuedConnection);
        }
    }
    if (changed.checkable || changed.focusable)
        tell([&changed](QAccessible::State& one) {
            one.checkable = changed.checkable;
            one.focusable = changed.focusable;
        });
}

} // namespace velto
