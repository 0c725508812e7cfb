/*
 * Presents the monitoring step over SetupModel. The chosen agents live in monitoredAgents_:
 * offerInstalledAgents seeds them once from the installed harnesses, or harnessesDetected does
 * later if nothing had been detected yet; after that only the user's switches change them. add
 * stores the choice and starts a pass through start_, then keeps done_ until its pass has returned
 * and the model reports no pass running. concludeAdding then reports whether any chosen agent's
 * outcome failed. Whether done_ is set is what isAdding and the notice read.
 */
#include "VeltoDesktop/Setup/MonitoringPresenter.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Setup/AgentIntegrationRow.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/SetupNotice.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <QPointer>
#include <QVariantMap>
#include <exception>

namespace velto {

namespace {

// Repeated kinds collapse into one entry of the set.
std::set<HarnessKind> installedKinds(const std::vector<HarnessStatus>& harnesses) {
    std::set<HarnessKind> kinds;
    for (const auto& harness : harnesses) {
        if (harness.installedTool())
            kinds.insert(harness.kind);
    }
    return kinds;
}

} // namespace

MonitoringPresenter::MonitoringPresenter(SetupModel& model, SetupTaskStart start, QObject* parent)
    : QObject(parent), model_(model), start_(std::move(start)) {
    // The rows change with the harnesses, and an offer still waiting on detection may now be
    // filled.
    connect(&model_, &SetupModel::harnessesChanged, this, [this] {
        Q_EMIT agentRowsChanged();
        harnessesDetected();
    });
    connect(&model_, &SetupModel::isDetectingHarnessesChanged, this, &MonitoringPresenter::harnessesDetected);
    connect(&model_, &SetupModel::agentOutcomesChanged, this, &MonitoringPresenter::agentRowsChanged);
    connect(&model_, &SetupModel::isReconcilingAgentsChanged, this, [this] {
        // Concludes only when an add waits, its own pass has returned and the model has no pass
        // running; a pass ending at any other time does nothing here.
        if (done_ && hasPassReturned_ && !model_.isReconcilingAgents())
            concludeAdding();
    });
}

void MonitoringPresenter::setMonitors(HarnessKind kind, bool isOn) {
    // Any switch, even one that changes nothing, stops a later detection from overwriting the
    // choice.
    hasTouchedAgents_ = true;
    auto agents = monitoredAgents_;
    if (isOn)
        agents.insert(kind);
    else
        agents.erase(kind);
    setMonitoredAgents(std::move(agents));
}

void MonitoringPresenter::setAgent(const QString& kind, bool isOn) {
    if (auto parsed = harnessKindFromRawValue(kind.toStdString()))
        setMonitors(*parsed, isOn);
}

void MonitoringPresenter::setMonitoredAgents(std::set<HarnessKind> agents) {
    assignNotifying(*this, monitoredAgents_, std::move(agents), &MonitoringPresenter::agentRowsChanged);
}

void MonitoringPresenter::offerInstalledAgents() {
    if (hasOfferedAgents_)
        return;
    hasOfferedAgents_ = true;
    // Nothing detected yet: waits for harnessesDetected instead of choosing an empty set.
    if (model_.harnesses().empty()) {
        awaitsDetectedAgents_ = true;
        return;
    }
    setMonitoredAgents(installedKinds(model_.harnesses()));
}

void MonitoringPresenter::harnessesDetected() {
    // Fills the choice only once detection has stopped and found at least one harness.
    if (!awaitsDetectedAgents_ || model_.harnesses().empty() || model_.isDetectingHarnesses())
        return;
    awaitsDetectedAgents_ = false;
    if (!hasTouchedAgents_)
        setMonitoredAgents(installedKinds(model_.harnesses()));
}

void MonitoringPresenter::choose(bool on) {
    // Off stores an empty set in the model but keeps the presenter's own choice.
    model_.setMonitoredAgents(on ? monitoredAgents_ : std::set<HarnessKind>());
    start_("reconcile the agents", model_.reconcileAgents());
}

void MonitoringPresenter::add(std::function<void(bool failed)> done) {
    // A second add while one is waiting is dropped, and its done is never called.
    if (done_)
        return;
    done_ = std::move(done);
    // Reset so a model pass that ends before ours returns does not conclude the add.
    hasPassReturned_ = false;
    Q_EMIT isAddingChanged();
    model_.setMonitoredAgents(monitoredAgents_);
    start_("reconcile the agents",
           [](SetupModel& model, QPointer<MonitoringPresenter> self) -> boost::asio::awaitable<void> {
               // A failed pass is the model's to log; the outcomes tell what the step shows.
               std::exception_ptr failure;
               try {
                   auto passing = model.reconcileAgents();
                   co_await std::move(passing);
               } catch (...) {
                   failure = std::current_exception();
               }
               // Called on failure too, so done_ is still told; the failure is then rethrown for
               // start_'s handling.
               if (self)
                   self->passReturned();
               if (failure)
                   std::rethrow_exception(failure);
           }(model_, QPointer<MonitoringPresenter>(this)));
}

void MonitoringPresenter::passReturned() {
    hasPassReturned_ = true;
    // A pass that was already running took ours as one more: the step waits for it too.
    if (!model_.isReconcilingAgents())
        concludeAdding();
}

void MonitoringPresenter::concludeAdding() {
    if (!done_)
        return;
    const auto outcomes = model_.agentOutcomes();
    bool failed = false;
    for (auto kind : monitoredAgents_) {
        const auto outcome = outcomes.find(kind);
        // Only chosen kinds count, and a kind with no outcome is not a failure.
        failed = failed ||
                 (outcome != outcomes.end() && outcome->second.kind == AgentIntegrationOutcome::Case::failed);
    }
    // done_ is emptied before the callback runs, so isAdding is false inside it and the callback
    // may start another add.
    auto done = std::move(done_);
    done_ = nullptr;
    Q_EMIT isAddingChanged();
    done(failed);
}

QVariantMap MonitoringPresenter::notice() const {
    // The notice shows only while an add waits.
    if (!done_)
        return {};
    return SetupNotice::map(SetupNotice{UserTexts::addingAgents(), Tint::secondary});
}

QVariantList MonitoringPresenter::agentRows() const {
    QVariantList rows;
    // The rows are rebuilt from the model's harnesses and outcomes on every read.
    for (const auto& row :
         AgentIntegrationRow::rows(model_.harnesses(), monitoredAgents_, model_.agentOutcomes())) {
        const auto kind = rawValue(row.kind);
        rows.push_back(QVariantMap{
            {QStringLiteral("kind"), QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()))},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("caption"), row.caption},
            {QStringLiteral("isInstalled"), row.isInstalled},
            {QStringLiteral("isOn"), row.isOn},
            {QStringLiteral("disabledReason"), row.disabledReason},
            {QStringLiteral("failure"), row.failure}});
    }
    return rows;
}

} // namespace velto
