#pragma once

#include "VeltoDesktop/Model/OwnedTasks.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/System/PreferencesDomain.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryFolder.hpp"

namespace velto::testing {

/// The application model as the setup window sees it, set by a test: its state in public fields (the
/// setters notify as the model would), every call recorded in order in `calls`, and the awaited
/// operations parked until `release()` while `holdsAwaits` is on.
class FakeSetupModel final : public SetupModel {
public:
    /// Parked operations wait on timers of `waits` (the test loop's device context).
    explicit FakeSetupModel(boost::asio::any_io_executor waits);
    ~FakeSetupModel() override;

    /// What a flow over this model needs, with the browser and the main thread's executor; its tasks
    /// run among this model's, as among the application model's.
    SetupFlow::Dependencies flowDependencies(UrlOpening& opener, boost::asio::any_io_executor main);

    std::vector<Enrollment> enrollments() const override { return enrollmentList; }
    EnrollmentForm& enrollmentForm() override { return *form; }
    const std::optional<EnrollmentPrompt>& enrollmentPrompt() const override { return prompt; }
    void propose(const EnrollmentLink& link) override;
    void dismissPrompt() override;
    boost::asio::awaitable<void> confirmEnrollment(EnrollmentProposal shown) override;
    const std::vector<HarnessStatus>& harnesses() const override { return harnessList; }
    bool isDetectingHarnesses() const override { return detecting; }
    void setLendsSubscriptions(bool lends) override;
    boost::asio::awaitable<void> announceHello() override;
    boost::asio::awaitable<void> agreeEverywhere(std::set<DeviceScope> scopes) override;
    boost::asio::awaitable<void> takeBackEverywhere(std::set<DeviceScope> scopes) override;
    std::vector<std::optional<DeviceScopes>> organizationScopes() const override { return scopeList; }
    void setMonitoredAgents(std::set<HarnessKind> agents) override;
    boost::asio::awaitable<void> reconcileAgents() override;
    bool isReconcilingAgents() const override { return reconciling > 0; }
    std::map<HarnessKind, AgentIntegrationOutcome> agentOutcomes() const override { return outcomes; }
    CommandLineToolState commandLineToolState() const override { return toolState; }
    std::optional<std::string> commandLineToolRefusal() const override { return toolRefusal; }
    bool isInstallingCommandLineTool() const override { return installing; }
    std::optional<std::string> manualInstallCommand() const override { return byHand; }
    void refreshCommandLineTool() override { calls.push_back("refreshCommandLineTool"); }
    boost::asio::awaitable<CommandLineToolInstall> installCommandLineTool() override;
    LoginItemState loginItemState() const override { return loginState; }
    void refreshLoginItem() override { calls.push_back("refreshLoginItem"); }
    std::optional<LoginItemRefusal> setOpensAtLogin(bool opensAtLogin) override;
    void openLoginItemSettings() override { calls.push_back("openLoginItemSettings"); }
    void setHasFinishedSetup(bool finished) override;
    bool hasTray() const override { return tray; }
    void setHasTray(bool value) {
        tray = value;
        Q_EMIT hasTrayChanged();
    }

    // Changes as the model makes them, each with its signal.
    void setPrompt(std::optional<EnrollmentPrompt> value);
    void setEnrollments(std::vector<Enrollment> value);
    void setHarnesses(std::vector<HarnessStatus> value, bool isDetecting = false);
    void setSpending(bool value);
    void setCommandLineToolRefusal(std::optional<std::string> value);
    void setScopes(std::vector<std::optional<DeviceScopes>> value);
    void setAgentOutcomes(std::map<HarnessKind, AgentIntegrationOutcome> value);

    /// Lets every parked operation go on, and no longer parks new ones.
    void release();
    /// How many operations are parked.
    std::size_t parked() const { return timers_.size(); }

    TemporaryFolder folder;
    std::unique_ptr<EnrollmentForm> form;
    std::vector<std::string> calls;

    std::optional<EnrollmentPrompt> prompt;
    bool spending = false;
    bool tray = true;
    std::vector<Enrollment> enrollmentList;
    std::vector<HarnessStatus> harnessList;
    bool detecting = false;
    LoginItemState loginState = LoginItemState::off;
    CommandLineToolState toolState = CommandLineToolState::notInstalled;
    std::optional<std::string> toolRefusal;
    bool installing = false;
    /// The command that installs it by hand.
    std::optional<std::string> byHand;

    bool holdsAwaits = false;
    /// What an install answers.
    CommandLineToolInstall installOutcome = CommandLineToolInstall::installed();
    /// What a login item change answers, and the state after it.
    std::optional<LoginItemRefusal> loginRefusal;
    std::optional<LoginItemState> loginStateAfterChange;
    /// What an agent pass fails with, when set.
    std::optional<std::string> reconcileFailure;
    /// What announcing the hello and an install end with instead, when set (a failure or a
    /// cancellation).
    std::exception_ptr helloFailure;
    std::exception_ptr installFailure;
    /// Each organization's scopes, in row order.
    std::vector<std::optional<DeviceScopes>> scopeList;
    std::map<HarnessKind, AgentIntegrationOutcome> outcomes;
    /// What an agent pass leaves in `outcomes`, when set; passes park (like the other awaits) while
    /// `holdsPasses` is on.
    std::optional<std::map<HarnessKind, AgentIntegrationOutcome>> outcomesAfterPass;
    bool holdsPasses = false;
    /// The passes under way.
    int reconciling = 0;
    /// The enrollments a confirmed link joins; empty leaves the prompt failed.
    std::vector<Enrollment> joins;

private:
    boost::asio::awaitable<void> park(bool holds);

    boost::asio::any_io_executor waits_;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> timers_;
    std::unique_ptr<OwnedTasks> tasks_;
};

/// A server, device id, organization and user as the server would describe them.
Enrollment sampleEnrollment(const std::string& deviceId, const std::string& organization,
                            const std::string& login = "ana", std::optional<std::string> name = std::nullopt);
/// A link of the given codes on https://velto.example.
EnrollmentLink sampleLink(const std::vector<std::string>& codes);
HarnessStatus installedHarness(HarnessKind kind, LoginState login = LoginState::signedIn);
/// One harness of each kind, each row in another look: signed in, signed out, not installed.
std::vector<HarnessStatus> harnessOfEveryLook();

} // namespace velto::testing
