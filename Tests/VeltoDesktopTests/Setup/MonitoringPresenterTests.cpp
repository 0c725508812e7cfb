// The monitoring step over a fake model: the installed agents offered once, the detection's result
// when none was known yet, and the choice stored before its agent pass starts.
#include "VeltoDesktop/Setup/MonitoringPresenter.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

// Fixture whose made() replaces the presenter with a fresh one over the same model and loop.
class MonitoringPresenterTest : public ::testing::Test {
protected:
    MonitoringPresenter& made() {
        // The launcher records each operation's name and spawns its task on the loop, so tests can
        // see which passes started and run them with drain.
        monitoring = std::make_unique<MonitoringPresenter>(model, [this](std::string operation, auto task) {
            started.push_back(operation);
            loop.spawn(std::move(task));
        });
        return *monitoring;
    }

    // Declared before the presenter, so the loop and model are destroyed after it, since members
    // are destroyed in reverse order.
    DesktopTestLoop loop;
    FakeSetupModel model{loop.deviceExecutor()};
    std::unique_ptr<MonitoringPresenter> monitoring;
    // Names handed to the launcher, in the order started.
    Calls started;
};

TEST_F(MonitoringPresenterTest, TheInstalledAgentsAreOfferedOnceAndTheUsersEditsStay) {
    // With this list, the offer expected below turns on claudeCode and codex.
    model.harnessList = harnessOfEveryLook();
    made();
    EXPECT_TRUE(monitoring->monitoredAgents().empty()) << "nothing before the offer";
    monitoring->offerInstalledAgents();
    EXPECT_EQ(monitoring->monitoredAgents(),
              (std::set<HarnessKind>{HarnessKind::claudeCode, HarnessKind::codex}));
    // The user's switch-off survives a second offer, since the agents are offered only once.
    monitoring->setMonitors(HarnessKind::codex, false);
    monitoring->offerInstalledAgents();
    EXPECT_EQ(monitoring->monitoredAgents(), std::set<HarnessKind>{HarnessKind::claudeCode})
        << "offered once";
}

TEST_F(MonitoringPresenterTest, AgentsOfferedBeforeAnyIsKnownFollowTheDetectionUnlessTouched) {
    // Runs once with the switches untouched and once with the user turning muse on before
    // detection ends.
    for (const bool touches : {false, true}) {
        // An empty list, so the first offer finds no agent.
        model.harnessList.clear();
        made().offerInstalledAgents();
        EXPECT_TRUE(monitoring->monitoredAgents().empty());
        if (touches)
            monitoring->setAgent("muse", true);
        // The second argument marks detection as still running; claudeCode must not be added yet.
        model.setHarnesses({installedHarness(HarnessKind::claudeCode)}, true);
        EXPECT_EQ(monitoring->monitoredAgents().count(HarnessKind::claudeCode), 0u) << "still detecting";
        // Detection done: the untouched set fills with claudeCode, while a touched set keeps only
        // what the user chose.
        model.setHarnesses({installedHarness(HarnessKind::claudeCode)}, false);
        EXPECT_EQ(monitoring->monitoredAgents(), touches ? std::set<HarnessKind>{HarnessKind::muse}
                                                         : std::set<HarnessKind>{HarnessKind::claudeCode})
            << (touches ? "the user's switch wins" : "the detection fills the set");
    }
}

TEST_F(MonitoringPresenterTest, AChoiceStoresTheAgentsAndStartsAPass) {
    model.harnessList = {installedHarness(HarnessKind::claudeCode), installedHarness(HarnessKind::codex)};
    for (const bool on : {true, false}) {
        // Offers claude-code and codex, so choose(true) stores both comma-joined and choose(false)
        // stores an empty list.
        made().offerInstalledAgents();
        model.calls.clear();
        started.clear();
        monitoring->choose(on);
        // Runs the spawned pass so reconcileAgents appears after the stored choice.
        loop.drain();
        EXPECT_EQ(model.calls, (Calls{on ? "setMonitoredAgents claude-code,codex" : "setMonitoredAgents ",
                                      "reconcileAgents"}));
        EXPECT_EQ(started, Calls{"reconcile the agents"});
    }
}

