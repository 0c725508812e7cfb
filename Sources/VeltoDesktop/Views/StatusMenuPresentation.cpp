/*
 * Builds the status menu's content from a plain Input snapshot, with no other state: the
 * constructor fills the waiting-update sentence, the ordered command rows and the optional setup
 * card, all as plain strings. Rows come in a fixed order: add organizations and pause only with
 * enrollments, open at login unless unavailable, install the command when it is missing or its
 * place is taken, and quit always last. Two static helpers map a login-item state to what a click
 * does and decide whether a click closes the menu.
 */
#include "VeltoDesktop/Views/StatusMenuPresentation.hpp"

#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

namespace {

std::string text(const QString& shown) {
    return shown.toStdString();
}

} // namespace

StatusMenuPresentation::StatusMenuPresentation(const Input& input) {
    if (input.pendingUpdateVersion)
        pendingUpdate = text(UserTexts::pendingUpdate(DisplayText::line(*input.pendingUpdateVersion)));
    if (input.hasEnrollments) {
        // Braced fields follow Command's declared order: action, title, shortcut, isChecked,
        // isEnabled, refusal, isCheckable, byHand.
        commands.push_back({Action::addOrganizations,
                            text(UserTexts::addOrganizations()),
                            std::nullopt,
                            false,
                            true,
                            {},
                            false,
                            {}});
        commands.push_back({Action::togglePause,
                            text(UserTexts::pauseReviews(input.isPaused)),
                            "Ctrl+P",
                            false,
                            true,
                            {},
                            false,
                            {}});
    }
    if (input.loginItemState != LoginItemState::unavailable) {
        // Checked only when on; checkable unless approval is awaited, where the click opens
        // settings instead of switching.
        commands.push_back(
            {Action::openAtLogin,
             text(UserTexts::openAtLogin(input.loginItemState == LoginItemState::needsApproval)),
             std::nullopt, input.loginItemState == LoginItemState::on, true, input.loginItemRefusal,
             input.loginItemState != LoginItemState::needsApproval, std::nullopt});
    }
    if (input.commandLineToolState == CommandLineToolState::notInstalled ||
        input.commandLineToolState == CommandLineToolState::taken) {
        // A refusal with nothing in the link's place can be got round by hand; one about another
        // program there cannot.
        const bool byHand =
            input.commandLineToolRefusal && input.commandLineToolState == CommandLineToolState::notInstalled;
        // Disabled while an install runs, so a second click can't start another; byHand is filled
        // only under a refusal in the notInstalled state.
        commands.push_back({Action::installCommandLineTool, text(UserTexts::installCommandLineTool()),
                            std::nullopt, false, !input.isInstallingCommandLineTool,
                            input.commandLineToolRefusal, false,
                            byHand ? input.commandLineToolByHand : std::nullopt});
    }
    commands.push_back({Action::quit, text(UserTexts::quit()), "Ctrl+Q", false, true, {}, false, {}});
    // Only pairedWithChoicesLeft gets the paired wording; any other unfinished progress, such as
    // unpaired, gets isPaired false.
    if (input.setupProgress != SetupProgress::finished) {
        const bool isPaired = input.setupProgress == SetupProgress::pairedWithChoicesLeft;
        setupCard = SetupCard{text(UserTexts::setupCardTitle(isPaired)),
                              text(UserTexts::setupCardExplanation(isPaired))};
    }
}

StatusMenuPresentation::LoginItemAction StatusMenuPresentation::loginItemAction(LoginItemState state) {
    switch (state) {
    case LoginItemState::off:
        return LoginItemAction::turnOn;
    case LoginItemState::on:
        return LoginItemAction::turnOff;
    case LoginItemState::needsApproval:
        return LoginItemAction::openSettings;
    case LoginItemState::unavailable:
        return LoginItemAction::nothing;
    }
    // Reached only with a value outside the enumerators, which then does nothing.
    return LoginItemAction::nothing;
}

bool StatusMenuPresentation::closesMenu(Action action, LoginItemState state) {
    switch (action) {
    // Quit leaves the panel as it is; openAtLogin closes it only when the click opens settings, so
    // turning it on or off keeps the panel open.
    case Action::quit:
        return false;
    case Action::openAtLogin:
        return loginItemAction(state) == LoginItemAction::openSettings;
    default:
        return true;
    }
}

} // namespace velto
