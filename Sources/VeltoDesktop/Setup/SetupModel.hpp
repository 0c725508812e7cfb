#pragma once

#include "VeltoDesktop/Model/EnrollmentForm.hpp"
#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDevice/Agents/AgentIntegrationOutcome.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineToolInstall.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineToolState.hpp"
#include "VeltoDevice/Enrollment/Enrollment.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"
#include "VeltoDevice/Enrollment/HarnessKind.hpp"
#include "VeltoDevice/Harness/HarnessStatus.hpp"
#include "VeltoDevice/LoginItem/LoginItemRefusal.hpp"
#include "VeltoDevice/LoginItem/LoginItemState.hpp"
#include "VeltoDevice/Scopes/DeviceScope.hpp"
#include "VeltoDevice/Scopes/DeviceScopes.hpp"

#include <boost/asio/awaitable.hpp>

#include <QObject>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velto {

/// What the setup window reads of the application and asks of it, step by step: the one seam of its
/// presenters, which their tests substitute. Each signal follows a change of what its name says. Main
/// thread only.
class SetupModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SetupModel() override = default;

    /// One per organization row, in row order (the pair step, and the pictures of the later steps).
    virtual std::vector<Enrollment> enrollments() const = 0;

    // Pairing.
    /// The typed or pasted server address and code.
    virtual EnrollmentForm& enrollmentForm() = 0;
    virtual const std::optional<EnrollmentPrompt>& enrollmentPrompt() const = 0;
    virtual void propose(const EnrollmentLink& link) = 0;
    /// The prompt goes, unless a proposal is being spent.
    virtual void dismissPrompt() = 0;
    /// Spends the codes of the link confirmed, when it is still the one shown (`shown`).
    virtual boost::asio::awaitable<void> confirmEnrollment(EnrollmentProposal shown) = 0;

    // The work this machine takes, and the agents it works with.
    virtual const std::vector<HarnessStatus>& harnesses() const = 0;
    virtual bool isDetectingHarnesses() const = 0;
    virtual void setLendsSubscriptions(bool lends) = 0;
    /// Tells every organization the hello as it now stands.
    virtual boost::asio::awaitable<void> announceHello() = 0;
    /// Grants each scope in every organization, revoking nothing.
    virtual boost::asio::awaitable<void> agreeEverywhere(std::set<DeviceScope> scopes) = 0;
    /// Takes each scope back in every organization that holds it.
    virtual boost::asio::awaitable<void> takeBackEverywhere(std::set<DeviceScope> scopes) = 0;
    /// Each organization's scopes as its server last answered, in row order; nothing where unknown.
    virtual std::vector<std::optional<DeviceScopes>> organizationScopes() const = 0;
    virtual void setMonitoredAgents(std::set<HarnessKind> agents) = 0;
    /// One pass that brings every agent's add-on to the stored choice. While a pass runs, this asks
    /// for one more and returns: `isReconcilingAgents` stays true until that one ends.
    virtual boost::asio::awaitable<void> reconcileAgents() = 0;
    virtual bool isReconcilingAgents() const = 0;
    /// What the last pass came to for each installed harness.
    virtual std::map<HarnessKind, AgentIntegrationOutcome> agentOutcomes() const = 0;

    // The velto command.
    virtual CommandLineToolState commandLineToolState() const = 0;
    /// Why the last install was refused, until the next one.
    virtual std::optional<std::string> commandLineToolRefusal() const = 0;
    virtual bool isInstallingCommandLineTool() const = 0;
    /// The line a user can run in a terminal to install the command themselves; none where it could
    /// not be shown as it runs.
    virtual std::optional<std::string> manualInstallCommand() const = 0;
    virtual void refreshCommandLineTool() = 0;
    virtual boost::asio::awaitable<CommandLineToolInstall> installCommandLineTool() = 0;

    // Opening at login, and the end of setup.
    virtual LoginItemState loginItemState() const = 0;
    virtual void refreshLoginItem() = 0;
    virtual std::optional<LoginItemRefusal> setOpensAtLogin(bool opensAtLogin) = 0;
    /// Shows the desktop's list of what opens at login.
    virtual void openLoginItemSettings() = 0;
    /// Setup was walked to its end.
    virtual void setHasFinishedSetup(bool finished) = 0;
    /// Whether the agent sits in a tray now (else its menu is a window of its own): what the steps say of
    /// where Velto is follows it.
    virtual bool hasTray() const = 0;

Q_SIGNALS:
    void organizationsChanged();
    void enrollmentPromptChanged();
    void enrollmentInFlightChanged();
    void harnessesChanged();
    void isDetectingHarnessesChanged();
    void scopesChanged();
    void agentOutcomesChanged();
    void isReconcilingAgentsChanged();
    void commandLineToolRefusalChanged();
    void isInstallingCommandLineToolChanged();
    void hasTrayChanged();
};

} // namespace velto
