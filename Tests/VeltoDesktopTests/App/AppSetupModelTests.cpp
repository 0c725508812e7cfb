// The setup window's model over the application's: each of its signals follows the change of the part
// it concerns, and what setup asks reaches that part.
#include "VeltoDesktop/App/AppSetupModel.hpp"
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDevice/CommandLineTool/SystemCommandLineLinks.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FixedSigningKey.hpp"
#include "ModelFixture.hpp"
#include "ShownProposal.hpp"

namespace velto {
namespace {

using testing::ModelFixture;
using testing::shownProposal;

// Builds the model over the test services, wraps it in a PromptPlacement and an AppSetupModel, and
// counts each setup signal by its short name in `emitted` and each request for the login item
// settings in `settingsShown`.
class AppSetupModelTest : public ModelFixture {
protected:
    void SetUp() override {
        // The enrollment request is answered with a joined reply for dev-b of org-b, so spending a
        // link's codes ends in a Joined prompt and a second organization.
        services->transport->route("POST", "/api/devices/enroll", {joined("dev-b", "org-b", "Bolt")});
        // One installed, signed-in codex harness is what a refresh detects.
        services->detected = {
            HarnessStatus::installed(HarnessKind::codex, "/bin/codex", "0.46", LoginState::signedIn)};
        // A copy without the command: its install is refused.
        services->commandLineTool = std::make_shared<CommandLineTool>(
            std::make_shared<SystemCommandLineLinks>(services->processRunner), std::nullopt,
            services->folder.path() / "bin" / "velto");
        // The model is built only after the services are set, since it is made from them;
        // placement and setup are then made over it.
        build();
        placement = std::make_unique<PromptPlacement>(model->enrollment(), model->organizations());
        // The callback takes the place of opening the login item settings, so that request is
        // counted.
        setup = std::make_unique<AppSetupModel>(*model, *placement, [this] { ++settingsShown; });
        // Every signal in signals() gets one slot; `name = name` copies the key so each slot
        // raises its own counter.
        for (const auto& [name, signal] : signals()) {
            QObject::connect(setup.get(), signal, [this, name = name] { ++emitted[name]; });
        }
    }
    // Setup and placement hold references into the model, so they go before the fixture tears the
    // model down.
    void TearDown() override {
        setup.reset();
        placement.reset();
        ModelFixture::TearDown();
    }

    // The same table serves to connect the slots and to check which signals fired, so a signal
    // missing here is neither counted nor checked.
    static std::map<std::string, void (SetupModel::*)()> signals() {
        return {{"organizations", &SetupModel::organizationsChanged},
                {"prompt", &SetupModel::enrollmentPromptChanged},
                {"inFlight", &SetupModel::enrollmentInFlightChanged},
                {"harnesses", &SetupModel::harnessesChanged},
                {"detecting", &SetupModel::isDetectingHarnessesChanged},
                {"refusal", &SetupModel::commandLineToolRefusalChanged},
                {"installing", &SetupModel::isInstallingCommandLineToolChanged},
                {"scopes", &SetupModel::scopesChanged},
                {"outcomes", &SetupModel::agentOutcomesChanged},
                {"reconciling", &SetupModel::isReconcilingAgentsChanged}};
    }

    // One typed code for the example server; every propose in these tests uses this same link.
    EnrollmentLink link() const {
        return EnrollmentLink::fromCodes(VeltoServer::fromAddress("https://velto.example"),
                                         {EnrollmentCode::fromTyped("AAAA-1111")});
    }