// Continuing adds the chosen agents' add-ons while the step waits, and then tells whether one failed;
// a pass already running takes the choice as one more, and the step waits for that one too.
TEST_F(MonitoringPresenterTest, AddingWaitsForThePassesAndTellsWhetherAChosenAgentFailed) {
    model.harnessList = {installedHarness(HarnessKind::claudeCode), installedHarness(HarnessKind::codex)};
    using Outcomes = std::map<HarnessKind, AgentIntegrationOutcome>;
    // Each case gives the outcomes the model reports after the pass and the result expected from
    // add.
    struct Case {
        const char* what;
        Outcomes after;
        std::optional<bool> failed;
    };
    // Codex is switched off below, so only claudeCode's outcome decides: installed gives false, a
    // failure gives true.
    const std::vector<Case> cases{
        {"added", {{HarnessKind::claudeCode, AgentIntegrationOutcome::installed()}}, false},
        {"the plugin failed",
         {{HarnessKind::claudeCode, AgentIntegrationOutcome::failed("claude exited with status 1.")},
          {HarnessKind::codex, AgentIntegrationOutcome::installed()}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.setAgentOutcomes({});
        model.outcomesAfterPass = c.after;
        // Passes wait until release(), so the state while adding can be checked.
        model.holdsPasses = true;
        made().offerInstalledAgents();
        monitoring->setMonitors(HarnessKind::codex, false);
        std::optional<bool> failed;
        monitoring->add([&](bool result) { failed = result; });
        loop.drain();
        // While the pass is held the step is adding, shows the adding notice and has reported
        // nothing.
        EXPECT_TRUE(monitoring->isAdding());
        EXPECT_EQ(monitoring->notice().value("text").toString(), UserTexts::addingAgents());
        EXPECT_FALSE(failed) << "not before the pass ends";
        model.release();
        loop.drain();
        EXPECT_EQ(failed, c.failed);
        EXPECT_FALSE(monitoring->isAdding());
        EXPECT_TRUE(monitoring->notice().isEmpty());
        const auto rows = monitoring->agentRows();
        // Claude Code is the first row; its failure text is empty unless its add-on failed, and
        // then joins a fixed sentence with the outcome's message.
        const auto claude = rows[0].toMap().value("failure").toString();
        EXPECT_EQ(claude.isEmpty(), !*c.failed) << claude.toStdString();
        if (*c.failed) {
            EXPECT_EQ(claude, "Velto could not be added to Claude Code. claude exited with status 1.");
        }
    }

    // A pass that was running already: the step waits until the one after it, with the choice, ends.
    model.setAgentOutcomes({});
    model.outcomesAfterPass.reset();
    made().offerInstalledAgents();
    // Marks a pass as already running when add is called.
    model.reconciling = 1;
    std::optional<bool> failed;
    monitoring->add([&](bool result) { failed = result; });
    loop.drain();
    EXPECT_FALSE(failed) << "the running pass has not ended";
    // The failure is set before the running pass is marked finished and the change is emitted by
    // hand; add then reports true.
    model.setAgentOutcomes({{HarnessKind::claudeCode, AgentIntegrationOutcome::failed("no network")}});
    model.reconciling = 0;
    Q_EMIT model.isReconcilingAgentsChanged();
    EXPECT_EQ(failed, std::optional<bool>(true));
}

TEST_F(MonitoringPresenterTest, ARowThatCannotBeChosenSaysWhy) {
    model.harnessList = {installedHarness(HarnessKind::claudeCode),
                         HarnessStatus::notInstalled(HarnessKind::codex)};
    // Three rows, one each for Claude Code, Codex and Muse, even though Muse is not in the harness
    // list.
    const auto rows = made().agentRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].toMap().value("disabledReason").toString().isEmpty());
    // An agent not installed gets a reason naming it; one that is installed gets none.
    EXPECT_EQ(rows[1].toMap().value("disabledReason").toString(),
              "Codex is not installed on this computer. Install it, then turn it on here.");
    EXPECT_EQ(rows[2].toMap().value("disabledReason").toString(),
              "Muse is not installed on this computer. Install it, then turn it on here.");
}

} // namespace
} // namespace velto::testing
