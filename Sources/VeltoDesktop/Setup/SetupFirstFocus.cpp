#include "VeltoDesktop/Setup/SetupFirstFocus.hpp"

namespace velto {

QString SetupFirstFocus::of(SetupStep step, PairStage::Case stage, const SetupFooterButtons& footer) {
    // The footer's primary button is every step's default, once shown and while it can be pressed.
    const QString primary = footer.primary && footer.isEnabled ? QStringLiteral("footerPrimary") : QString();
    if (step != SetupStep::pair)
        return primary;
    switch (stage) {
    case PairStage::Case::address:
        // Before the address is typed "Sign In and Pair" cannot be pressed, and Return in the field
        // does what it does.
        return QStringLiteral("addressField");
    case PairStage::Case::waitingForBrowser:
        return QStringLiteral("openAgain");
    case PairStage::Case::confirming:
        // "Pair This Computer" takes no key: a link any website can open is never confirmed by a
        // Return meant for something else.
        return QStringLiteral("cancelPairing");
    case PairStage::Case::failed:
        return QStringLiteral("tryAgain");
    case PairStage::Case::paired:
        return primary;
    case PairStage::Case::pairing:
        return {};
    }
    return {};
}

} // namespace velto
