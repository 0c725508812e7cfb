// The federation step over a fake model: lending stores the choice, announces and agrees in that
// order, and a scope switched on is announced for its consent to come into view.
#include "VeltoDesktop/Setup/FederationPresenter.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

// Fixture giving each test a loop and a fake setup model; each test builds its own
// FederationPresenter over that model.
class FederationPresenterTest : public ::testing::Test {
protected:
    DesktopTestLoop loop;
    // Members are initialized in declaration order, so the loop exists before the model takes its
    // device executor.
    FakeSetupModel model{loop.deviceExecutor()};
};

// Both cases switch sreQuestions on first: lending expects the stored choice, the hello
// announcement, and then agreeEverywhere with that scope, while not lending stops after
// "announced", so agreeing is only sent when lending.
TEST_F(FederationPresenterTest, LendingStoresAnnouncesAndAgreesToTheAgreedScopes) {
    struct Case {
        bool lends;
        Calls calls;
    };
    const std::vector<Case> cases{
        {true,
         {"setLendsSubscriptions true", "announceHello", "announced", "agreeEverywhere sre-questions",
          "agreed"}},
        {false, {"setLendsSubscriptions false", "announceHello", "announced"}},
    };
    for (const auto& c : cases) {
        // A fresh presenter for each case, so an agreement made in one case cannot carry into the
        // next.
        FederationPresenter federation(model);
        federation.setAgreement(DeviceScope::sreQuestions, true);
        // Cleared after setAgreement so that only the calls made by choose are compared.
        model.calls.clear();
        // The loop runs the task that choose returns to its end, so every call it makes is
        // recorded before the comparison.
        loop.run(federation.choose(c.lends));
        EXPECT_EQ(model.calls, c.calls);
    }
}

// Only the two first switch-ons emit scopeAgreed: the repeated switch-on, the unknown name and the
// switch-off emit nothing.
TEST_F(FederationPresenterTest, AScopeSwitchedOnIsAnnouncedFirstInAgreedOrder) {
    FederationPresenter federation(model);
    QSignalSpy agreed(&federation, &FederationPresenter::scopeAgreed);
    federation.setScope("sre-investigations", true);
    federation.setScope("sre-reach", true);
    // sre-reach is already on, so no second signal is expected; the count below stays 2.
    federation.setScope("sre-reach", true);
    // An unknown name is ignored: no signal and no entry in the agreed set.
    federation.setScope("no-such-scope", true);
    // Switching sre-reach off emits nothing but removes it, which leaves only sreInvestigations
    // agreed.
    federation.setScope("sre-reach", false);
    // ASSERT stops the test before the spy is indexed when fewer than two signals came.
    ASSERT_EQ(agreed.count(), 2);
    EXPECT_EQ(agreed[0][0].toString(), "sre-investigations");
    EXPECT_EQ(agreed[1][0].toString(), "sre-reach");
    EXPECT_EQ(federation.agreedScopes(), std::set<DeviceScope>{DeviceScope::sreInvestigations});
}

/// One organization's scopes, holding those given.
std::optional<DeviceScopes> holding(const std::string& deviceId, std::set<DeviceScope> held) {
    // Starts with the given device id and no scope entries.
    DeviceScopes scopes{deviceId, {}};
    // Each of the four scopes gets an entry, held only when it is in held; for example
    // holding("d1", {sreQuestions}) yields four entries with only sreQuestions held.
    for (auto scope : {DeviceScope::reviews, DeviceScope::sreQuestions, DeviceScope::sreInvestigations,
                       DeviceScope::sreReach})
        scopes.scopes.push_back({scope, held.count(scope) > 0, std::nullopt, std::nullopt, true});
    // Always holds a value; the case lists use std::nullopt for an organization whose scopes are
    // unknown.
    return scopes;
}

// The switches show what the organizations hold, as the panel does: on where every organization whose
// scopes are known holds the scope.
TEST_F(FederationPresenterTest, TheSwitchesShowTheScopesTheOrganizationsHold) {
    using Set = std::set<DeviceScope>;
    // Each case gives the organizations the model reports and the scopes the switches should show.
    struct Case {
        const char* what;
        std::vector<std::optional<DeviceScopes>> organizations;
        Set shown;
    };
    // The shown set is what every known organization holds: d1 with questions and investigations
    // and d2 with questions only gives {sreQuestions}. sreReach appears with the other SRE scopes
    // but shows nothing when held alone.
    const std::vector<Case> cases{
        {"none known", {std::nullopt}, {}},
        {"one, allowed from the panel",
         {holding("d1", {DeviceScope::sreQuestions})},
         {DeviceScope::sreQuestions}},
        {"both others and the one that widens them",
         {holding("d1", {DeviceScope::sreQuestions, DeviceScope::sreInvestigations, DeviceScope::sreReach})},
         {DeviceScope::sreQuestions, DeviceScope::sreInvestigations, DeviceScope::sreReach}},
        {"every organization holds it, or only some",
         {holding("d1", {DeviceScope::sreQuestions, DeviceScope::sreInvestigations}),
          holding("d2", {DeviceScope::sreQuestions})},
         {DeviceScope::sreQuestions}},
        {"one whose scopes are unknown counts for nothing",
         {holding("d1", {DeviceScope::sreInvestigations}), std::nullopt},
         {DeviceScope::sreInvestigations}},
        {"the one that widens others alone cannot stand", {holding("d1", {DeviceScope::sreReach})}, {}},
    };
    for (const auto& c : cases) {
        // Set before construction, so the presenter reads these scopes as it is made.
        model.scopeList = c.organizations;
        FederationPresenter federation(model);
        EXPECT_EQ(federation.agreedScopes(), c.shown) << c.what;
    }
}

