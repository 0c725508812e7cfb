#pragma once

#include <QObject>

class QWindow;

namespace velto {

/// Keeps every fixed-size window of the application (its least size its largest) at its size: one that
/// is maximised goes back to normal at once. Where the compositor frames no windows and Qt 6.4 draws
/// its own frame, that frame's maximise button is there on every window; on ours it does nothing.
/// Installed on the application. Main thread.
class FixedSizeWindows final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Whether the window is of fixed size.
    static bool isFixed(const QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velto
