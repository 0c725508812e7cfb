/*
 * Adapts the application model to the setup window's interface. Each read and request goes to the
 * part of the model it concerns, and the constructor turns those parts' change signals into this
 * model's own signals. The model and placement are held by reference, so both must outlive this
 * object. The only state kept here is whether the agent has a tray: it is set from outside and
 * signalled only when it changes.
 */
#include "VeltoDesktop/App/AppSetupModel.hpp"

#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Model/AppModel.hpp"

namespace velto {

// `openSettings` may be empty; `openLoginItemSettings` checks for that before calling it.
AppSetupModel::AppSetupModel(AppModel& model, PromptPlacement& placement, std::function<void()> openSettings,
                             QObject* parent)
    : SetupModel(parent), model_(model), placement_(placement), openSettings_(std::move(openSettings)) {
    // Each connection takes `this` as its context, so it is dropped when this object goes. After
    // that, nothing reaches the destroyed setup model. A view can bind to these signals without
    // knowing the application model's parts.
    connect(&model_.organizations(), &OrganizationsModel::rowsChanged, this,
            &SetupModel::organizationsChanged);
    connect(&placement_, &PromptPlacement::changed, this, &SetupModel::enrollmentPromptChanged);
    connect(&model_.enrollment(), &EnrollmentModel::inFlightChanged, this,
            &SetupModel::enrollmentInFlightChanged);
    connect(&model_.harnesses(), &HarnessesModel::statusesChanged, this, &SetupModel::harnessesChanged);
    connect(&model_.harnesses(), &HarnessesModel::isDetectingChanged, this,
            &SetupModel::isDetectingHarnessesChanged);
    connect(&model_.scopes(), &ScopesModel::deviceScopesChanged, this, &SetupModel::scopesChanged);
    connect(&model_.harnesses(), &HarnessesModel::agentOutcomesChanged, this,
            &SetupModel::agentOutcomesChanged);
    connect(&model_.harnesses(), &HarnessesModel::isReconcilingAgentsChanged, this,
            &SetupModel::isReconcilingAgentsChanged);
    connect(&model_.commandLine(), &CommandLineModel::toolRefusalChanged, this,
            &SetupModel::commandLineToolRefusalChanged);
    connect(&model_.commandLine(), &CommandLineModel::isInstallingToolChanged, this,
            &SetupModel::isInstallingCommandLineToolChanged);
}

// Returns a copy built by the organizations model, so a caller can keep it while the rows change.
std::vector<Enrollment> AppSetupModel::enrollments() const {
    return model_.organizations().enrollments();
}

EnrollmentForm& AppSetupModel::enrollmentForm() {
    return model_.enrollment().form();
}

// Reads only the placement's slot for the setup window. The reference stays owned by the
// placement, and `enrollmentPromptChanged` tells when it may differ.
const std::optional<EnrollmentPrompt>& AppSetupModel::enrollmentPrompt() const {
    return placement_.prompt(PromptPlacement::Window::setup);
}

void AppSetupModel::propose(const EnrollmentLink& link) {
    model_.enrollment().propose(link);
}

// Closes the setup window's slot only. A prompt the placement keeps for another window is left to
// it.
void AppSetupModel::dismissPrompt() {
    placement_.closed(PromptPlacement::Window::setup);
}

// The model's own coroutines are handed on, so that nothing of this object is needed once they run.
boost::asio::awaitable<void> AppSetupModel::confirmEnrollment(EnrollmentProposal shown) {
    return model_.enrollment().confirm(std::move(shown));
}

const std::vector<HarnessStatus>& AppSetupModel::harnesses() const {
    return model_.harnesses().statuses();
}

bool AppSetupModel::isDetectingHarnesses() const {
    return model_.harnesses().isDetecting();
}

void AppSetupModel::setLendsSubscriptions(bool lends) {
    model_.preferences().setLendsSubscriptions(lends);
}

boost::asio::awaitable<void> AppSetupModel::announceHello() {
    return model_.announceHello();
}

boost::asio::awaitable<void> AppSetupModel::agreeEverywhere(std::set<DeviceScope> scopes) {
    return model_.scopes().agreeEverywhere(std::move(scopes));
}

boost::asio::awaitable<void> AppSetupModel::takeBackEverywhere(std::set<DeviceScope> scopes) {
    return model_.scopes().takeBackEverywhere(std::move(scopes));
}

// Builds one entry per organization row, in row order. A row the scopes model has nothing for
// gives an empty entry. For example, three rows with one unknown give three entries, the second
// empty if that row is second.
std::vector<std::optional<DeviceScopes>> AppSetupModel::organizationScopes() const {
    std::vector<std::optional<DeviceScopes>> scopes;
    for (const auto& organization : model_.organizations().rows())
        scopes.push_back(model_.scopes().scopes(organization));
    return scopes;
}

void AppSetupModel::setMonitoredAgents(std::set<HarnessKind> agents) {
    model_.preferences().setMonitoredAgents(std::move(agents));
}

boost::asio::awaitable<void> AppSetupModel::reconcileAgents() {
    return model_.harnesses().reconcileAgents();
}

bool AppSetupModel::isReconcilingAgents() const {
    return model_.harnesses().isReconcilingAgents();
}

std::map<HarnessKind, AgentIntegrationOutcome> AppSetupModel::agentOutcomes() const {
    return model_.harnesses().agentOutcomes();
}

CommandLineToolState AppSetupModel::commandLineToolState() const {
    return model_.commandLine().toolState();
}

std::optional<std::string> AppSetupModel::commandLineToolRefusal() const {
    return model_.commandLine().toolRefusal();
}

bool AppSetupModel::isInstallingCommandLineTool() const {
    return model_.commandLine().isInstallingTool();
}

std::optional<std::string> AppSetupModel::manualInstallCommand() const {
    return model_.commandLine().manualInstallCommand();
}

void AppSetupModel::refreshCommandLineTool() {
    model_.commandLine().refreshTool();
}

boost::asio::awaitable<CommandLineToolInstall> AppSetupModel::installCommandLineTool() {
    return model_.commandLine().installTool();
}

LoginItemState AppSetupModel::loginItemState() const {
    return model_.loginItem().state();
}

void AppSetupModel::refreshLoginItem() {
    model_.loginItem().refresh();
}

std::optional<LoginItemRefusal> AppSetupModel::setOpensAtLogin(bool opensAtLogin) {
    return model_.loginItem().setOpensAtLogin(opensAtLogin);
}

// An empty function makes this a no-op rather than a call through an empty `std::function`.
void AppSetupModel::openLoginItemSettings() {
    if (openSettings_)
        openSettings_();
}

// Emits only on a change. Reporting the same tray state again, such as `true` twice, signals once,
// so the setup view is not redrawn for nothing.
void AppSetupModel::setHasTray(bool hasTray) {
    if (hasTray == hasTray_)
        return;
    hasTray_ = hasTray;
    Q_EMIT hasTrayChanged();
}

// Stored in the preferences. Their `hasFinishedSetupChanged` is what the windows watch to tell the
// end of setup from a plain close.
void AppSetupModel::setHasFinishedSetup(bool finished) {
    model_.preferences().setHasFinishedSetup(finished);
}

} // namespace velto
