// The setup flow over a fake model: its steps, moves, the choices that move it on, the busy guard,
// finishing, the control each screen opens with, and the one log line of a task that fails.
#include "VeltoDesktop/Presentation/Tint.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturingLogSink.hpp"
#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"
#include "RecordingUrlOpening.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

// Each test gets its own loop, fake model, URL recorder and flow. Members are built in declaration
// order, so the loop exists before the model takes its device executor. The log sink in place at
// construction is kept so that TearDown can put it back after a test installs a capturing one.
class SetupFlowTest : public ::testing::Test {
protected:
    void TearDown() override { setLogSink(previousSink); }

    // Takes the fake model's dependencies, bound to the recorder and the loop's main executor, but
    // swaps finish for a hook that appends "finish" to model.calls. A test can then check that
    // "setHasFinishedSetup true" comes just before it.
    SetupFlow::Dependencies dependencies() {
        auto made = model.flowDependencies(opener, loop.mainExecutor());
        made.finish = [this] { model.calls.push_back("finish"); };
        return made;
    }
    // Replaces any earlier flow, then clears model.calls to drop the refreshLoginItem and
    // refreshCommandLineTool calls the constructor makes. A test's expected calls then start from
    // its own actions.
    SetupFlow& made() {
        flow = std::make_unique<SetupFlow>(dependencies());
        model.calls.clear();
        return *flow;
    }
    /// Moves the flow forward to `step`, settling each move.
    void walkTo(SetupStep step) {
        // The ASSERT_NE returns from this void helper when a move leaves the step unchanged, as
        // past the last step or while busy. An unreachable target fails the test instead of
        // looping forever.
        while (flow->step() != step) {
            const auto before = flow->step();
            flow->advance();
            // Draining lets an awaited choice settle, and lets a step that waits a turn after a
            // direction change land, before the step is read again.
            loop.drain();
            ASSERT_NE(flow->step(), before) << "no step after " << rawValue(before);
        }
    }

    DesktopTestLoop loop;
    FakeSetupModel model{loop.deviceExecutor()};
    RecordingUrlOpening opener;
    std::unique_ptr<SetupFlow> flow;
    std::shared_ptr<LogSink> previousSink = logSink();
};

TEST_F(SetupFlowTest, PicksItsStepsByTheToolAndTheLoginItem) {
    using S = SetupStep;
    struct Case {
        CommandLineToolState tool;
        LoginItemState login;
        std::vector<SetupStep> steps;
    };
    // Read from the cases: the commandLineTool step appears unless the tool is installed (taken
    // still shows it), and openAtLogin appears unless the login item is unavailable. Installed
    // with on gives four steps; installed with unavailable gives three.
    const std::vector<Case> cases{
        {CommandLineToolState::notInstalled,
         LoginItemState::off,
         {S::pair, S::federation, S::monitoring, S::commandLineTool, S::openAtLogin}},
        {CommandLineToolState::taken,
         LoginItemState::needsApproval,
         {S::pair, S::federation, S::monitoring, S::commandLineTool, S::openAtLogin}},
        {CommandLineToolState::installed,
         LoginItemState::on,
         {S::pair, S::federation, S::monitoring, S::openAtLogin}},
        {CommandLineToolState::installed,
         LoginItemState::unavailable,
         {S::pair, S::federation, S::monitoring}},
        {CommandLineToolState::notInstalled,
         LoginItemState::unavailable,
         {S::pair, S::federation, S::monitoring, S::commandLineTool}},
    };
    for (const auto& c : cases) {
        // Set before the flow is built, since its constructor reads both states.
        model.toolState = c.tool;
        model.loginState = c.login;
        model.calls.clear();
        // Built directly rather than by made(), so the constructor's refresh calls stay in
        // model.calls for the check; the clear above drops those of earlier cases.
        SetupFlow shown(dependencies());
        EXPECT_EQ(shown.steps(), c.steps);
        EXPECT_EQ(shown.step(), SetupStep::pair);
        EXPECT_TRUE(shown.isMovingForward());
        EXPECT_EQ(model.calls, (Calls{"refreshLoginItem", "refreshCommandLineTool"}))
            << "the states are read fresh, the login item first";
    }
}

