/*
 * Implements the fake setup model. Each override appends a text entry to `calls`, then changes the
 * public state through setters that emit the model's signals; some setters skip unchanged values
 * and others always signal. Awaited operations can be held in park(), which waits on a timer that
 * never fires by itself until release() cancels it. The hold flags are read at the moment each
 * operation parks, so release() also stops later operations from parking. flowDependencies()
 * creates on demand the task set that flows spawn into, and free helpers at the end build sample
 * enrollments, links and harness rows.
 */
#include "FakeSetupModel.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <stdexcept>

namespace velto::testing {

namespace {

// Joins names with commas and no spaces, so {"a","b"} gives "a,b"; no names give nothing.
std::string joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (auto name : names) {
        if (!text.empty())
            text += ",";
        text += name;
    }
    return text;
}

} // namespace

// The form keeps its preferences in setup.json inside this fake's temporary folder, so `folder`
// must be declared before `form` to be built first.
FakeSetupModel::FakeSetupModel(boost::asio::any_io_executor waits)
    : form(std::make_unique<EnrollmentForm>(
          std::make_shared<PreferencesDomain>(folder.path() / "setup.json"))),
      waits_(std::move(waits)) {}

FakeSetupModel::~FakeSetupModel() = default;

SetupFlow::Dependencies FakeSetupModel::flowDependencies(UrlOpening& opener,
                                                         boost::asio::any_io_executor main) {
    // The task set is made on the first call only and bound to that call's executor; later calls
    // reuse it even when given another executor.
    if (!tasks_)
        tasks_ = std::make_unique<OwnedTasks>(*this, main, appLog());
    // Each task a flow starts is spawned into this model's tasks under its operation name; the
    // lambda holds `this`, so the model must outlive the flow.
    SetupTaskStart start = [this](std::string operation, boost::asio::awaitable<void> task) {
        tasks_->spawn(operation, std::move(task));
    };
    return {*this, opener, std::move(main), start};
}

// Returns at once when not holding; otherwise it waits on a timer due at the last possible time
// point, so only the cancel in release() ends the wait.
boost::asio::awaitable<void> FakeSetupModel::park(bool holds) {
    if (!holds)
        co_return;
    auto timer =
        std::make_shared<boost::asio::steady_timer>(waits_, boost::asio::steady_timer::time_point::max());
    // Kept in `timers_` so release() can cancel it and parked() can count it; the coroutine's own
    // pointer keeps the timer alive while it waits.
    timers_.push_back(timer);
    boost::system::error_code ignored;
    // redirect_error stores the cancellation's error code instead of throwing it, so a released
    // operation resumes and carries on normally.
    co_await timer->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
}

void FakeSetupModel::release() {
    // The flags go off before cancelling, so any operation that parks after this returns straight
    // away.
    holdsAwaits = false;
    holdsPasses = false;
    // Moving the list out leaves parked() at zero at once, while the moved pointers keep each
    // timer alive until it has been cancelled.
    auto timers = std::move(timers_);
    timers_.clear();
    for (auto& timer : timers)
        timer->cancel();
}

void FakeSetupModel::propose(const EnrollmentLink& link) {
    // Records the server address and the number of codes, e.g. "propose <base URL> 2" for a link
    // of two codes.
    calls.push_back("propose " + std::string(link.server().baseURL().buffer()) + " " +
                    std::to_string(link.codes().size()));
    // While an enrollment is being spent the prompt is left as it is, here and in dismissPrompt().
    if (!spending)
        setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(link)));
}

void FakeSetupModel::dismissPrompt() {
    calls.push_back("dismissPrompt");
    if (!spending)
        setPrompt(std::nullopt);
}

