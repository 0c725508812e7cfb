/*
 * Builds the header's view of a signed-in user. A blank name is replaced by the login, a blank
 * e-mail by "@" and the login, and the initial comes from the shown name, then the login, then is
 * empty. The avatar address is copied only when the user has one.
 */
#include "VeltoDesktop/Presentation/ProfileBadge.hpp"

#include "VeltoDesktop/Presentation/Monogram.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

namespace velto {

namespace {

bool isBlank(const std::optional<std::string>& text) {
    return !text || unicode::trimmingWhitespace(*text).empty();
}

} // namespace

ProfileBadge::ProfileBadge(const Enrollment::User& user) {
    const std::string& shownName = isBlank(user.name) ? user.login : *user.name;
    name = DisplayText::line(shownName);
    secondLine = isBlank(user.email) ? QStringLiteral("@") + DisplayText::line(user.login)
                                     : DisplayText::line(*user.email);
    // If the shown name gives no monogram (for example, it is not UTF-8), the login's initial is
    // tried, and then an empty string.
    initial = Monogram::of(shownName).value_or(Monogram::of(user.login).value_or(QString()));
    if (user.avatarURL)
        avatarAddress = std::string(user.avatarURL->buffer());
}

} // namespace velto