TEST_F(SetupFlowTest, EachStepAndStageAnnouncesWhereTheWalkIsWithTheTitleAndMessage) {
    made();
    int changes = 0;
    // Counts announcementChanged so each check sees that the views were told, not only that the
    // text changed.
    QObject::connect(flow.get(), &SetupFlow::announcementChanged, [&changes] { ++changes; });
    EXPECT_TRUE(flow->announcement().startsWith(
        "Step 1 of 5. Connect to Velto. Sign in to your organization's Velto"))
        << flow->announcement().toStdString();

    // Draining delivers the proposed link to the pair stage before the announcement is read.
    model.propose(sampleLink({"7KQ2-MX9D"}));
    loop.drain();
    EXPECT_EQ(flow->announcement(), "Step 1 of 5. Pair this computer? " + flow->pair()->message() +
                                        " Server velto.example. Code 7KQ2-MX9D.")
        << "a link that arrives is said with its warning, the server and the code to check";
    EXPECT_GE(changes, 1);

    const std::vector<std::pair<SetupStep, QString>> steps{
        {SetupStep::federation,
         "Step 2 of 5. Lend your subscriptions. While this computer is awake, your organization can run "
         "Velto reviews"},
        {SetupStep::monitoring, "Step 3 of 5. Watch pull requests live. Choose the agents Velto works with."},
        {SetupStep::commandLineTool,
         "Step 4 of 5. Install the velto command. Have Velto review your changes"},
        {SetupStep::openAtLogin, "Step 5 of 5. Open Velto at login. Velto works only while it's running."},
    };
    for (const auto& [step, start] : steps) {
        // Reset for each step, so each check counts only the announcements of that walk.
        changes = 0;
        walkTo(step);
        EXPECT_TRUE(flow->announcement().startsWith(start)) << flow->announcement().toStdString();
        EXPECT_GE(changes, 1) << "the views hear of the new step's announcement";
    }
}

TEST_F(SetupFlowTest, TheLastStepOfThreeIsMonitoring) {
    // These two states leave pair, federation and monitoring, making monitoring the third and last
    // step, so advance there must leave the step unchanged.
    model.toolState = CommandLineToolState::installed;
    model.loginState = LoginItemState::unavailable;
    made();
    walkTo(SetupStep::monitoring);
    EXPECT_TRUE(flow->isOnLastStep());
    flow->advance();
    loop.drain();
    EXPECT_EQ(flow->step(), SetupStep::monitoring) << "nothing after the last step";
}

TEST_F(SetupFlowTest, ADirectionChangeReachesTheViewsOneTurnBeforeTheStep) {
    made();
    // Records the signals in the order the views get them; stepValue is the index into steps(), so
    // "step 1" is federation.
    std::vector<std::string> seen;
    QObject::connect(flow.get(), &SetupFlow::stepChanged,
                     [&] { seen.push_back("step " + std::to_string(flow->stepValue())); });
    QObject::connect(flow.get(), &SetupFlow::isMovingForwardChanged,
                     [&] { seen.push_back(flow->isMovingForward() ? "forward" : "backward"); });
    // The flow starts out moving forward, so this advance changes no direction and only
    // stepChanged fires, at once.
    flow->advance();
    EXPECT_EQ(seen, Calls{"step 1"}) << "the same direction moves at once";
    seen.clear();

    // Turning back flips the direction now, while the step itself stays federation until the loop
    // turns.
    flow->goBack();
    EXPECT_EQ(seen, Calls{"backward"}) << "the step waits a turn";
    EXPECT_EQ(flow->step(), SetupStep::federation);
    loop.drain();
    EXPECT_EQ(seen, (Calls{"backward", "step 0"}));
    seen.clear();

    // Trace: from pair, advance flips to forward and, once drained, moves to federation. Then
    // goBack queues pair and advance queues monitoring, still counted from federation, so after
    // the drain only the last move lands, as step 2.
    flow->advance();
    loop.drain();
    seen.clear();
    flow->goBack();
    flow->advance();
    loop.drain();
    EXPECT_EQ(seen, (Calls{"backward", "forward", "step 2"}))
        << "a queued step that another move overtook is dropped";
    // Steps back one drained move at a time, so each queued step lands before the next goBack.
    while (flow->step() != SetupStep::pair) {
        flow->goBack();
        loop.drain();
    }
    flow->goBack();
    loop.drain();
    EXPECT_EQ(flow->step(), SetupStep::pair) << "nothing before the first step";
}

