/*
 * Picks the pair step's title and message for each PairStage kind from UserTexts. The paired title
 * uses the first enrollment's user, or no user when there is none, and the names of the
 * organizations. The paired message prefers the refusal summary, the failed message shows the
 * stage's own text, and the confirming message depends on whether the code was typed.
 */
#include "VeltoDesktop/Setup/PairStepTexts.hpp"

#include "VeltoDesktop/Presentation/ShownNames.hpp"
#include "VeltoDesktop/Setup/SetupNames.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

QString PairStepTexts::title(const PairStage& stage) {
    switch (stage.kind()) {
    case PairStage::Case::address:
        return UserTexts::pairAddressTitle();
    case PairStage::Case::waitingForBrowser:
        return UserTexts::pairWaitingForBrowserTitle();
    case PairStage::Case::pairing:
        return UserTexts::pairingTitle();
    case PairStage::Case::confirming:
        return UserTexts::pairConfirmingTitle();
    case PairStage::Case::paired: {
        // as<Paired>() is not null here, because the kind was checked just above.
        const auto& enrollments = stage.as<PairStage::Paired>()->enrollments;
        std::optional<Enrollment::User> user;
        if (!enrollments.empty())
            user = enrollments.front().user;
        return UserTexts::pairedTitle(SetupNames::firstName(user), ShownNames::organizations(enrollments));
    }
    case PairStage::Case::failed:
        return UserTexts::pairFailedTitle();
    }
    // Reached only for a kind outside the listed cases, and gives an empty title.
    return {};
}

QString PairStepTexts::message(const PairStage& stage, bool fromTypedCode) {
    switch (stage.kind()) {
    case PairStage::Case::address:
        return UserTexts::pairAddressMessage();
    case PairStage::Case::waitingForBrowser:
        return UserTexts::pairWaitingForBrowserMessage();
    case PairStage::Case::pairing:
        return UserTexts::pairingMessage();
    case PairStage::Case::confirming:
        // A typed code drops the warning the other confirming message carries.
        return fromTypedCode ? UserTexts::pairConfirmingTypedMessage() : UserTexts::pairConfirmingMessage();
    case PairStage::Case::paired: {
        const auto* paired = stage.as<PairStage::Paired>();
        // When there are refusals, they replace the paired sentence.
        if (paired->refusals)
            return DisplayText::sentence(*paired->refusals);
        return UserTexts::pairedMessage(SetupNames::organizationsOrYours(paired->enrollments));
    }
    case PairStage::Case::failed:
        return DisplayText::sentence(stage.as<PairStage::Failed>()->message);
    }
    // Reached only for a kind outside the listed cases, and gives an empty message.
    return {};
}

} // namespace velto