// Goes on only while the prompt is confirming the very proposal passed in; any other prompt, none,
// or a different proposal returns with nothing changed.
boost::asio::awaitable<void> FakeSetupModel::confirmEnrollment(EnrollmentProposal shown) {
    calls.push_back("confirmEnrollment");
    // As the model: only the link shown, while it waits.
    if (!prompt || !prompt->as<EnrollmentPrompt::Confirming>())
        co_return;
    auto proposal = prompt->as<EnrollmentPrompt::Confirming>()->gate.proposal();
    if (proposal != shown)
        co_return;
    // The in-flight flag and the enrolling prompt are set before parking, so a test holding awaits
    // sees them.
    setSpending(true);
    setPrompt(EnrollmentPrompt::enrolling(proposal));
    co_await park(holdsAwaits);
    setSpending(false);
    // No joins set stands for a refusal: the prompt turns failed and the enrollments stay as they
    // were.
    if (joins.empty()) {
        setPrompt(EnrollmentPrompt::failed("Velto did not accept that code."));
        co_return;
    }
    EnrollmentResults results;
    // Every join is reported as joined with no second value, and the joins then become the whole
    // enrollment list.
    for (const auto& enrollment : joins)
        results.joined.push_back({enrollment, std::nullopt});
    setEnrollments(joins);
    setPrompt(EnrollmentPrompt::joined(results));
}

void FakeSetupModel::setLendsSubscriptions(bool lends) {
    calls.push_back(std::string("setLendsSubscriptions ") + (lends ? "true" : "false"));
}

boost::asio::awaitable<void> FakeSetupModel::announceHello() {
    // "announced" is recorded only after the park and only without a set failure, so a test can
    // tell a started hello from a finished one.
    calls.push_back("announceHello");
    co_await park(holdsAwaits);
    if (helloFailure)
        std::rethrow_exception(helloFailure);
    calls.push_back("announced");
}

boost::asio::awaitable<void> FakeSetupModel::agreeEverywhere(std::set<DeviceScope> scopes) {
    std::vector<std::string_view> names;
    // A std::set iterates in its own order, so the names come sorted by DeviceScope order, not in
    // the caller's order.
    for (auto scope : scopes)
        names.push_back(rawValue(scope));
    calls.push_back("agreeEverywhere " + joined(names));
    co_await park(holdsAwaits);
    calls.push_back("agreed");
}

boost::asio::awaitable<void> FakeSetupModel::takeBackEverywhere(std::set<DeviceScope> scopes) {
    std::vector<std::string_view> names;
    for (auto scope : scopes)
        names.push_back(rawValue(scope));
    // Only records; unlike agreeing, taking back never parks.
    calls.push_back("takeBackEverywhere " + joined(names));
    co_return;
}

void FakeSetupModel::setMonitoredAgents(std::set<HarnessKind> agents) {
    std::vector<std::string_view> names;
    for (auto kind : agents)
        names.push_back(rawValue(kind));
    calls.push_back("setMonitoredAgents " + joined(names));
}

boost::asio::awaitable<void> FakeSetupModel::reconcileAgents() {
    calls.push_back("reconcileAgents");
    // A set failure throws before the pass counts as running, so the reconciling signal never
    // fires for it.
    if (reconcileFailure)
        throw std::runtime_error(*reconcileFailure);
    // Counts overlapping passes; the signal fires only when the count goes from 0 to 1 and back
    // from 1 to 0, so two passes at once give one pair of signals.
    if (++reconciling == 1)
        Q_EMIT isReconcilingAgentsChanged();
    co_await park(holdsPasses);
    // Outcomes change after the park while the pass still counts as reconciling, and only if a
    // test has set them.
    if (outcomesAfterPass)
        setAgentOutcomes(*outcomesAfterPass);
    if (--reconciling == 0)
        Q_EMIT isReconcilingAgentsChanged();
}

boost::asio::awaitable<CommandLineToolInstall> FakeSetupModel::installCommandLineTool() {
    calls.push_back("installCommandLineTool");
    // The installing flag is up, with its signal, for the whole park and down again before a set
    // failure is rethrown, so a failed install never leaves it up.
    installing = true;
    Q_EMIT isInstallingCommandLineToolChanged();
    co_await park(holdsAwaits);
    installing = false;
    Q_EMIT isInstallingCommandLineToolChanged();
    if (installFailure)
        std::rethrow_exception(installFailure);
    // A refused outcome leaves its message as the refusal; any other outcome clears it.
    setCommandLineToolRefusal(installOutcome.kind == CommandLineToolInstall::Case::refused
                                  ? std::optional<std::string>(installOutcome.message)
                                  : std::nullopt);
    co_return installOutcome;
}

