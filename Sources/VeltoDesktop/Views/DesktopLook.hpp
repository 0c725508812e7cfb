#pragma once

#include "VeltoDesktop/Views/TextSizes.hpp"
#include "VeltoDesktop/Views/ViewPalette.hpp"

#include <QObject>
#include <QPointer>

namespace velto {

class DesktopAppearance;

/// The views' palette and text sizes, kept in step with the desktop while the agent runs: Qt's
/// application palette and font as they change, and what the desktop's settings portal says, which wins
/// where Qt 6.4 carries nothing of it (a dark or light scheme, more contrast, the interface font's
/// size). The one place that hears the application's palette and font change. Main thread.
class DesktopLook final : public QObject {
    Q_OBJECT

public:
    /// Without `appearance`, Qt's palette and font alone.
    explicit DesktopLook(DesktopAppearance* appearance = nullptr, QObject* parent = nullptr);
    ~DesktopLook() override;

    ViewPalette& palette() { return palette_; }
    TextSizes& textSizes() { return textSizes_; }

    /// Takes the application's palette and font and the desktop's settings anew.
    void update();

    /// The logical dots per inch Qt turns a font's points into pixels at.
    static double dotsPerInch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<DesktopAppearance> appearance_;
    ViewPalette palette_;
    TextSizes textSizes_;
};

} // namespace velto
