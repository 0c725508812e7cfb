/*
 * Builds one menu row's texts in the constructor from an enrolled organization, its pause state
 * and its scope choices. The connection presentation is set up first, in the initializer, because
 * detail and the spoken description read it.
 */
#include "VeltoDesktop/Views/OrganizationRowPresentation.hpp"

#include "VeltoDesktop/Presentation/Monogram.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

OrganizationRowPresentation::OrganizationRowPresentation(const EnrolledOrganization& organization,
                                                         bool isPaused, const ScopeChoices& choices)
    : connection(organization.state, isPaused) {
    const auto& enrollment = organization.enrollment;
    name = DisplayText::line(enrollment.organization.name);
    tooltip = UserTexts::organizationTooltip(name, DisplayText::line(enrollment.server.authority()));
    actionsLabel = UserTexts::organizationActions(name);
    // The connection's own detail wins; the taken-away note shows only when the connection has
    // none.
    if (connection.detail)
        detail = DisplayText::sentence(*connection.detail);
    else if (auto note = choices.takenAwayNote())
        detail = QString::fromStdString(*note);
    if (choices.refusal)
        problem = DisplayText::sentence(*choices.refusal);
    monogram = Monogram::of(enrollment.organization.name).value_or(QString());
    if (enrollment.organization.avatarURL)
        pictureAddress = std::string(enrollment.organization.avatarURL->buffer());
    scopeItems = choices.items();
    // A missing detail or problem is passed as an empty string.
    actionsDescription =
        UserTexts::spoken({QString::fromStdString(connection.title), detail.value_or(QString()),
                           problem.value_or(QString()), UserTexts::opensMenu()});
}

} // namespace velto
