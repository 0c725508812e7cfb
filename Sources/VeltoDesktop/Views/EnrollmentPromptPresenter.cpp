#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/QtSingleShotTimer.hpp"

namespace velto {

namespace {

const EnrollmentPrompt::Confirming* confirmingOf(const std::optional<EnrollmentPrompt>& prompt) {
    return prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
}

} // namespace

EnrollmentPromptPresenter::EnrollmentPromptPresenter(AppModel& model, Source source,
                                                     std::unique_ptr<SingleShotTimer> hold, QObject* parent)
    : QObject(parent), model_(&model), source_(std::move(source)),
      hold_(hold ? std::move(hold) : std::make_unique<QtSingleShotTimer>()), presentation_(source_.prompt()) {
    if (const auto* confirming = confirmingOf(source_.prompt()))
        confirming_ = confirming->gate.proposal().link;
}

EnrollmentPromptPresenter::~EnrollmentPromptPresenter() = default;

void EnrollmentPromptPresenter::refresh() {
    using Stage = EnrollmentPromptPresentation::Stage;
    const auto& prompt = source_.prompt();
    const auto wasShown = presentation_.stage;
    presentation_ = EnrollmentPromptPresentation(prompt);
    std::optional<EnrollmentLink> link;
    if (const auto* confirming = confirmingOf(prompt))
        link = confirming->gate.proposal().link;
    if (!link) {
        replacedNotice_.clear();
        setHeld(false);
    } else if (link != confirming_ && wasShown != Stage::none) {
        // In place of what the window showed: another link, or the outcome of one.
        if (wasShown == Stage::confirming)
            replacedNotice_ = UserTexts::promptReplacedNotice();
        setHeld(true);
        hold_->start(holdTime, [this] { setHeld(false); });
    }
    confirming_ = std::move(link);
    Q_EMIT changed();
}

void EnrollmentPromptPresenter::setHeld(bool held) {
    if (!held)
        hold_->stop();
    if (held == held_)
        return;
    held_ = held;
    Q_EMIT canEnrollChanged();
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
    if (!model_ || !canEnroll())
        return;
    model_->spawn("confirm the enrollment", model_->enrollment().confirm());
}

void EnrollmentPromptPresenter::closed() {
    if (source_.closed)
        source_.closed();
}

} // namespace velto