TEST_F(SetupFlowTest, AdvancingToMonitoringOffersTheInstalledAgentsOnce) {
    model.harnessList = harnessOfEveryLook();
    made();
    walkTo(SetupStep::federation);
    // Before monitoring is reached no agent is selected; the selection is filled when the flow
    // advances to monitoring.
    EXPECT_TRUE(flow->monitoring()->monitoredAgents().empty()) << "offered on the way to monitoring";
    walkTo(SetupStep::monitoring);
    // The reference is kept across the walk back and forth, so the second check reads the same
    // object whose codex choice was turned off.
    auto& monitoring = *flow->monitoring();
    EXPECT_EQ(monitoring.monitoredAgents(),
              (std::set<HarnessKind>{HarnessKind::claudeCode, HarnessKind::codex}));
    monitoring.setMonitors(HarnessKind::codex, false);
    flow->goBack();
    loop.drain();
    walkTo(SetupStep::monitoring);
    // Had the agents been offered again on the second arrival, codex would be back in the set.
    EXPECT_EQ(monitoring.monitoredAgents(), std::set<HarnessKind>{HarnessKind::claudeCode}) << "offered once";
}

TEST_F(SetupFlowTest, EachChoiceMovesOnOnlyOnceItsStepIsDone) {
    struct Case {
        const char* what;
        SetupStep on;
        std::function<void()> choose;
        std::function<void()> arrange;
        /// The step after the choice; nothing when setup finished (stored before the window closes).
        std::optional<SetupStep> after;
    };
    // Federation and tool choices return tasks that loop.run drives to completion. The monitoring
    // choice is followed by a drain and the login choice by nothing, so a finishing login choice
    // must record its calls synchronously for the check below.
    const auto federation = [this](bool lends) {
        return [this, lends] { loop.run(flow->chooseFederation(lends)); };
    };
    const auto monitoring = [this](bool on) {
        return [this, on] {
            flow->chooseMonitoring(on);
            loop.drain();
        };
    };
    const auto tool = [this](bool install) {
        return [this, install] { loop.run(flow->chooseCommandLineTool(install)); };
    };
    const auto login = [this](bool on) { return [this, on] { flow->chooseOpenAtLogin(on); }; };
    // Arrangers set what the fake model answers to the choice: the install's outcome, or the login
    // item's state after the change and an optional refusal.
    const auto installs = [this](CommandLineToolInstall outcome) {
        return [this, outcome] { model.installOutcome = outcome; };
    };
    const auto loginAfter = [this](LoginItemState state,
                                   std::optional<LoginItemRefusal> refusal = std::nullopt) {
        return [this, state, refusal] {
            model.loginStateAfterChange = state;
            model.loginRefusal = refusal;
        };
    };
    using S = SetupStep;
    // A successful install stays on its step, like a refused or cancelled one. Only login choices
    // that leave the item on or off finish; needsApproval or a refusal keeps the step.
    const std::vector<Case> cases{
        {"lends", S::federation, federation(true), {}, S::monitoring},
        {"does not lend", S::federation, federation(false), {}, S::monitoring},
        {"monitors", S::monitoring, monitoring(true), {}, S::commandLineTool},
        {"skips monitoring", S::monitoring, monitoring(false), {}, S::commandLineTool},
        {"declines the tool", S::commandLineTool, tool(false), {}, S::openAtLogin},
        {"installs the tool, and says so first", S::commandLineTool, tool(true),
         installs(CommandLineToolInstall::installed()), S::commandLineTool},
        {"the install is refused", S::commandLineTool, tool(true),
         installs(CommandLineToolInstall::refused("The link is in the way.")), S::commandLineTool},
        {"the install is cancelled", S::commandLineTool, tool(true),
         installs(CommandLineToolInstall::cancelled()), S::commandLineTool},
        {"does not open at login", S::openAtLogin, login(false), loginAfter(LoginItemState::off),
         std::nullopt},
        {"opens at login", S::openAtLogin, login(true), loginAfter(LoginItemState::on), std::nullopt},
        {"approval is to be given", S::openAtLogin, login(true), loginAfter(LoginItemState::needsApproval),
         S::openAtLogin},
        {"the login item is refused", S::openAtLogin, login(true),
         loginAfter(LoginItemState::off, LoginItemRefusal{}), S::openAtLogin},
    };
    for (const auto& c : cases) {
        // The model persists across cases, so the login item is put back to off, which keeps
        // openAtLogin among the steps.
        model.loginState = LoginItemState::off;
        made();
        walkTo(c.on);
        if (c.arrange)
            c.arrange();
        model.calls.clear();
        c.choose();
        // Finishing means the last two calls are the stored flag and then finish, in that order.
        const bool finished = model.calls.size() >= 2 && model.calls.back() == "finish" &&
                              model.calls[model.calls.size() - 2] == "setHasFinishedSetup true";
        EXPECT_EQ(finished, !c.after) << c.what;
        if (c.after) {
            EXPECT_EQ(flow->step(), *c.after) << c.what;
        }
    }
}

