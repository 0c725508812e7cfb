/*
 * Makes the optional notice under a setup step, from an error sentence or a login-item answer, and
 * flattens it into the map the views read; no notice is nullopt and maps to an empty map.
 */
#include "VeltoDesktop/Setup/SetupNotice.hpp"

#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

std::optional<SetupNotice> SetupNotice::failure(const std::optional<std::string>& sentence) {
    if (!sentence)
        return std::nullopt;
    return SetupNotice{DisplayText::sentence(*sentence), Tint::red};
}

std::optional<SetupNotice> SetupNotice::openAtLogin(const std::optional<LoginItemAnswer>& answer) {
    if (!answer)
        return std::nullopt;
    switch (answer->kind) {
    case LoginItemAnswer::Case::finished:
        return std::nullopt;
    case LoginItemAnswer::Case::awaitingApproval:
        return SetupNotice{UserTexts::awaitingLoginApproval(), Tint::orange};
    case LoginItemAnswer::Case::notTurnedOn:
        // Without a refusal the notice is still red, its text made from an empty message.
        return SetupNotice{
            DisplayText::sentence(answer->refusal ? answer->refusal->message() : std::string()), Tint::red};
    }
    return std::nullopt;
}

QVariantMap SetupNotice::map(const std::optional<SetupNotice>& notice) {
    if (!notice)
        return {};
    // The tint travels as its integer value.
    return {{QStringLiteral("text"), notice->text}, {QStringLiteral("tint"), static_cast<int>(notice->tint)}};
}

} // namespace velto
