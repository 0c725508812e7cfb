// The open-at-login step over a fake model: each choice's answer from the state that follows it, and
// what it calls.
#include "VeltoDesktop/Setup/OpenAtLoginPresenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

// Fixture giving each test a loop and a fake setup model; each test builds its own presenter.
class OpenAtLoginPresenterTest : public ::testing::Test {
protected:
    DesktopTestLoop loop;
    FakeSetupModel model{loop.deviceExecutor()};
};

// Offered for every login state except unavailable.
TEST_F(OpenAtLoginPresenterTest, OfferedUnlessThisCopyCannotOpenAtLogin) {
    for (const auto state : {LoginItemState::on, LoginItemState::off, LoginItemState::needsApproval,
                             LoginItemState::unavailable}) {
        model.loginState = state;
        OpenAtLoginPresenter login(model);
        // The state is cast to int so a failure names the case.
        EXPECT_EQ(login.isOffered(), state != LoginItemState::unavailable) << static_cast<int>(state);
    }
}

TEST_F(OpenAtLoginPresenterTest, OpenAtLoginAnswers) {
    using A = LoginItemAnswer::Case;
    // Each case sets the choice, any refusal and the state the model reports after the change,
    // then gives the answer, calls and finish result expected.
    struct Case {
        bool on;
        std::optional<LoginItemRefusal> refusal;
        LoginItemState stateAfter;
        A answer;
        Calls calls;
        bool finishes;
    };
    // Turning off always finishes, even when refused and still on; turning on finishes only when
    // the state becomes on, while needsApproval also opens the login item settings and an off
    // state answers notTurnedOn.
    const std::vector<Case> cases{
        {false, std::nullopt, LoginItemState::off, A::finished, {"setOpensAtLogin false"}, true},
        {false, LoginItemRefusal{}, LoginItemState::on, A::finished, {"setOpensAtLogin false"}, true},
        {true, std::nullopt, LoginItemState::on, A::finished, {"setOpensAtLogin true"}, true},
        {true,
         std::nullopt,
         LoginItemState::needsApproval,
         A::awaitingApproval,
         {"setOpensAtLogin true", "openLoginItemSettings"},
         false},
        {true, LoginItemRefusal{}, LoginItemState::off, A::notTurnedOn, {"setOpensAtLogin true"}, false},
        {true, std::nullopt, LoginItemState::off, A::notTurnedOn, {"setOpensAtLogin true"}, false},
    };
    for (const auto& c : cases) {
        // Every case starts from off, so only the state after the change differs.
        model.loginState = LoginItemState::off;
        model.loginRefusal = c.refusal;
        model.loginStateAfterChange = c.stateAfter;
        OpenAtLoginPresenter login(model);
        model.calls.clear();
        // choose returns true exactly for the cases whose answer is finished.
        EXPECT_EQ(login.choose(c.on), c.finishes);
        ASSERT_TRUE(login.answer());
        EXPECT_EQ(login.answer()->kind, c.answer);
        // A notice is shown for every answer except finished.
        EXPECT_EQ(login.notice().isEmpty(), c.answer == A::finished) << "a notice unless finished";
        EXPECT_EQ(model.calls, c.calls);
    }
}

} // namespace
} // namespace velto::testing
