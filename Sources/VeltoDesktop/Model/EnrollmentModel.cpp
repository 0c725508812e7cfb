// Enrollment from links and codes.
#include "VeltoDesktop/Model/EnrollmentModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDevice/Enrollment/EnrollmentClient.hpp"
#include "VeltoDevice/Enrollment/EnrollmentError.hpp"
#include "VeltoDevice/Enrollment/EnrollmentRequest.hpp"
#include "VeltoDevice/Support/Blocking.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

#include <exception>

namespace velto {

EnrollmentModel::EnrollmentModel(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      form_(std::make_unique<EnrollmentForm>(dependencies_.preferences)) {}

void EnrollmentModel::setPrompt(std::optional<EnrollmentPrompt> prompt) {
    assignNotifying(*this, prompt_, std::move(prompt), &EnrollmentModel::promptChanged);
}

void EnrollmentModel::propose(boost::urls::url_view url) {
    assertOnMainThread();
    // While a proposal is being spent, a new link is dropped without any prompt.
    if (inFlight_.isSpending())
        return;
    std::optional<EnrollmentLink> link;
    try {
        // A URL that does not read as a link becomes a failed prompt carrying the exception's
        // description, and the window is brought forward.
        link = EnrollmentLink::fromURL(url);
    } catch (...) {
        setPrompt(EnrollmentPrompt::failed(describe(std::current_exception())));
        Q_EMIT promptPresented();
        return;
    }
    propose(*link);
}

void EnrollmentModel::propose(const EnrollmentLink& link) {
    assertOnMainThread();
    if (inFlight_.isSpending())
        return;
    // The form takes the link's values before the prompt asks the user to review them.
    form_->fill(link);
    setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(link)));
    Q_EMIT promptPresented();
}

boost::asio::awaitable<void> EnrollmentModel::confirm(EnrollmentProposal shown) {
    assertOnMainThread();
    if (!prompt_)
        co_return;
    const auto* confirming = prompt_->as<EnrollmentPrompt::Confirming>();
    // Only a confirming prompt whose gate is still at the reviewing step goes on; any other
    // prompt, or none, ends the task without changes.
    if (!confirming || confirming->gate.step() != EnrollmentGate::Step::reviewing)
        co_return;
    // The prompt may have changed between the press and this task's start.
    if (confirming->gate.proposal() != shown)
        co_return;
    // `confirm` is called on a copy; the gate held in `prompt_` is left as it is.
    auto gate = confirming->gate;
    auto decision = gate.confirm();
    // Any decision other than enroll ends here with no spending.
    if (decision.kind() != EnrollmentGate::Decision::Case::enroll)
        co_return;
    co_await spend(*decision.approved());
}

void EnrollmentModel::promptClosed() {
    assertOnMainThread();
    if (!inFlight_.isSpending())
        setPrompt(std::nullopt);
}

boost::asio::awaitable<void> EnrollmentModel::spend(ApprovedEnrollment approved) {
    assertOnMainThread();
    // `begin` refuses when a proposal is already being spent, and then nothing changes.
    if (!inFlight_.begin(approved))
        co_return;
    Q_EMIT inFlightChanged();
    setPrompt(EnrollmentPrompt::enrolling(approved.proposal));

    // The failure is kept rather than let through, so that `inFlight_` is finished and
    // `inFlightChanged` emitted before it is rethrown.
    std::exception_ptr stopped;
    std::optional<EnrollmentResults> results;
    try {
        auto spending = approved.spendEach([this](ApprovedCode code) { return join(std::move(code)); });
        results = co_await std::move(spending);
    } catch (...) {
        stopped = std::current_exception();
    }
    // `results` is empty only when spending threw; the prompt then stays at enrolling and no
    // window is brought forward.
    if (results) {
        // One joined organization is enough to clear the code, the form's error and the
        // organizations' problem; with none joined the prompt shows the refusal summary, or the
        // generic rejected-code text when there is no summary.
        if (!results->joined.empty()) {
            form_->setCode(std::string());
            form_->setError(std::nullopt);
            dependencies_.organizations.clearProblem();
            setPrompt(EnrollmentPrompt::joined(*results));
        } else {
            setPrompt(EnrollmentPrompt::failed(
                results->refusalSummary().value_or(EnrollmentError::codeRejected().description())));
        }
        Q_EMIT promptPresented();
    }
    inFlight_.finish();
    Q_EMIT inFlightChanged();
    if (stopped)
        std::rethrow_exception(stopped);
}

boost::asio::awaitable<JoinedOrganization> EnrollmentModel::join(ApprovedCode code) {
    assertOnMainThread();
    // Enrolls first, then hands the enrollment and its new key to the organizations to adopt;
    // `replaced` is what adoption reports back.
    auto [enrollment, key] = co_await enroll(std::move(code));
    auto adopting = dependencies_.organizations.adopt(enrollment, key);
    auto replaced = co_await std::move(adopting);
    co_return JoinedOrganization{enrollment, replaced};
}

boost::asio::awaitable<std::pair<Enrollment, std::shared_ptr<SoftwareDeviceKey>>>
EnrollmentModel::enroll(ApprovedCode code) {
    assertOnMainThread();
    auto& harnesses = dependencies_.harnesses;
    // Detection runs only when no statuses exist yet, so that the request carries harness reports.
    if (harnesses.statuses().empty())
        co_await harnesses.refresh();
    // Each enrollment gets a freshly made key from the key store.
    auto key = std::make_shared<SoftwareDeviceKey>(dependencies_.keyStore->makeKey());
    DeviceIdentity identity(code.server, key, dependencies_.makeTransport());
    // The machine name is read on the blocking executor, off the main thread.
    auto naming = runBlocking(dependencies_.blocking,
                              [names = dependencies_.machineNaming] { return names->machineName(); });
    auto name = co_await std::move(naming);
    auto reports = HarnessStatus::reports(harnesses.statuses());
    EnrollmentRequest request(code, std::move(name), dependencies_.appVersion, std::move(reports));
    EnrollmentClient client{code.server, identity.http};
    auto enrolling = client.enroll(std::move(request));
    // The request runs on the device executor; the key goes back with the enrollment so that
    // `join` can adopt both.
    auto enrollment = co_await runOn(dependencies_.device, std::move(enrolling));
    co_return std::make_pair(std::move(enrollment), std::move(key));
}

} // namespace velto