std::optional<LoginItemRefusal> FakeSetupModel::setOpensAtLogin(bool opensAtLogin) {
    calls.push_back(std::string("setOpensAtLogin ") + (opensAtLogin ? "true" : "false"));
    // Moves to the state set for after a change, if any, and answers the set refusal, which may be
    // none.
    if (loginStateAfterChange)
        loginState = *loginStateAfterChange;
    return loginRefusal;
}

void FakeSetupModel::setHasFinishedSetup(bool finished) {
    calls.push_back(std::string("setHasFinishedSetup ") + (finished ? "true" : "false"));
}

void FakeSetupModel::setPrompt(std::optional<EnrollmentPrompt> value) {
    // Unchanged values emit nothing; two empty optionals compare equal, so clearing an empty
    // prompt is silent.
    if (value == prompt)
        return;
    prompt = std::move(value);
    Q_EMIT enrollmentPromptChanged();
}

void FakeSetupModel::setEnrollments(std::vector<Enrollment> value) {
    // No comparison here: every call signals, even with the same list.
    enrollmentList = std::move(value);
    Q_EMIT organizationsChanged();
}

void FakeSetupModel::setHarnesses(std::vector<HarnessStatus> value, bool isDetecting) {
    harnessList = std::move(value);
    detecting = isDetecting;
    // Both signals fire on every call, whether or not anything changed.
    Q_EMIT harnessesChanged();
    Q_EMIT isDetectingHarnessesChanged();
}

void FakeSetupModel::setSpending(bool value) {
    if (value == spending)
        return;
    spending = value;
    Q_EMIT enrollmentInFlightChanged();
}

void FakeSetupModel::setCommandLineToolRefusal(std::optional<std::string> value) {
    if (value == toolRefusal)
        return;
    toolRefusal = std::move(value);
    Q_EMIT commandLineToolRefusalChanged();
}

void FakeSetupModel::setScopes(std::vector<std::optional<DeviceScopes>> value) {
    scopeList = std::move(value);
    Q_EMIT scopesChanged();
}

void FakeSetupModel::setAgentOutcomes(std::map<HarnessKind, AgentIntegrationOutcome> value) {
    if (value == outcomes)
        return;
    outcomes = std::move(value);
    Q_EMIT agentOutcomesChanged();
}

Enrollment sampleEnrollment(const std::string& deviceId, const std::string& organization,
                            const std::string& login, std::optional<std::string> name) {
    // All samples share one server; the organization id is "org-" plus the device id, so device
    // "d1" gives "org-d1".
    return Enrollment{VeltoServer::fromAddress("https://velto.example"),
                      deviceId,
                      {"org-" + deviceId, organization, std::nullopt},
                      {login, std::move(name), std::nullopt, std::nullopt}};
}

EnrollmentLink sampleLink(const std::vector<std::string>& codes) {
    std::vector<EnrollmentCode> parsed;
    // Each typed code is parsed on its own, and the link keeps them in the given order.
    for (const auto& code : codes)
        parsed.push_back(EnrollmentCode::fromTyped(code));
    return EnrollmentLink::fromCodes(VeltoServer::fromAddress("https://velto.example"), parsed);
}

HarnessStatus installedHarness(HarnessKind kind, LoginState login) {
    // The path is /usr/bin/ followed by the kind's executable name, and the version is always
    // "1.0".
    return HarnessStatus::installed(kind, "/usr/bin/" + std::string(executableName(kind)), "1.0", login);
}

std::vector<HarnessStatus> harnessOfEveryLook() {
    return {installedHarness(HarnessKind::claudeCode),
            installedHarness(HarnessKind::codex, LoginState::signedOut),
            HarnessStatus::notInstalled(HarnessKind::muse)};
}

} // namespace velto::testing
