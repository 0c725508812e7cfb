/*
 * Builds the map the views show for the first enrollment: its device id, its organization's safe
 * name, picture address and monogram, and its user's badge fields. With no enrollments it returns
 * exists false with placeholder titles and a V monogram, and leaves out the device id and both
 * addresses.
 */
#include "VeltoDesktop/Setup/FirstEnrollment.hpp"

#include "VeltoDesktop/Presentation/Monogram.hpp"
#include "VeltoDesktop/Presentation/ProfileBadge.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

QVariantMap FirstEnrollment::of(const std::vector<Enrollment>& enrollments) {
    if (enrollments.empty())
        return {{QStringLiteral("exists"), false},
                {QStringLiteral("organizationName"), UserTexts::yourOrganizationTitle()},
                {QStringLiteral("monogram"), QStringLiteral("V")},
                {QStringLiteral("userTitle"), UserTexts::you()}};
    const auto& first = enrollments.front();
    const ProfileBadge user(first.user);
    // Without an organization picture, organizationAddress is an empty string.
    const auto& picture = first.organization.avatarURL;
    // The monogram is taken from the raw organization name, not the made-safe one, and falls back
    // to V when Monogram::of gives none.
    return {{QStringLiteral("exists"), true},
            {QStringLiteral("deviceId"), QString::fromStdString(first.deviceId)},
            {QStringLiteral("organizationName"), DisplayText::line(first.organization.name)},
            {QStringLiteral("organizationAddress"),
             picture ? QString::fromUtf8(picture->buffer().data(),
                                         static_cast<qsizetype>(picture->buffer().size()))
                     : QString()},
            {QStringLiteral("monogram"), Monogram::of(first.organization.name).value_or(QStringLiteral("V"))},
            {QStringLiteral("userTitle"), user.name},
            {QStringLiteral("userAddress"), QString::fromStdString(user.avatarAddress)},
            {QStringLiteral("userInitial"), user.initial}};
}

} // namespace velto