// The switches track the organizations' scopes as they arrive, until the user turns a switch.
TEST_F(FederationPresenterTest, SwitchesFollowTheOrganizationsUntilTheUserTurnsThem) {
    FederationPresenter federation(model);
    EXPECT_TRUE(federation.agreedScopes().empty());
    // Scopes that reach the model after construction still fill the switches.
    model.setScopes({holding("d1", {DeviceScope::sreQuestions})});
    EXPECT_EQ(federation.agreedScopes(), std::set<DeviceScope>{DeviceScope::sreQuestions}) << "read later";
    // From here the user has turned switches, so the later update below no longer changes them.
    federation.setAgreement(DeviceScope::sreQuestions, false);
    federation.setAgreement(DeviceScope::sreInvestigations, true);
    model.setScopes({holding("d1", {DeviceScope::sreQuestions})});
    EXPECT_EQ(federation.agreedScopes(), std::set<DeviceScope>{DeviceScope::sreInvestigations})
        << "what the user turned stays";
}

// A switch on only because the organizations whose scopes are known hold it was never agreed to by
// the user: lending grants none of it to an organization whose scopes are not known yet.
TEST_F(FederationPresenterTest, LendingGrantsOnlyWhatTheUserTurnedOn) {
    // d1 holds sreQuestions and the second organization's scopes are unknown, so sreQuestions
    // shows on without the user turning it.
    model.scopeList = {holding("d1", {DeviceScope::sreQuestions}), std::nullopt};
    FederationPresenter federation(model);
    ASSERT_EQ(federation.agreedScopes(), std::set<DeviceScope>{DeviceScope::sreQuestions});
    federation.setAgreement(DeviceScope::sreInvestigations, true);
    model.calls.clear();
    // Only sre-investigations, which the user turned on, is agreed; the displayed sreQuestions is
    // not granted.
    loop.run(federation.choose(true));
    EXPECT_EQ(model.calls, (Calls{"setLendsSubscriptions true", "announceHello", "announced",
                                  "agreeEverywhere sre-investigations", "agreed"}));
}

// Lending grants what the user turned on and takes back only what the user turned off of what every
// organization held.
TEST_F(FederationPresenterTest, LendingTakesBackWhatTheUserTurnedOff) {
    // Both organizations hold sreQuestions and sreInvestigations, so both switches start on.
    model.scopeList = {holding("d1", {DeviceScope::sreQuestions, DeviceScope::sreInvestigations}),
                       holding("d2", {DeviceScope::sreQuestions, DeviceScope::sreInvestigations})};
    {
        FederationPresenter federation(model);
        // Turning investigations off: nothing is turned on, so agreeEverywhere gets an empty list,
        // and after "agreed" the scope is taken back.
        federation.setAgreement(DeviceScope::sreInvestigations, false);
        model.calls.clear();
        loop.run(federation.choose(true));
        EXPECT_EQ(model.calls,
                  (Calls{"setLendsSubscriptions true", "announceHello", "announced", "agreeEverywhere ",
                         "agreed", "takeBackEverywhere sre-investigations"}));
    }
    {
        FederationPresenter federation(model);
        model.calls.clear();
        loop.run(federation.choose(true));
        EXPECT_EQ(model.calls, (Calls{"setLendsSubscriptions true", "announceHello", "announced",
                                      "agreeEverywhere ", "agreed"}))
            << "nothing turned: nothing granted, nothing taken back";
    }
    {
        // A held scope turned off while choosing not to lend yields no scope call at all.
        FederationPresenter federation(model);
        federation.setAgreement(DeviceScope::sreQuestions, false);
        model.calls.clear();
        loop.run(federation.choose(false));
        EXPECT_EQ(model.calls, (Calls{"setLendsSubscriptions false", "announceHello", "announced"}))
            << "not lending touches no scope";
    }
}

} // namespace
} // namespace velto::testing
