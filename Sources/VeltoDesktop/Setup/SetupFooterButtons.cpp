/*
 * Decides the setup footer for a step. Back shows on every step except pair, and all buttons are
 * disabled while busy or while the command-line tool installs on its step. Each step then sets the
 * labels of its primary and secondary buttons. A label left unset means that button is not shown.
 */
#include "VeltoDesktop/Setup/SetupFooterButtons.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

SetupFooterButtons SetupFooterButtons::of(SetupStep step, PairStage::Case stage, bool isOnLastStep,
                                          bool isBusy, bool isInstallingCommandLineTool,
                                          bool hasInstalledCommandLineTool) {
    using Button = UserTexts::FooterButton;
    SetupFooterButtons buttons;
    // Pair is always the first screen, so it has no Back button.
    buttons.showsBack = step != SetupStep::pair;
    // Installing disables the buttons only on the command-line tool step.
    buttons.isEnabled = !isBusy && !(step == SetupStep::commandLineTool && isInstallingCommandLineTool);
    switch (step) {
    case SetupStep::pair:
        // Before pairing completes the footer has no buttons; the stage's own controls are used
        // instead.
        if (stage == PairStage::Case::paired)
            buttons.primary = UserTexts::footerButton(Button::continueOn);
        break;
    case SetupStep::federation:
        buttons.secondary = UserTexts::footerButton(Button::notNow);
        buttons.primary = UserTexts::footerButton(Button::lend);
        break;
    case SetupStep::monitoring:
        buttons.secondary = UserTexts::footerButton(Button::skip);
        // On the last step the primary button reads Finish Setup, since pressing it ends setup
        // through `finishStep`.
        buttons.primary = UserTexts::footerButton(isOnLastStep ? Button::finishSetup : Button::continueOn);
        break;
    case SetupStep::commandLineTool:
        // After an install, Not Now is gone and only the way on remains, labelled by whether this
        // is the last step.
        if (hasInstalledCommandLineTool) {
            buttons.primary =
                UserTexts::footerButton(isOnLastStep ? Button::finishSetup : Button::continueOn);
            break;
        }
        buttons.secondary = UserTexts::footerButton(Button::notNow);
        buttons.primary = UserTexts::footerButton(Button::install);
        break;
    case SetupStep::openAtLogin:
        buttons.secondary = UserTexts::footerButton(Button::notNow);
        buttons.primary = UserTexts::footerButton(Button::openAtLogin);
        break;
    }
    return buttons;
}

} // namespace velto