TEST_F(SetupFlowTest, AFooterActionWhileAnotherAwaitsIsRefused) {
    made();
    walkTo(SetupStep::federation);
    // holdsAwaits keeps the model's awaited calls pending until release(), so the lend choice
    // stays in progress.
    model.holdsAwaits = true;
    flow->pressPrimary();
    loop.drain();
    EXPECT_TRUE(flow->isBusy());
    EXPECT_FALSE(flow->footer().value("isEnabled").toBool()) << "the buttons are disabled";
    // Three presses while busy; the expected calls show only the first press's lend and hello, so
    // none of these ran.
    flow->pressPrimary();
    flow->pressSecondary();
    flow->pressBack();
    loop.drain();
    EXPECT_EQ(model.calls, (Calls{"setLendsSubscriptions true", "announceHello"}));
    model.release();
    loop.drain();
    EXPECT_FALSE(flow->isBusy());
    // Had the second primary press been kept for later, the flow would have gone past monitoring
    // after release.
    EXPECT_EQ(flow->step(), SetupStep::monitoring) << "the monitoring step is not skipped";
}

TEST_F(SetupFlowTest, AnAdvanceAfterAnAwaitHappensOnlyOnTheStepItBeganOn) {
    made();
    walkTo(SetupStep::federation);
    model.holdsAwaits = true;
    // Spawned rather than run, so the test can move the flow while the lend call is held.
    auto task = loop.spawn(flow->chooseFederation(true));
    ASSERT_FALSE(task->done);
    flow->goBack(); // as the model could move the window meanwhile
    loop.drain();
    ASSERT_EQ(flow->step(), SetupStep::pair);
    model.release();
    loop.drain();
    EXPECT_TRUE(task->done);
    // The lend finishes, but its advance belongs to federation, the step it began on, so it does
    // not move the flow from pair.
    EXPECT_EQ(flow->step(), SetupStep::pair);
}

TEST_F(SetupFlowTest, FinishingTheLastStepStoresSetupBeforeTheWindowCloses) {
    made();
    walkTo(SetupStep::openAtLogin);
    model.calls.clear();
    // No drain: finishStep stores the flag and finishes within the call, flag first.
    flow->finishStep();
    EXPECT_EQ(model.calls, (Calls{"setHasFinishedSetup true", "finish"}));
}