    std::unique_ptr<PromptPlacement> placement;
    std::unique_ptr<AppSetupModel> setup;
    std::map<std::string, int> emitted;
    int settingsShown = 0;
};

// The cases run in order on one model and build on each other: dev-a's scopes are read after the
// second case lists it, and the codes are spent only after the link is proposed.
TEST_F(AppSetupModelTest, EachSignalFollowsThePartItConcerns) {
    struct Case {
        std::string why;
        std::function<void()> change;
        std::vector<std::string> signals;
    };
    const std::vector<Case> cases{
        {"the harnesses are detected",
         [this] { loop.run(model->harnesses().refresh()); },
         {"harnesses", "detecting"}},
        {"an organization is listed",
         [this] {
             model->organizations().addAndConnect(enrollment("dev-a", "org-a", "Acme"),
                                                  std::make_shared<testing::FixedSigningKey>());
         },
         {"organizations"}},
        {"its scopes are read",
         [this] {
             services->transport->route("GET", "/api/devices/dev-a/scopes",
                                        testing::RoutedTransport::reply(200, scopesBody("dev-a", true)));
             loop.run(model->scopes().refreshScopes("dev-a"));
         },
         {"scopes"}},
        {"an agent pass runs", [this] { loop.run(setup->reconcileAgents()); }, {"reconciling"}},
        {"a link is proposed", [this] { setup->propose(link()); }, {"prompt"}},
        {"its codes are spent",
         // The link waits in the enrollment window, where it was placed.
         [this] { loop.run(setup->confirmEnrollment(shownProposal(model->enrollment().prompt()))); },
         {"organizations", "prompt", "inFlight"}},
        {"the command's install is refused",
         [this] { loop.run(setup->installCommandLineTool()); },
         {"refusal", "installing"}},
    };
    // Counts are cleared before each change, and drained after it, so they hold only what that
    // change emitted.
    for (const auto& c : cases) {
        emitted.clear();
        c.change();
        loop.drain();
        for (const auto& [name, signal] : signals()) {
            // A listed signal must fire at least once, and an unlisted one must not fire at all.
            const bool expected = std::find(c.signals.begin(), c.signals.end(), name) != c.signals.end();
            EXPECT_EQ(emitted[name] > 0, expected) << c.why << ": " << name;
        }
    }
    // dev-a was added directly and dev-b joined through the link.
    EXPECT_EQ(setup->enrollments().size(), 2u);
    ASSERT_TRUE(model->enrollment().prompt());
    EXPECT_TRUE(model->enrollment().prompt()->as<EnrollmentPrompt::Joined>());
    // The model holds the prompt, but setup shows none, because it was placed in the enrollment
    // window.
    EXPECT_FALSE(setup->enrollmentPrompt())
        << "proposed with an organization listed: the enrollment window's";
    EXPECT_EQ(setup->harnesses(), model->harnesses().statuses());
    EXPECT_FALSE(setup->isDetectingHarnesses());
    EXPECT_EQ(setup->commandLineToolRefusal(), model->commandLine().toolRefusal());
    EXPECT_TRUE(setup->commandLineToolRefusal());
    EXPECT_FALSE(setup->isReconcilingAgents());
    EXPECT_EQ(setup->agentOutcomes(), model->harnesses().agentOutcomes());
    // One per organization in row order, nothing where unknown.
    const auto scopes = setup->organizationScopes();
    // Only dev-a's scopes were fetched, so the second row, dev-b's, stays empty.
    ASSERT_EQ(scopes.size(), 2u);
    ASSERT_TRUE(scopes[0]);
    EXPECT_TRUE(scopes[0]->holds(DeviceScope::sreQuestions));
    EXPECT_FALSE(scopes[1]);
}

TEST_F(AppSetupModelTest, WhatSetupAsksReachesThePartItConcerns) {
    // Each setter is checked against the preference it writes to.
    setup->setLendsSubscriptions(true);
    EXPECT_TRUE(model->preferences().lendsSubscriptions());
    setup->setMonitoredAgents({HarnessKind::codex});
    EXPECT_EQ(model->preferences().monitoredAgents(), std::set<HarnessKind>{HarnessKind::codex});
    setup->setHasFinishedSetup(true);
    EXPECT_TRUE(model->preferences().hasFinishedSetup());

    setup->propose(link());
    EXPECT_TRUE(model->enrollment().prompt());
    EXPECT_EQ(&setup->enrollmentForm(), &model->enrollment().form());
    EXPECT_EQ(setup->enrollmentForm().serverAddress(), "https://velto.example");
    setup->dismissPrompt();
    EXPECT_FALSE(model->enrollment().prompt());

    // Setup reports its login item state again only after refreshLoginItem, although the model's
    // item is already on after setOpensAtLogin returns false.
    EXPECT_EQ(setup->loginItemState(), LoginItemState::off);
    EXPECT_FALSE(setup->setOpensAtLogin(true));
    EXPECT_EQ(model->loginItem().state(), LoginItemState::on);
    setup->refreshLoginItem();
    EXPECT_EQ(setup->loginItemState(), LoginItemState::on);
    setup->refreshCommandLineTool();
    EXPECT_EQ(setup->commandLineToolState(), model->commandLine().toolState());
    setup->openLoginItemSettings();
    EXPECT_EQ(settingsShown, 1);
}

// With no organization listed the first proposal is placed in setup; once dev-b has joined, a
// second proposal goes to the enrollment window, and only that window's closing drops it.
TEST_F(AppSetupModelTest, SetupShowsAndDropsOnlyThePromptPlacedInIt) {
    setup->propose(link());
    ASSERT_TRUE(setup->enrollmentPrompt()) << "no organization: the link is confirmed in setup";
    loop.run(setup->confirmEnrollment(shownProposal(setup->enrollmentPrompt())));
    ASSERT_TRUE(setup->enrollmentPrompt()) << "the outcome stays where its proposal was";
    EXPECT_TRUE(setup->enrollmentPrompt()->as<EnrollmentPrompt::Joined>());

    emitted.clear();
    setup->propose(link());
    // The prompt signal still fires once, although setup's own prompt goes away rather than
    // changes.
    EXPECT_EQ(emitted["prompt"], 1);
    EXPECT_FALSE(setup->enrollmentPrompt()) << "an organization is listed: the enrollment window asks";
    setup->dismissPrompt();
    EXPECT_TRUE(model->enrollment().prompt()) << "closing setup leaves the enrollment window's prompt";
    placement->closed(PromptPlacement::Window::enrollment);
    EXPECT_FALSE(model->enrollment().prompt());
}

} // namespace
} // namespace velto
