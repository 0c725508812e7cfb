#pragma once

#include <QtQuick/private/qaccessiblequickview_p.h>

namespace velto {

/// A window that a screen reader finds as a dialog, not a frame: a question asked over whatever the
/// user was doing (the enrollment prompt).
class AccessibleDialogWindow final : public QAccessibleQuickWindow {
public:
    using QAccessibleQuickWindow::QAccessibleQuickWindow;

    /// The property of a window that asks for it, set before the window is first shown.
    static constexpr const char* marker = "readsAsDialog";

    QAccessible::Role role() const override { return QAccessible::Dialog; }
};

} // namespace velto
