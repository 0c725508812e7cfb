#pragma once

#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <QObject>
#include <QQuickView>
#include <memory>

class QScreen;

namespace velto {

class ViewEngine;

/// The floating window of the enrollment prompt, "Enroll this computer", over its presenter: made on
/// first showing with its content and reused, sized to its content as far as the screen's work area
/// holds it (the content scrolls beyond). It keeps its height while it shows one stage: a link that
/// replaces the one shown, or anything else that changes within the stage, reflows or scrolls within
/// it, as tiling compositors keep a window at the size it was placed at. Closable only, and closed when the
/// presenter asks. It opens transient for the window it opens over while that is shown and not
/// minimised (kept above that window only) and centred on it, else on its own, centred on the screen;
/// it comes to the front with the focus (and the launch's activation token) each time it is shown, tells
/// the presenter each time it takes the focus, and closes when it has no prompt left to show. Closing it
/// clears the prompt unless codes are being spent (the model decides).
class EnrollmentWindow final : public QObject {
    Q_OBJECT

public:
    EnrollmentWindow(EnrollmentPromptPresenter& presenter, ViewEngine& views, QObject* parent = nullptr);
    ~EnrollmentWindow() override;

    /// Shows the window with its content made, over `over` while that is open.
    void show(QWindow* over = nullptr);
    void close();
    QQuickView* window() const { return view_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();
    void place(QWindow* over);
    /// Holds the content's height: on showing, on a new stage (or, `anew`, a new width) while shown.
    void keepHeight(bool anew);
    /// Caps the content at the work area of `screen` (the window's when none) less the frame, and keeps
    /// a shown window whole on it.
    void fitArea(QScreen* screen = nullptr);

    EnrollmentPromptPresenter& presenter_;
    ViewEngine& views_;
    std::unique_ptr<QQuickView> view_;
    QMetaObject::Connection keptHeight_;
    EnrollmentPromptPresentation::Stage keptStage_ = EnrollmentPromptPresentation::Stage::none;
};

} // namespace velto
