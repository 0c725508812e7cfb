#pragma once

#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <QObject>
#include <QQuickView>
#include <memory>

namespace velto {

class ViewEngine;

/// The floating window of the enrollment prompt, "Enroll this computer", over its presenter: made on
/// first showing and reused, sized to its content, centred, closable only, and closed when the
/// presenter asks. Closing it clears the prompt unless codes are being spent (the model decides).
class EnrollmentWindow final : public QObject {
    Q_OBJECT

public:
    EnrollmentWindow(EnrollmentPromptPresenter& presenter, ViewEngine& views, QObject* parent = nullptr);
    ~EnrollmentWindow() override;

    void show();
    void close();
    QQuickView* window() const { return view_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnrollmentPromptPresenter& presenter_;
    ViewEngine& views_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace velto