TEST_F(SetupFlowTest, EachScreenOpensWithTheKeysOnItsDefaultButtonElseItsFirstControl) {
    made();
    // expectScreen drains, checks the control name and clears the spy, so each screen must raise
    // firstFocusChanged on its own.
    QSignalSpy told(flow.get(), &SetupFlow::firstFocusChanged);
    const auto expectScreen = [&](const char* what, const char* control) {
        loop.drain();
        EXPECT_EQ(flow->firstFocus(), control) << what;
        EXPECT_GE(told.count(), 1) << what << ": told";
        told.clear();
    };
    EXPECT_EQ(flow->firstFocus(), "addressField") << "the field, where Return opens the page";
    flow->pair()->setAddress("velto.example");
    flow->pair()->openPairingPage();
    expectScreen("waiting for the browser", "openAgain");
    model.propose(sampleLink({"7KQ2-MX9D"}));
    expectScreen("a link to confirm: Cancel, since Pair takes no key", "cancelPairing");
    model.propose(sampleLink({"AAAA-1111"}));
    // The control name is unchanged, yet the count must rise again, because the replacing link is
    // a new screen.
    expectScreen("another link in place of that one: the same control, told again", "cancelPairing");
    model.setPrompt(EnrollmentPrompt::enrolling(EnrollmentGate(sampleLink({"7KQ2-MX9D"})).proposal()));
    // An empty name means no control takes the keys.
    expectScreen("codes being spent: nothing to press", "");
    model.setPrompt(EnrollmentPrompt::failed("Velto did not accept that code."));
    expectScreen("a failure", "tryAgain");
    model.setPrompt(std::nullopt);
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    expectScreen("paired", "footerPrimary");
    for (auto step :
         {SetupStep::federation, SetupStep::monitoring, SetupStep::commandLineTool, SetupStep::openAtLogin}) {
        walkTo(step);
        expectScreen("a later step, its primary button again", "footerPrimary");
    }

    // While a choice awaits the model nothing can be pressed; then the step's button again.
    made();
    walkTo(SetupStep::federation);
    model.holdsAwaits = true;
    // With the lend held the flow is busy, and no control is named.
    flow->pressPrimary();
    loop.drain();
    EXPECT_EQ(flow->firstFocus(), "") << "busy";
    model.release();
    loop.drain();
    ASSERT_EQ(flow->step(), SetupStep::monitoring);
    EXPECT_EQ(flow->firstFocus(), "footerPrimary");
}

TEST_F(SetupFlowTest, ATaskThatFailsIsLoggedInOneLineAndSetupGoesOn) {
    auto log = CapturingLogSink::install();
    // The reconcile started by Continue on monitoring fails; unlike a failed choice, the flow
    // still moves on.
    model.reconcileFailure = "the add-on folder is not writable";
    made();
    walkTo(SetupStep::monitoring);
    flow->pressPrimary();
    loop.drain();
    // The line joins the operation's name and the error text with " ended with an error: ".
    EXPECT_EQ(log->messages("app"),
              Calls{"reconcile the agents ended with an error: the add-on folder is not writable"});
    EXPECT_EQ(flow->step(), SetupStep::commandLineTool);
}

