/*
 * Turns the model's optional enrollment prompt into the stage and texts the prompt window shows,
 * and derives from the stage what a screen reader says and which button takes the keys. The
 * constructor picks the stage from the prompt's alternative and fills only that stage's fields.
 * The others keep their empty defaults, which the presenter reads as blank. The server's authority
 * and the user's login pass through DisplayText before they reach any text.
 */
#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"

#include "VeltoDesktop/Presentation/ShownNames.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

namespace {

// Copies the joined organizations' enrollments in order, or with `replacedOnly` only those marked
// replaced. Empty input gives an empty list.
std::vector<Enrollment> enrollmentsOf(const std::vector<JoinedOrganization>& joined, bool replacedOnly) {
    std::vector<Enrollment> out;
    for (const auto& organization : joined) {
        if (!replacedOnly || organization.replaced)
            out.push_back(organization.enrollment);
    }
    return out;
}

} // namespace

QString EnrollmentPromptPresentation::progressTitleOf(const EnrollmentProposal& proposal) {
    // The proposal's organization count is cast to int for the text.
    const auto authority = DisplayText::line(proposal.link.server().authority());
    return UserTexts::promptProgressTitle(static_cast<int>(proposal.organizationCount()), authority);
}

EnrollmentPromptPresentation::EnrollmentPromptPresentation(const std::optional<EnrollmentPrompt>& prompt) {
    // No prompt leaves stage none and every text empty.
    if (!prompt)
        return;
    if (const auto* confirming = prompt->as<EnrollmentPrompt::Confirming>()) {
        stage = Stage::confirming;
        const auto& proposal = confirming->gate.proposal();
        const auto count = static_cast<int>(proposal.organizationCount());
        headline = UserTexts::promptHeadline(count);
        warning = UserTexts::promptWarning();
        codesLabel = UserTexts::promptCodesLabel(count);
        for (const auto& code : proposal.displayCodes())
            codes.push_back(QString::fromStdString(code));
        // The server is kept whole, since the presenter reads its authority, address and cleartext
        // note.
        server.emplace(proposal.link.server());
        namingNote = UserTexts::promptNamingNote();
    } else if (const auto* enrolling = prompt->as<EnrollmentPrompt::Enrolling>()) {
        stage = Stage::enrolling;
        progressTitle = progressTitleOf(enrolling->proposal);
    } else if (const auto* joined = prompt->as<EnrollmentPrompt::Joined>()) {
        stage = Stage::joined;
        const auto& results = joined->results;
        // Names every joined organization, replaced or not. The headline takes them even when the
        // list is empty.
        const auto names = ShownNames::organizations(enrollmentsOf(results.joined, false));
        headline = UserTexts::promptJoinedHeadline(names);
        // The login and server line names the first joined organization alone. With none joined,
        // `joinedAs` stays empty.
        if (!results.joined.empty()) {
            const auto& first = results.joined.front().enrollment;
            joinedAs = UserTexts::promptJoinedAs(DisplayText::line(first.user.login),
                                                 DisplayText::line(first.server.authority()));
        }
        const auto replacedEnrollments = enrollmentsOf(results.joined, true);
        // The replaced line is set only when at least one joined organization replaced another.
        if (!replacedEnrollments.empty())
            replaced = UserTexts::promptReplaced(ShownNames::organizations(replacedEnrollments));
        if (auto summary = results.refusalSummary())
            refusalSummary = DisplayText::sentence(*summary);
        // The names go into the expectation only when exactly one organization joined. With zero
        // or several it gets an empty string.
        expectation = UserTexts::promptExpectation(results.joined.size() == 1 ? names : QString());
    } else if (const auto* failed = prompt->as<EnrollmentPrompt::Failed>()) {
        stage = Stage::failed;
        headline = UserTexts::promptFailedHeadline();
        message = DisplayText::sentence(failed->message);
    }
}

QString EnrollmentPromptPresentation::announcement() const {
    switch (stage) {
    case Stage::none:
        return {};
    // The server line is the label, a space and the authority. Without a server, the label stands
    // alone with its trailing space.
    case Stage::confirming:
        // What the user confirms: the question, its warning, the server and the codes.
        return UserTexts::spoken({headline, warning,
                                  UserTexts::labels().value(QStringLiteral("server")).toString() + ' ' +
                                      (server ? server->authority : QString()),
                                  codesLabel + ' ' + codes.join(QStringLiteral(", "))});
    case Stage::enrolling:
        return progressTitle;
    // Missing optionals go in as empty strings, in field order.
    case Stage::joined:
        return UserTexts::spoken({headline, joinedAs.value_or(QString()), replaced.value_or(QString()),
                                  refusalSummary.value_or(QString()), expectation});
    case Stage::failed:
        return UserTexts::spoken({headline, message});
    }
    // Reached only for a stage value outside the enum.
    return {};
}

QString EnrollmentPromptPresentation::firstFocus() const {
    switch (stage) {
    case Stage::confirming:
        return QStringLiteral("promptCancel");
    case Stage::joined:
        return QStringLiteral("promptDone");
    case Stage::failed:
        return QStringLiteral("promptClose");
    case Stage::none:
    // These stages have no button that takes the keys, so the name is empty.
    case Stage::enrolling:
        break;
    }
    return {};
}

} // namespace velto
