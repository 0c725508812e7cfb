/*
 * Makes each organization name safe on a copy of the enrollments, then joins the copy's names with
 * OrganizationNames::list and returns the phrase as a QString.
 */
#include "VeltoDesktop/Presentation/ShownNames.hpp"

#include "VeltoDesktop/Model/OrganizationNames.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"

namespace velto {

QString ShownNames::organizations(const std::vector<Enrollment>& enrollments) {
    // A copy, so the caller's enrollments keep their raw names.
    auto shown = enrollments;
    for (auto& enrollment : shown)
        enrollment.organization.name = DisplayText::line(enrollment.organization.name).toStdString();
    return QString::fromStdString(OrganizationNames::list(shown));
}

} // namespace velto
