/*
 * Binds the enrollment prompt window to the model. It rebuilds the presentation from the source's
 * prompt, keeps the proposal being confirmed, lets the confirmation hold gate "Enroll", and sends
 * a confirmation to the model as a task. `refresh` must be called after each change of the
 * source's prompt. It always signals `changed`, and signals `firstFocusChanged` only when the
 * focused control or its announcement differs.
 */
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"

namespace velto {

namespace {

std::optional<EnrollmentProposal> confirmingProposal(const std::optional<EnrollmentPrompt>& prompt) {
    const auto* confirming = prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
    if (!confirming)
        return std::nullopt;
    // Returned by value, so the proposal outlives the prompt it came from until the next refresh
    // replaces it.
    return confirming->gate.proposal();
}

} // namespace

EnrollmentPromptPresenter::EnrollmentPromptPresenter(AppModel& model, Source source,
                                                     std::unique_ptr<SingleShotTimer> hold, QObject* parent)
    : QObject(parent), model_(&model), source_(std::move(source)), hold_(source_.prompt(), std::move(hold)),
      presentation_(source_.prompt()), confirming_(confirmingProposal(source_.prompt())) {
    connect(&hold_, &ConfirmationHold::heldChanged, this, &EnrollmentPromptPresenter::refreshCanEnroll);
    // Sets `canEnroll_` and `isHeld_` from the first presentation. The hold's signal keeps them
    // current afterwards.
    refreshCanEnroll();
    // Seeded without a signal, so that `refresh` signals only a real change of screen.
    focusedScreen_ = {firstFocus(), announcement()};
}

EnrollmentPromptPresenter::~EnrollmentPromptPresenter() = default;

void EnrollmentPromptPresenter::refresh() {
    const auto& prompt = source_.prompt();
    presentation_ = EnrollmentPromptPresentation(prompt);
    confirming_ = confirmingProposal(prompt);
    // The hold follows the new prompt before `canEnroll` is worked out, so it reflects the hold
    // for this prompt.
    hold_.follow(prompt);
    refreshCanEnroll();
    Q_EMIT changed();
    std::pair screen{firstFocus(), announcement()};
    // The same button with the same words counts as the same screen. A second link to confirm
    // gives a new announcement and so still signals, though the focus stays on "Cancel".
    if (screen != focusedScreen_) {
        focusedScreen_ = std::move(screen);
        Q_EMIT firstFocusChanged();
    }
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

void EnrollmentPromptPresenter::refreshCanEnroll() {
    const bool confirming = presentation_.stage == EnrollmentPromptPresentation::Stage::confirming;
    const bool can = confirming && !hold_.isHeld();
    const bool held = confirming && hold_.isHeld();
    // Signals only when either value changes. `can` and `held` are never both true.
    if (can == canEnroll_ && held == isHeld_)
        return;
    canEnroll_ = can;
    isHeld_ = held;
    Q_EMIT canEnrollChanged();
}

void EnrollmentPromptPresenter::enroll() {
    // Does nothing without the model, while held, or outside confirming.
    if (!model_ || !canEnroll() || !confirming_)
        return;
    model_->spawn("confirm the enrollment", model_->enrollment().confirm(*confirming_));
}

void EnrollmentPromptPresenter::closed() {
    if (source_.closed)
        source_.closed();
}

} // namespace velto
