#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"

namespace velto {

EnrollmentPromptPresenter::EnrollmentPromptPresenter(AppModel& model, QObject* parent)
    : QObject(parent), model_(&model), presentation_(model.enrollment().prompt()) {
    connect(&model.enrollment(), &EnrollmentModel::promptChanged, this, [this] {
        if (!model_)
            return;
        presentation_ = EnrollmentPromptPresentation(model_->enrollment().prompt());
        Q_EMIT changed();
    });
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
    if (model_)
        model_->enrollment().promptClosed();
}

} // namespace velto