// A choice whose task ends with an error is logged as every task's is, stays on its step and says why
// there; a cancellation (the application going) is neither logged nor shown.
TEST_F(SetupFlowTest, AChoiceThatFailsStaysOnItsStepAndSaysWhyThere) {
    struct Case {
        const char* what;
        SetupStep on;
        // Points at the FakeSetupModel member this case makes fail; it is set through
        // model.*c.failure, so both cases share one body.
        std::exception_ptr FakeSetupModel::*failure;
        const char* operation;
        std::function<QVariantMap()> notice;
    };
    const std::vector<Case> cases{
        {"lending", SetupStep::federation, &FakeSetupModel::helloFailure, "choose whether to lend",
         [this] { return flow->federation()->notice(); }},
        {"installing the command", SetupStep::commandLineTool, &FakeSetupModel::installFailure,
         "install the velto command", [this] { return flow->commandLineTool()->notice(); }},
    };
    for (const auto& c : cases) {
        // Each case runs once with a plain runtime_error and once with boost's operation_aborted,
        // which the flow treats as a cancellation.
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cancelled ? ", cancelled" : ", failed"));
            // A fresh capturing sink for each run, so only this run's lines are counted.
            auto log = CapturingLogSink::install();
            // The fixture's model lives through every run, so the failures set by the previous run
            // are cleared first.
            model.loginState = LoginItemState::off;
            model.helloFailure = nullptr;
            model.installFailure = nullptr;
            made();
            walkTo(c.on);
            model.*c.failure = cancelled
                                   ? std::make_exception_ptr(
                                         boost::system::system_error(boost::asio::error::operation_aborted))
                                   : std::make_exception_ptr(std::runtime_error("The sockets are gone."));
            flow->pressPrimary();
            loop.drain();
            // Failed or cancelled, the choice stays on its step and leaves the flow idle.
            EXPECT_EQ(flow->step(), c.on);
            EXPECT_FALSE(flow->isBusy());
            if (cancelled) {
                EXPECT_TRUE(log->messages("app").empty());
                EXPECT_TRUE(c.notice().isEmpty());
                continue;
            }
            EXPECT_EQ(log->messages("app"),
                      Calls{std::string(c.operation) + " ended with an error: The sockets are gone."});
            EXPECT_EQ(c.notice().value("text").toString(), QString("The sockets are gone."));

            // Trying again clears it, and moves on once it goes through (an install first says so,
            // and the next press goes on).
            model.*c.failure = nullptr;
            flow->pressPrimary();
            loop.drain();
            // A successful install shows a green notice and stays, so a second press moves on;
            // lending clears its notice and moves on in one press.
            if (c.on == SetupStep::commandLineTool) {
                EXPECT_EQ(c.notice().value("tint").toInt(), static_cast<int>(Tint::green));
                flow->pressPrimary();
                loop.drain();
            } else {
                EXPECT_TRUE(c.notice().isEmpty());
            }
            EXPECT_NE(flow->step(), c.on);
        }
    }
}

// "Continue" on the agents' step waits while their add-ons are added (the footer refused meanwhile)
// and stays on the step, where the failure shows, when one failed; "Skip" moves on at once.
TEST_F(SetupFlowTest, ContinueOnTheAgentsStepWaitsForTheAddOnsAndStaysWhenOneFailed) {
    // One installed agent, whose add-on pass outcome is set per run below.
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        // Clears the current outcomes, so the pass's result comes only from outcomesAfterPass: a
        // failure in the first run, an install in the second.
        model.setAgentOutcomes({});
        model.outcomesAfterPass = std::map<HarnessKind, AgentIntegrationOutcome>{
            {HarnessKind::claudeCode, fails ? AgentIntegrationOutcome::failed("claude exited with status 1.")
                                            : AgentIntegrationOutcome::installed()}};
        // holdsPasses keeps the add-on pass pending, so Continue leaves the flow busy until
        // release().
        model.holdsPasses = true;
        made();
        walkTo(SetupStep::monitoring);
        flow->pressPrimary();
        loop.drain();
        EXPECT_TRUE(flow->isBusy());
        EXPECT_FALSE(flow->footer().value("isEnabled").toBool());
        // Skip is refused while busy, not queued, so the step stays monitoring.
        flow->pressSecondary();
        loop.drain();
        EXPECT_EQ(flow->step(), SetupStep::monitoring) << "refused while the add-ons are added";
        model.release();
        loop.drain();
        EXPECT_FALSE(flow->isBusy());
        // After the pass, a failed add-on keeps the step where its failure shows; a successful one
        // moves on.
        EXPECT_EQ(flow->step(), fails ? SetupStep::monitoring : SetupStep::commandLineTool);
    }
    model.holdsPasses = true;
    made();
    walkTo(SetupStep::monitoring);
    // Continue was not pressed here, so Skip moves at once even though passes are held.
    flow->pressSecondary();
    loop.drain();
    EXPECT_EQ(flow->step(), SetupStep::commandLineTool) << "Skip waits for nothing";
    // Releases the held state so nothing stays pending when the fixture is torn down.
    model.release();
}

} // namespace
} // namespace velto::testing
