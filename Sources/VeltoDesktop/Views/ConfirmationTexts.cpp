/*
 * Assembles the texts of the two confirmation prompts, consent to a device scope and removal, from
 * the shared user texts. Each passes the organization name through `DisplayText::line` before use.
 * The two prompts differ in the final flag they set.
 */
#include "VeltoDesktop/Views/ConfirmationTexts.hpp"

#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

ConfirmationTexts ConfirmationTexts::consent(DeviceScope scope, const std::string& organizationName) {
    const auto name = DisplayText::line(organizationName);
    // The headline combines the scope's title with the name; the body is the scope's own consent
    // text.
    return {UserTexts::consentHeadline(text(title(scope)), name), text(velto::consent(scope)),
            UserTexts::consentNote(), UserTexts::allow(), false};
}

ConfirmationTexts ConfirmationTexts::removal(const std::string& organizationName) {
    const auto name = DisplayText::line(organizationName);
    // Removal has no note, so that field is an empty string.
    return {UserTexts::removalHeadline(name), UserTexts::removalCaption(name), QString(),
            UserTexts::removalConfirm(name), true};
}

} // namespace velto
