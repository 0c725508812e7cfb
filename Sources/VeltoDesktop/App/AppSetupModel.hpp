#pragma once

#include "VeltoDesktop/Setup/SetupModel.hpp"

#include <functional>

namespace velto {

class AppModel;
class PromptPlacement;

/// The setup window's model over the application's: what each step reads and asks goes to the part of
/// the model it concerns, whose changes come back as this model's signals. The enrollment prompt is
/// the one `placement` shows in the setup window. The desktop's list of what opens at login is shown
/// through `openSettings`. Main thread only.
class AppSetupModel final : public SetupModel {
    Q_OBJECT

public:
    AppSetupModel(AppModel& model, PromptPlacement& placement, std::function<void()> openSettings,
                  QObject* parent = nullptr);

    std::vector<Enrollment> enrollments() const override;

    EnrollmentForm& enrollmentForm() override;
    const std::optional<EnrollmentPrompt>& enrollmentPrompt() const override;
    void propose(const EnrollmentLink& link) override;
    void dismissPrompt() override;
    boost::asio::awaitable<void> confirmEnrollment(EnrollmentProposal shown) override;

    const std::vector<HarnessStatus>& harnesses() const override;
    bool isDetectingHarnesses() const override;
    void setLendsSubscriptions(bool lends) override;
    boost::asio::awaitable<void> announceHello() override;
    boost::asio::awaitable<void> agreeEverywhere(std::set<DeviceScope> scopes) override;
    boost::asio::awaitable<void> takeBackEverywhere(std::set<DeviceScope> scopes) override;
    std::vector<std::optional<DeviceScopes>> organizationScopes() const override;
    void setMonitoredAgents(std::set<HarnessKind> agents) override;
    boost::asio::awaitable<void> reconcileAgents() override;
    bool isReconcilingAgents() const override;
    std::map<HarnessKind, AgentIntegrationOutcome> agentOutcomes() const override;

    CommandLineToolState commandLineToolState() const override;
    std::optional<std::string> commandLineToolRefusal() const override;
    bool isInstallingCommandLineTool() const override;
    std::optional<std::string> manualInstallCommand() const override;
    void refreshCommandLineTool() override;
    boost::asio::awaitable<CommandLineToolInstall> installCommandLineTool() override;

    LoginItemState loginItemState() const override;
    void refreshLoginItem() override;
    std::optional<LoginItemRefusal> setOpensAtLogin(bool opensAtLogin) override;
    void openLoginItemSettings() override;
    void setHasFinishedSetup(bool finished) override;
    bool hasTray() const override { return hasTray_; }
    /// What the windows found: the agent went into a tray, or out of it.
    void setHasTray(bool hasTray);

private:
    AppModel& model_;
    PromptPlacement& placement_;
    std::function<void()> openSettings_;
    bool hasTray_ = false;
};

} // namespace velto
