// The enrollment window's presenter as the application wires it: a link is held before "Enroll" acts,
// after it appears, changes or the window takes the focus, by a wait that the test runs out by hand, and
// what replaces what it shows is told.
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <boost/url/parse.hpp>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "ManualSingleShotTimer.hpp"
#include "ModelFixture.hpp"
#include "ShownProposal.hpp"

namespace velto::testing {
namespace {

class EnrollmentPromptPresenterTest : public ModelFixture {
protected:
    void SetUp() override {
        // An organization is listed, so that links are confirmed in the enrollment window.
        services->save({enrollment("dev-z", "org-z", "Zeta", "https://listed.example")});
        build();
        loop.run(model->organizations().restore());
        placement = std::make_unique<PromptPlacement>(model->enrollment(), model->organizations());
        presenter = placement->enrollmentPresenter(*model, std::make_unique<ManualSingleShotTimer>(hold));
    }
    void TearDown() override {
        presenter.reset();
        placement.reset();
        ModelFixture::TearDown();
    }

    /// A step of what reaches the prompt: "link X" proposes a link of code X (on other.example for
    /// "link other"), "bad" an unreadable link, "close" the window's closing, "spend" the codes spent,
    /// "wait" the hold running out, "focus" the window taking the focus.
    void step(const std::string& what) {
        if (what == "close") {
            presenter->closed();
        } else if (what == "wait") {
            hold->fire();
        } else if (what == "focus") {
            presenter->windowActivated();
        } else if (what == "bad") {
            model->enrollment().propose(
                boost::urls::parse_uri("velto://enroll?server=ftp://x&code=A").value());
        } else if (what == "spend") {
            loop.run(model->enrollment().confirm(shownProposal(model->enrollment().prompt())));
        } else if (what == "other") {
            model->enrollment().propose(
                boost::urls::parse_uri("velto://enroll?server=https://other.example&code=AAAA-1111").value());
        } else {
            model->enrollment().propose(
                boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=" + what).value());
        }
        loop.drain();
    }

    std::shared_ptr<ManualSingleShotTimer::State> hold = std::make_shared<ManualSingleShotTimer::State>();
    std::unique_ptr<PromptPlacement> placement;
    std::unique_ptr<EnrollmentPromptPresenter> presenter;
};

TEST_F(EnrollmentPromptPresenterTest, ALinkIsHeldAfterItAppearsChangesOrTheWindowTakesTheFocus) {
    services->transport->route("POST", "/api/devices/enroll", joined("dev-a", "org-a", "Acme"));
    struct Case {
        std::string why;
        std::vector<std::string> steps;
        bool notice;
        bool held;
    };
    const std::vector<Case> cases{
        {"a first link", {"AAAA-1111"}, false, true},
        {"another link in its place", {"AAAA-1111", "wait", "BBBB-2222"}, true, true},
        {"another server in its place", {"AAAA-1111", "wait", "other"}, true, true},
        {"the same link again", {"AAAA-1111", "wait", "AAAA-1111"}, false, false},
        {"a link after the window closed", {"AAAA-1111", "wait", "close", "BBBB-2222"}, false, true},
        {"a link in place of a failure", {"bad", "AAAA-1111"}, true, true},
        {"a link after a link and a failure", {"AAAA-1111", "wait", "bad", "BBBB-2222"}, true, true},
        {"a link in place of an outcome", {"AAAA-1111", "spend", "BBBB-2222"}, true, true},
        {"a failure in place of a link", {"AAAA-1111", "bad"}, false, false},
        {"the window taking the focus", {"AAAA-1111", "wait", "focus"}, false, true},
        {"the window taking the focus over a failure", {"bad", "focus"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        step("close");
        *hold = {};
        for (const auto& what : c.steps)
            step(what);
        EXPECT_EQ(presenter->replacedNotice(),
                  c.notice ? QString("A new link replaced the one shown before.") : QString());
        const bool confirming = presenter->stage() == QStringLiteral("confirming");
        EXPECT_EQ(presenter->canEnroll(), confirming && !c.held);
        EXPECT_EQ(presenter->heldReason(), c.held ? UserTexts::confirmationHeld() : QString());
        EXPECT_EQ(hold->isRunning, c.held);
        if (c.held) {
            EXPECT_EQ(hold->duration, std::chrono::milliseconds(1000));
        }
    }
}

// The view places the keys again on each new screen, even on the control that holds them, so that a
// screen reader says its new announcement.
TEST_F(EnrollmentPromptPresenterTest, ANewScreenIsToldEvenOnTheSameControl) {
    QSignalSpy told(presenter.get(), &EnrollmentPromptPresenter::firstFocusChanged);
    const struct {
        const char* why;
        std::string before;
        std::string then;
        bool isTold;
        const char* control;
    } cases[] = {
        {"another link in place of the one confirmed", "AAAA-1111", "BBBB-2222", true, "promptCancel"},
        {"the same link again", "AAAA-1111", "AAAA-1111", false, "promptCancel"},
        {"a failure in place of a link", "AAAA-1111", "bad", true, "promptClose"},
        {"the same failure again", "bad", "bad", false, "promptClose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        step("close");
        step(c.before);
        told.clear();
        step(c.then);
        EXPECT_EQ(presenter->firstFocus(), c.control);
        EXPECT_EQ(told.count(), c.isTold ? 1 : 0);
    }
}

TEST_F(EnrollmentPromptPresenterTest, EnrollActsOnlyOnceTheWaitAfterTheLastChangeHasRunOut) {
    services->transport->route("POST", "/api/devices/enroll", joined("dev-a", "org-a", "Acme"));
    QSignalSpy enrollable(presenter.get(), &EnrollmentPromptPresenter::canEnrollChanged);
    step("AAAA-1111");
    step("BBBB-2222");
    step("CCCC-3333");
    EXPECT_EQ(hold->starts, 3) << "each change starts the wait again";
    presenter->enroll();
    loop.drain();
    EXPECT_EQ(presenter->stage(), QStringLiteral("confirming"));
    for (const auto& request : services->transport->requests())
        EXPECT_NE(request.url.path(), "/api/devices/enroll") << "nothing is spent while held";

    hold->fire();
    EXPECT_TRUE(presenter->canEnroll());
    EXPECT_EQ(enrollable.count(), 2) << "held, then free";
    EXPECT_EQ(presenter->replacedNotice(), "A new link replaced the one shown before.") << "still said";
    presenter->enroll();
    loop.drain();
    EXPECT_EQ(presenter->stage(), QStringLiteral("joined"));
    EXPECT_EQ(presenter->replacedNotice(), QString());
    ASSERT_TRUE(model->enrollment().prompt());
    const auto* joinedPrompt = model->enrollment().prompt()->as<EnrollmentPrompt::Joined>();
    ASSERT_TRUE(joinedPrompt);
    EXPECT_EQ(joinedPrompt->results.joined.size(), 1u);
}

} // namespace
} // namespace velto::testing
