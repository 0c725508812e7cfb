#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace velto {
namespace {

EnrollmentLink link(const std::string& query) {
    return EnrollmentLink::fromURL(*boost::urls::parse_uri("velto://enroll?" + query));
}

// The organization's first field is "org-" plus the device id (org-d1 for d1), and its name is
// what the headlines show.
Enrollment enrollment(const std::string& deviceId, const std::string& name) {
    return {VeltoServer::fromAddress("https://velto.example"),
            deviceId,
            {"org-" + deviceId, name, std::nullopt},
            {"ana", std::nullopt, std::nullopt, std::nullopt}};
}

TEST(EnrollmentPromptPresentationTest, OneCodeAndThreeCodes) {
    // One code over https: the label is singular, the server keeps its port in the authority, and
    // there is no cleartext note.
    EnrollmentPromptPresentation one(EnrollmentPrompt::confirming(
        EnrollmentGate(link("server=https://velto.example:8443&code=7KQ2-MX9D"))));
    EXPECT_EQ(one.stage, EnrollmentPromptPresentation::Stage::confirming);
    EXPECT_EQ(one.headline, "Enroll this computer?");
    EXPECT_EQ(one.codesLabel, "Code");
    EXPECT_EQ(one.codes, QStringList{"7KQ2-MX9D"});
    EXPECT_EQ(one.server->authority, "velto.example:8443");
    EXPECT_FALSE(one.server->cleartextNote);
    // While confirming, Escape closes and Return does not finish anything.
    EXPECT_TRUE(one.escapeCloses());
    EXPECT_FALSE(one.returnIsDone());
    // The enrolling stage names the server's authority in its progress title, which ends with a
    // horizontal ellipsis (U+2026).
    EXPECT_EQ(EnrollmentPromptPresentation(EnrollmentPrompt::enrolling(EnrollmentProposal{
                                               link("server=https://velto.example:8443&code=7KQ2-MX9D")}))
                  .progressTitle,
              "Enrolling on velto.example:8443\u2026");

    // Plain http on localhost with three codes: the headline counts organizations, the label turns
    // plural and the cleartext note appears.
    auto three = link("server=http://localhost:3000&code=7KQ2-MX9D&code=AAAA-BBBB&code=CCCC-DDDD");
    EnrollmentPromptPresentation many(EnrollmentPrompt::confirming(EnrollmentGate(three)));
    EXPECT_EQ(many.headline, "Enroll this computer in 3 organizations?");
    EXPECT_EQ(many.codesLabel, "Codes");
    EXPECT_EQ(many.codes.size(), 3);
    EXPECT_EQ(many.server->cleartextNote, "Plain http: allowed only for a server on this computer.");
    EnrollmentPromptPresentation spending(EnrollmentPrompt::enrolling(EnrollmentProposal{three}));
    EXPECT_EQ(spending.progressTitle, "Enrolling in 3 organizations on localhost:3000\u2026");
    // Neither key acts while the codes are being spent.
    EXPECT_FALSE(spending.escapeCloses());
    EXPECT_FALSE(spending.returnIsDone());
}

TEST(EnrollmentPromptPresentationTest, JoinedSummaries) {
    // The first list pairs each joined enrollment with the earlier one it replaced (nullopt for
    // none); the second lists refused codes with their reasons.
    EnrollmentResults single{{{enrollment("d1", "Acme"), std::nullopt}}, {}};
    EnrollmentPromptPresentation one(EnrollmentPrompt::joined(single));
    EXPECT_EQ(one.headline, "This computer joined Acme");
    EXPECT_EQ(one.joinedAs, "As ana in velto.example.");
    EXPECT_FALSE(one.replaced);
    EXPECT_FALSE(one.refusalSummary);
    EXPECT_EQ(one.expectation, "If you did not expect Acme, remove it in Velto's menu.");
    // Once joined, Return finishes and Escape does not.
    EXPECT_TRUE(one.returnIsDone());
    EXPECT_FALSE(one.escapeCloses());

    // Two joins: Zeta's d2 replaces d0, so a replaced line names Zeta. One code is refused, so a
    // refusal summary exists. Names are joined with "and", and the expectation line speaks of "one
    // of these".
    EnrollmentResults two{
        {{enrollment("d1", "Acme"), std::nullopt}, {enrollment("d2", "Zeta"), enrollment("d0", "Zeta")}},
        {{EnrollmentCode::fromTyped("AAAA-BBBB"), "The code was already used."}}};
    EnrollmentPromptPresentation both(EnrollmentPrompt::joined(two));
    EXPECT_EQ(both.headline, "This computer joined Acme and Zeta");
    EXPECT_EQ(both.replaced, "Its earlier pairing in Zeta is replaced.");
    EXPECT_EQ(both.expectation, "If you did not expect one of these, remove it in Velto's menu.");
    ASSERT_TRUE(both.refusalSummary);
    EXPECT_TRUE(both.refusalSummary->contains("AAAA-BBBB"));
}

TEST(EnrollmentPromptPresentationTest, FailedAndNone) {
    // The failure message keeps its markup as written, tags included.
    EnrollmentPromptPresentation failed(EnrollmentPrompt::failed("<b>That link</b> is not a Velto link."));
    EXPECT_EQ(failed.stage, EnrollmentPromptPresentation::Stage::failed);
    EXPECT_EQ(failed.headline, "This computer was not enrolled");
    EXPECT_EQ(failed.message, "<b>That link</b> is not a Velto link.");
    EXPECT_TRUE(failed.escapeCloses());
    EXPECT_EQ(EnrollmentPromptPresentation(std::nullopt).stage, EnrollmentPromptPresentation::Stage::none);
}

TEST(EnrollmentPromptPresentationTest, EachStageAnnouncesWhatItAsksOrWhatCameOfIt) {
    const auto three = link("server=https://velto.example:8443&code=7KQ2-MX9D&code=AAAA-BBBB&code=CCCC-DDDD");
    EnrollmentResults two{
        {{enrollment("d1", "Acme"), std::nullopt}, {enrollment("d2", "Zeta"), enrollment("d0", "Zeta")}},
        {{EnrollmentCode::fromTyped("AAAA-BBBB"), "The code was already used."}}};
    // Each case pairs a prompt with its full announcement: the shown lines in order, each ending
    // in a full stop and separated by a space. No prompt announces nothing.
    const struct {
        const char* name;
        std::optional<EnrollmentPrompt> prompt;
        QString announcement;
    } cases[] = {
        {"nothing", std::nullopt, ""},
        {"one code",
         EnrollmentPrompt::confirming(EnrollmentGate(link("server=https://velto.example&code=7KQ2-MX9D"))),
         "Enroll this computer? Continue only if you just chose \u201CAdd this Mac\u201D in Velto. Any "
         "website "
         "can open a Velto link. Server velto.example. Code 7KQ2-MX9D."},
        {"three codes", EnrollmentPrompt::confirming(EnrollmentGate(three)),
         "Enroll this computer in 3 organizations? Continue only if you just chose \u201CAdd this Mac\u201D "
         "in "
         "Velto. Any website can open a Velto link. Server velto.example:8443. Codes 7KQ2-MX9D, AAAA-BBBB, "
         "CCCC-DDDD."},
        {"spending", EnrollmentPrompt::enrolling(EnrollmentProposal{three}),
         "Enrolling in 3 organizations on velto.example:8443\u2026"},
        {"one joined",
         EnrollmentPrompt::joined(EnrollmentResults{{{enrollment("d1", "Acme"), std::nullopt}}, {}}),
         "This computer joined Acme. As ana in velto.example. If you did not expect Acme, remove it in "
         "Velto's menu."},
        {"failed", EnrollmentPrompt::failed("That link is not a Velto link."),
         "This computer was not enrolled. That link is not a Velto link."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnrollmentPromptPresentation(c.prompt).announcement(), c.announcement) << c.name;

    // Two joined, one replaced, one refused: every line, the refusal's code among them.
    const auto both = EnrollmentPromptPresentation(EnrollmentPrompt::joined(two)).announcement();
    // With replacements and refusals, only the opening lines and the closing line are fixed; the
    // refusal's wording in between is checked just for its code.
    EXPECT_TRUE(both.startsWith("This computer joined Acme and Zeta. As ana in velto.example. Its earlier "
                                "pairing in Zeta is replaced. "))
        << both.toStdString();
    EXPECT_TRUE(both.contains("AAAA-BBBB"));
    EXPECT_TRUE(both.endsWith("If you did not expect one of these, remove it in Velto's menu."));
}

TEST(EnrollmentPromptPresentationTest, EachStageOpensWithTheKeysOnItsButtonButNeverOnEnroll) {
    const auto one = link("server=https://velto.example&code=7KQ2-MX9D");
    EnrollmentResults joined{{{enrollment("d1", "Acme"), std::nullopt}}, {}};
    // firstFocus gives a control's object name; the enrolling stage and no prompt name none, and
    // no stage names an Enroll control.
    const std::pair<std::optional<EnrollmentPrompt>, QString> cases[] = {
        {EnrollmentPrompt::confirming(EnrollmentGate(one)), "promptCancel"},
        {EnrollmentPrompt::enrolling(EnrollmentProposal{one}), ""},
        {EnrollmentPrompt::joined(joined), "promptDone"},
        {EnrollmentPrompt::failed("Velto did not accept that code."), "promptClose"},
        {std::nullopt, ""},
    };
    for (const auto& [prompt, control] : cases) {
        const EnrollmentPromptPresentation shown(prompt);
        // The stage as a number tells which case failed.
        EXPECT_EQ(shown.firstFocus(), control) << static_cast<int>(shown.stage);
    }
}

} // namespace
} // namespace velto
