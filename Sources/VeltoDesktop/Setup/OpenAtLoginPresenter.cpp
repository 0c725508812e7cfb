/*
 * Presents the open-at-login step over SetupModel. Its texts follow whether the desktop has a
 * tray, and choose turns the login item on or off and sorts the outcome into a LoginItemAnswer
 * that the notice is built from. The model's tray and organization signals are forwarded, so the
 * properties bound to them are read again.
 */
#include "VeltoDesktop/Setup/OpenAtLoginPresenter.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Setup/FirstEnrollment.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/SetupNotice.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

OpenAtLoginPresenter::OpenAtLoginPresenter(SetupModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &SetupModel::organizationsChanged, this, &OpenAtLoginPresenter::enrollmentsChanged);
    connect(&model_, &SetupModel::hasTrayChanged, this, &OpenAtLoginPresenter::hasTrayChanged);
}

QString OpenAtLoginPresenter::message() const {
    return UserTexts::openAtLoginMessage(model_.hasTray());
}

QString OpenAtLoginPresenter::where() const {
    return UserTexts::openAtLoginWhere(model_.hasTray());
}

void OpenAtLoginPresenter::refresh() {
    model_.refreshLoginItem();
}

bool OpenAtLoginPresenter::isOffered() const {
    return model_.loginItemState() != LoginItemState::unavailable;
}

bool OpenAtLoginPresenter::choose(bool on) {
    auto refusal = model_.setOpensAtLogin(on);
    // The answer is built from the login item state after the change, together with any refusal,
    // so a request the system still has to approve is not counted as finished.
    auto answer = LoginItemAnswer::of(on, refusal, model_.loginItemState());
    assignNotifying(*this, answer_, answer, &OpenAtLoginPresenter::answerChanged);
    switch (answer.kind) {
    case LoginItemAnswer::Case::finished:
        return true;
    case LoginItemAnswer::Case::awaitingApproval:
        // Opens the desktop's list of what opens at login so the user can give approval there; the
        // step stays unfinished.
        model_.openLoginItemSettings();
        return false;
    case LoginItemAnswer::Case::notTurnedOn:
        return false;
    }
    // Reached only for a kind outside the listed cases.
    return false;
}

QVariantMap OpenAtLoginPresenter::notice() const {
    return SetupNotice::map(SetupNotice::openAtLogin(answer_));
}

QVariantMap OpenAtLoginPresenter::firstEnrollment() const {
    return FirstEnrollment::of(model_.enrollments());
}

} // namespace velto
