#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <memory>

namespace velto {

class AccessibleControlWatch;

/// What a screen reader is told of one of our controls, where Qt 6.4's own interface says too little:
/// a control that cannot be used now says it is disabled (Qt reports every item enabled), with why in
/// place of its description; one that shows a checkmark says checkable and checked, as a check box;
/// one that opens and closes a part says whether the part is expanded; each lists its one action once
/// and runs it on the path of its key, never while disabled; and each change of those states is told
/// as it happens. A control declares what it is in QML (`readAs`: "button", "switch", "field",
/// "menuButton"), with the properties it has of `available`, `disabledReason`, `isCheckable`,
/// `isChecked`, `isExpandable` and `isExpanded`. An unavailable control (`available` false) stays
/// where Tab reaches it, so that what it says is heard where the keys are.
class AccessibleControl final : public QAccessibleQuickItem {
public:
    explicit AccessibleControl(QQuickItem* item);
    ~AccessibleControl() override;

    /// Whether `object` is one of our controls.
    static bool isControl(const QObject* object);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QString kind() const;
    bool flag(const char* name, bool otherwise) const;
    bool isDisabled() const;

    std::unique_ptr<AccessibleControlWatch> watch_;
};

} // namespace velto
