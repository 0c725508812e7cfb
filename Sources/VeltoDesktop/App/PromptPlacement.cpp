/*
 * Chooses which of two windows shows the enrollment prompt and keeps that choice current as the
 * EnrollmentModel changes or presents its prompt. follow recomputes the place from the spend state
 * and the organization rows; windows read the prompt through prompt(window), which is empty
 * everywhere but the chosen window, and report closing through closed(window).
 */
#include "VeltoDesktop/App/PromptPlacement.hpp"

#include "VeltoDesktop/Model/EnrollmentModel.hpp"
#include "VeltoDesktop/Model/OrganizationsModel.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

namespace velto {

PromptPlacement::Window PromptPlacement::place(Situation situation, Window current) {
    if (situation.isSpending)
        return current;
    // Example: with no organizations listed and nothing being spent this gives setup; if an
    // organization becomes listed during a spend, the window stays setup while the spend lasts.
    return situation.hasOrganizations ? Window::enrollment : Window::setup;
}

PromptPlacement::PromptPlacement(EnrollmentModel& enrollment, const OrganizationsModel& organizations,
                                 QObject* parent)
    : QObject(parent), enrollment_(enrollment), organizations_(organizations) {
    connect(&enrollment_, &EnrollmentModel::promptChanged, this, [this] {
        follow();
        // changed is emitted even when the window stays, since the prompt itself changed; follow
        // runs first, so readers see the new place.
        Q_EMIT changed();
    });
    // The same prompt presented again may belong elsewhere now (every organization was removed).
    connect(&enrollment_, &EnrollmentModel::promptPresented, this, [this] {
        if (follow())
            Q_EMIT changed();
        Q_EMIT presented(window_);
    });
}

bool PromptPlacement::follow() {
    const auto placed = place({enrollment_.inFlight().isSpending(), !organizations_.rows().empty()}, window_);
    if (placed == window_)
        return false;
    window_ = placed;
    return true;
}

const std::optional<EnrollmentPrompt>& PromptPlacement::prompt(Window window) const {
    // A static empty value lets the window that does not show the prompt get a reference too.
    static const std::optional<EnrollmentPrompt> none;
    return window == window_ ? enrollment_.prompt() : none;
}

void PromptPlacement::closed(Window window) {
    if (window == window_)
        enrollment_.promptClosed();
}

std::unique_ptr<EnrollmentPromptPresenter>
PromptPlacement::enrollmentPresenter(AppModel& model, std::unique_ptr<SingleShotTimer> hold) {
    auto presenter = std::make_unique<EnrollmentPromptPresenter>(
        model,
        EnrollmentPromptPresenter::Source{
            [this]() -> const std::optional<EnrollmentPrompt>& { return prompt(Window::enrollment); },
            [this] { closed(Window::enrollment); }},
        std::move(hold));
    connect(this, &PromptPlacement::changed, presenter.get(), &EnrollmentPromptPresenter::refresh);
    return presenter;
}

} // namespace velto
