#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"

namespace velto {

EnrollmentPromptPresenter::EnrollmentPromptPresenter(AppModel& model, ShowsPrompt showsPrompt,
                                                     QObject* parent)
    : QObject(parent), model_(&model), showsPrompt_(std::move(showsPrompt)),
      presentation_(showsPrompt_ && !showsPrompt_() ? std::nullopt : model.enrollment().prompt()) {
    connect(&model.enrollment(), &EnrollmentModel::promptChanged, this, &EnrollmentPromptPresenter::refresh);
}

void EnrollmentPromptPresenter::refresh() {
    if (!model_)
        return;
    presentation_ =
        EnrollmentPromptPresentation(showsPrompt() ? model_->enrollment().prompt() : std::nullopt);
    Q_EMIT changed();
}

QString EnrollmentPromptPresenter::stage() const {
    switch (presentation_.stage) {
    case EnrollmentPromptPresentation::Stage::none:
        return QStringLiteral("none");
    case EnrollmentPromptPresentation::Stage::confirming:
        return QStringLiteral("confirming");
    case EnrollmentPromptPresentation::Stage::enrolling:
        return QStringLiteral("enrolling");
    case EnrollmentPromptPresentation::Stage::joined:
        return QStringLiteral("joined");
    case EnrollmentPromptPresentation::Stage::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("none");
}

void EnrollmentPromptPresenter::enroll() {
    if (!model_ || presentation_.stage != EnrollmentPromptPresentation::Stage::confirming)
        return;
    model_->spawn("confirm the enrollment", model_->enrollment().confirm());
}

void EnrollmentPromptPresenter::closed() {
    if (model_ && showsPrompt())
        model_->enrollment().promptClosed();
}

} // namespace velto
