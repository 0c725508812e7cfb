/*
 * Gives the setup window its organization names and greeting name, each taken from the enrollments
 * and passed through ShownNames or DisplayText before it is shown.
 */
#include "VeltoDesktop/Setup/SetupNames.hpp"

#include "VeltoDesktop/Presentation/ShownNames.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

QString SetupNames::organizationsOrYours(const std::vector<Enrollment>& enrollments) {
    return enrollments.empty() ? UserTexts::yourOrganization() : ShownNames::organizations(enrollments);
}

QString SetupNames::firstName(const std::optional<Enrollment::User>& user) {
    if (!user)
        return UserTexts::welcome();
    if (user->name) {
        std::string_view name = *user->name;
        // Skips the empty pieces left by leading or doubled spaces: "  Ada Lovelace" yields "Ada"
        // on the third pass, while a name of spaces only, or an empty one, falls back to the
        // login.
        while (!name.empty()) {
            const auto space = name.find(' ');
            const auto piece = name.substr(0, space);
            if (!piece.empty())
                return DisplayText::line(piece);
            if (space == std::string_view::npos)
                break;
            name.remove_prefix(space + 1);
        }
    }
    return DisplayText::line(user->login);
}

} // namespace velto
