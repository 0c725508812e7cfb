/*
 * Builds the menu rows for the agreed device scopes from the optional `scopes`, and names the
 * first scope another party revoked.
 */
#include "VeltoDesktop/Views/ScopeChoices.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

std::vector<ScopeChoices::Item> ScopeChoices::items() const {
    std::vector<Item> out;
    for (auto scope : agreedDeviceScopes) {
        const bool held = scopes && scopes->holds(scope);
        // A scope that is not held gets a trailing ellipsis on its title. Without `scopes`, every
        // row is unheld, and the last field is false.
        out.push_back({scope, std::string(title(scope)) + (held ? "" : "\u2026"), held, scopes.has_value()});
    }
    return out;
}

std::optional<std::string> ScopeChoices::takenAwayNote() const {
    if (!scopes)
        return std::nullopt;
    // Only the first revoked scope, in agreedDeviceScopes order, is named.
    for (auto scope : agreedDeviceScopes) {
        auto state = scopes->state(scope);
        if (state && state->revokedByOtherAt)
            return UserTexts::scopeTakenAway(
                       QString::fromUtf8(title(scope).data(), static_cast<qsizetype>(title(scope).size())))
                .toStdString();
    }
    return std::nullopt;
}

} // namespace velto
