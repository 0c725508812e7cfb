/*
 * A table of named builders for the failure sentences the app shows, each taking one outside value
 * and producing the final text through the same presentation path the app uses, so a single value
 * can be run through every sentence. The private helpers build the shared inputs: a fixed
 * enrollment, an organization row, a prompt failure, and errors worded as a failed lookup, a tool
 * that could not start, or another library's exception passed through describe.
 */
#pragma once

#include "VeltoDesktop/Model/EnrolledOrganization.hpp"
#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDesktop/Presentation/HarnessPresentation.hpp"
#include "VeltoDesktop/Setup/AgentIntegrationRow.hpp"
#include "VeltoDesktop/Setup/PairStage.hpp"
#include "VeltoDesktop/Setup/PairStepTexts.hpp"
#include "VeltoDesktop/Setup/SetupErrorText.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"
#include "VeltoDesktop/Views/OrganizationRowPresentation.hpp"
#include "VeltoDevice/Connection/ConnectionState.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"
#include "VeltoDevice/Enrollment/EnrollmentResults.hpp"
#include "VeltoDevice/Harness/HarnessError.hpp"
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velto::testing {

/// The failure sentences of ours that hold an outside value, each made by the layer that makes it (the
/// library's errors, the words of another library as `describe` quotes them) and shown as its view
/// shows it: the enrollment prompt's failure and refusals, the pair step's failures, the organization
/// rows' details, problems and tooltips, and an agent add-on's failure in the setup window and the panel.
struct FailureSentences {
    using Sentence = std::function<QString(const std::string&)>;

    // Each call returns a fresh list; the first of each pair names the sentence.
    static std::vector<std::pair<const char*, Sentence>> all() {
        return {
            {"prompt: not an address",
             [](const std::string& value) { return prompt(ServerError::invalidAddress(value)); }},
            {"prompt: not https",
             [](const std::string& value) { return prompt(ServerError::insecureAddress(value)); }},
            {"prompt: every code refused",
             [](const std::string& value) {
                 // Two different codes, both refused with the same foreign wording, so the summary
                 // covers more than one refusal.
                 EnrollmentResults results;
                 for (const char* code : {"AAAA-1111", "BBBB-2222"})
                     results.refusals.push_back({EnrollmentCode::fromTyped(code), foreign(value)});
                 return EnrollmentPromptPresentation(EnrollmentPrompt::failed(*results.refusalSummary()))
                     .message;
             }},
            {"pair step: failure",
             [](const std::string& value) {
                 // The failure carries the unreachable error's whole text, quoted address
                 // included, as the pair step receives it.
                 return PairStepTexts::message(PairStage{PairStage::Failed{unreachable(value).what()}});
             }},
            {"pair step: address",
             [](const std::string& value) {
                 return DisplayText::sentence(SetupErrorText::of(ServerError::invalidAddress(value)));
             }},
            {"row: retrying",
             [](const std::string& value) {
                 // Here the value is also the organization's name, so it can reach the row through
                 // either; only the detail line is read, and a row without one gives an empty
                 // sentence.
                 return row(ConnectionState::retrying(3000, unreachable(value).what()), value)
                     .detail.value_or("");
             }},
            {"row: stopped",
             [](const std::string& value) {
                 return row(ConnectionState::stopped(KeyStoreError::keychain(5, value).what()), value)
                     .detail.value_or("");
             }},
            {"row: dropped",
             [](const std::string& value) {
                 // The dropped connection gets the value already quoted, as OutsideText quotes it.
                 return row(ConnectionState::stopped(
                                ConnectionError::dropped(OutsideText::quoted(value)).what()),
                            value)
                     .detail.value_or("");
             }},
            {"row: answer refused",
             [](const std::string& value) {
                 ScopeChoices choices;
                 // The foreign wording is appended straight after the user text.
                 choices.refusal = UserTexts::scopeAnswerFailed().toStdString() + foreign(value);
                 // The fixed name keeps the value out of the row's name, so it reaches the problem
                 // line only through the refusal.
                 return OrganizationRowPresentation({enrollment("Acme"), ConnectionState::offline()}, false,
                                                    choices)
                     .problem.value_or("");
             }},
            {"row: tooltip",
             [](const std::string& value) { return row(ConnectionState::offline(), value).tooltip; }},
            {"setup: add-on failed",
             [](const std::string& value) {
                 // An installed, signed-in Claude Code that was chosen and whose add-on failed, so
                 // the first row carries a failure.
                 const auto rows = AgentIntegrationRow::rows(
                     {HarnessStatus::installed(HarnessKind::claudeCode, "/usr/bin/claude", "1.0",
                                               LoginState::signedIn)},
                     {HarnessKind::claudeCode},
                     {{HarnessKind::claudeCode, AgentIntegrationOutcome::failed(harness(value))}});
                 return rows.front().failure;
             }},
            {"panel: add-on failed",
             [](const std::string& value) {
                 return HarnessPresentation::addFailure("Claude Code", harness(value));
             }},
        };
    }

private:
    static Enrollment enrollment(const std::string& name) {
        return {VeltoServer::fromAddress("https://velto.example"),
                "dev-a",
                {"org-a", name, std::nullopt},
                {"ana", std::nullopt, std::nullopt, std::nullopt}};
    }
    static OrganizationRowPresentation row(ConnectionState state, const std::string& name) {
        return OrganizationRowPresentation({enrollment(name), std::move(state)}, false, {});
    }
    static QString prompt(const ServerError& error) {
        return EnrollmentPromptPresentation(EnrollmentPrompt::failed(error.what())).message;
    }
    /// The transport's sentence for a server that did not answer, with the address inside.
    static ServerError unreachable(const std::string& value) {
        // The value is quoted inside a transport-style sentence that also quotes a resolver
        // message.
        return ServerError::unreachable("The server " + OutsideText::quoted(value) + " could not be found: " +
                                        OutsideText::quoted("Name or service not known") + ".");
    }
    /// A tool that could not be started, as an add-on pass describes its failure.
    static std::string harness(const std::string& value) {
        // Wrapping the error in an exception_ptr sends it through describe, the same path a caught
        // exception takes.
        return describe(std::make_exception_ptr(HarnessError::launchFailed(value)));
    }
    /// Words of another library, as the model describes a failure.
    static std::string foreign(const std::string& value) {
        return describe(std::make_exception_ptr(std::runtime_error(value)));
    }
};

} // namespace velto::testing
