/*
 * Keeps the main thread's picture of the machine's harnesses, the job runner, the model catalog
 * and each harness's add-on outcome, reading them from objects that run on the device executor
 * through `runOn`. `refresh` reads the runner, then the inventory, publishing each field with
 * `assignNotifying`, starts a catalog refresh in the background and announces when the inventory
 * or runner changed. `setWorksWith` stores the user's choice and then calls `reconcileAgents`,
 * which sends passes through one shared `CoalescedPass`; each pass hops back to the main thread,
 * plans each installed harness on the blocking executor, reconciles on the device executor and
 * records the outcome. A call counter keeps `isReconcilingAgents` true until the last overlapping
 * call ends.
 */
#include "VeltoDesktop/Model/HarnessesModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Agents/AgentIntegrations.hpp"
#include "VeltoDevice/Runner/RunnerScriptCommand.hpp"
#include "VeltoDevice/Support/Blocking.hpp"
#include "VeltoDevice/Support/InstallLocation.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

#include <QPointer>
#include <exception>

namespace velto {

namespace {

// Values are copied out while still on the device executor, so the main thread never touches the
// inventory itself.
struct InventoryReading {
    HarnessInventory::Refresh refresh = HarnessInventory::Refresh::unchanged;
    std::vector<HarnessStatus> statuses;
    bool isDetecting = false;
};

// Statuses and the detecting flag are read after the refresh has finished, in the same coroutine
// on the device executor.
boost::asio::awaitable<InventoryReading> refreshInventory(std::shared_ptr<HarnessInventory> inventory) {
    InventoryReading reading;
    reading.refresh = co_await inventory->refresh();
    reading.statuses = inventory->statuses();
    reading.isDetecting = inventory->isDetecting();
    co_return reading;
}
struct RunnerReading {
    bool isAvailable = false;
    // Starts at 1, the same default as `runnerGeneration_`.
    int generation = 1;
};

boost::asio::awaitable<RunnerReading> readRunner(std::shared_ptr<JobRunnerControl> runner) {
    RunnerReading reading;
    reading.isAvailable = co_await runner->isAvailable();
    reading.generation = co_await runner->generation();
    co_return reading;
}

struct CatalogReading {
    ModelCatalogCache::Refresh refresh = ModelCatalogCache::Refresh::unchanged;
    std::optional<ModelCatalog> catalog;
};

boost::asio::awaitable<CatalogReading> refreshCatalog(std::shared_ptr<ModelCatalogCache> cache,
                                                      std::vector<HarnessReport> reports) {
    CatalogReading reading;
    reading.refresh = co_await cache->refresh(std::move(reports));
    // The catalog is read right after its refresh, before anything else can run on the cache.
    reading.catalog = cache->catalog();
    co_return reading;
}

} // namespace

HarnessesModel::HarnessesModel(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), tasks_(*this, dependencies_.main, appLog()) {}

std::vector<HarnessReport> HarnessesModel::reports() const {
    auto reports = HarnessStatus::reports(statuses_);
    // Without a catalog the reports go out without models attached.
    return catalog_ ? catalog_->attach(reports) : reports;
}

boost::asio::awaitable<void> HarnessesModel::refresh() {
    assertOnMainThread();
    // The flag is raised first and later set to whatever the inventory says, which may still be
    // true.
    assignNotifying(*this, isDetecting_, true, &HarnessesModel::isDetectingChanged);
    // Snapshots taken before the runner is read, to tell afterwards whether it changed.
    const bool couldRunJobs = canRunJobs_;
    const int earlierGeneration = runnerGeneration_;

    auto reading = readRunner(dependencies_.runner);
    auto runner = co_await runOn(dependencies_.device, std::move(reading));
    assignNotifying(*this, canRunJobs_, runner.isAvailable, &HarnessesModel::canRunJobsChanged);
    assignNotifying(*this, runnerGeneration_, runner.generation, &HarnessesModel::runnerGenerationChanged);

    auto refreshing = refreshInventory(dependencies_.inventory);
    auto inventory = co_await runOn(dependencies_.device, std::move(refreshing));
    assignNotifying(*this, statuses_, std::move(inventory.statuses), &HarnessesModel::statusesChanged);
    assignNotifying(*this, isDetecting_, inventory.isDetecting, &HarnessesModel::isDetectingChanged);

    // Started but not awaited: `refresh` can return before the catalog is refreshed, and a catalog
    // change announces on its own in `refreshModels`.
    refreshModelsInBackground();

    const bool runnerChanged = canRunJobs_ != couldRunJobs || runnerGeneration_ != earlierGeneration;
    // Announces when the inventory reports a change or the runner's availability or generation
    // differs from the snapshot; otherwise nothing is announced.
    if (inventory.refresh == HarnessInventory::Refresh::changed || runnerChanged)
        co_await dependencies_.announce();
}

void HarnessesModel::refreshModelsInBackground() {
    assertOnMainThread();
    auto reports = HarnessStatus::reports(statuses_);
    // The reports come from the statuses alone, without catalog models attached.
    tasks_.spawn("refresh the model catalog", refreshModels(std::move(reports)));
}

boost::asio::awaitable<void> HarnessesModel::refreshModels(std::vector<HarnessReport> reports) {
    assertOnMainThread();
    auto refreshing = refreshCatalog(dependencies_.catalog, std::move(reports));
    auto reading = co_await runOn(dependencies_.device, std::move(refreshing));
    // An unchanged catalog keeps `catalog_` and announces nothing.
    if (reading.refresh != ModelCatalogCache::Refresh::changed)
        co_return;
    // `catalog_` has no signal of its own; the announcement is the only notice of the new catalog.
    catalog_ = std::move(reading.catalog);
    co_await dependencies_.announce();
}

std::optional<std::filesystem::path> HarnessesModel::agentResources() const {
    // Without either path there is no add-on folder.
    if (!dependencies_.agentResources || !dependencies_.bundle)
        return std::nullopt;
    auto problem = InstallLocation::problem(*dependencies_.bundle);
    // No problem, or only `notWritable`, still yields the folder; any other install problem yields
    // none.
    if (problem && *problem != InstallLocationProblem::notWritable)
        return std::nullopt;
    return dependencies_.agentResources;
}

void HarnessesModel::setAgentOutcome(HarnessKind kind, std::optional<AgentIntegrationOutcome> outcome) {
    // The map is changed on a copy and assigned whole through `assignNotifying`.
    auto outcomes = agentOutcomes_;
    if (outcome)
        outcomes.insert_or_assign(kind, std::move(*outcome));
    else
        outcomes.erase(kind);
    assignNotifying(*this, agentOutcomes_, std::move(outcomes), &HarnessesModel::agentOutcomesChanged);
}

boost::asio::awaitable<void> HarnessesModel::setWorksWith(HarnessKind kind, bool worksWith) {
    assertOnMainThread();
    // The choice is stored before the pass, so `reconcile` reads the new value when it checks
    // `monitoredAgents`.
    auto chosen = dependencies_.preferences.monitoredAgents();
    if (worksWith)
        chosen.insert(kind);
    else
        chosen.erase(kind);
    dependencies_.preferences.setMonitoredAgents(std::move(chosen));
    co_await reconcileAgents();
}

boost::asio::awaitable<void> HarnessesModel::reconcileAgents() {
    assertOnMainThread();
    // The pass lives on the device io_context; each body it runs hops back here for the model.
    CoalescedPass::Body body = [main = dependencies_.main,
                                model = QPointer<HarnessesModel>(this)]() -> boost::asio::awaitable<void> {
        auto once = [](QPointer<HarnessesModel> owner) -> boost::asio::awaitable<void> {
            if (owner)
                co_await owner->reconcileAgentsOnce();
        }(model);
        co_await runOn(main, std::move(once));
    };
    auto passing = [](std::shared_ptr<CoalescedPass> passes,
                      CoalescedPass::Body pass) -> boost::asio::awaitable<void> {
        // The lambda takes the shared pass object by value, keeping it alive for as long as the
        // pass runs on the device executor.
        co_await passes->run(std::move(pass));
    }(agentPasses_, std::move(body));
    // The first call under way emits the change; later overlapping calls only raise the count.
    if (++reconcileCalls_ == 1)
        Q_EMIT isReconcilingAgentsChanged();
    // After the await the model may be gone; `self` is checked before the counter is touched.
    QPointer<HarnessesModel> self(this);
    std::exception_ptr failure;
    try {
        co_await runOn(dependencies_.device, std::move(passing));
    } catch (...) {
        failure = std::current_exception();
    }
    // The last call to end brings the count back to zero and emits the change.
    if (self && --self->reconcileCalls_ == 0)
        Q_EMIT self->isReconcilingAgentsChanged();
    // Rethrown only after the count is lowered, so a failed pass does not leave the flag stuck on.
    if (failure)
        std::rethrow_exception(failure);
}

boost::asio::awaitable<void> HarnessesModel::reconcileAgentsOnce() {
    assertOnMainThread();
    auto resources = agentResources();
    // Without an add-on folder, or without skill records or a home folder, the pass ends and every
    // outcome stays as it was.
    if (!resources)
        co_return;
    const auto& records = dependencies_.skillRecords;
    const auto& home = dependencies_.home;
    if (!records || !home)
        co_return;
    auto environment = dependencies_.processEnvironment;
    auto resolving = [](std::shared_ptr<LoginPathResolving> paths,
                        Environment env) -> boost::asio::awaitable<std::string> {
        // The login PATH is resolved on the device executor and then set into the process
        // environment for runner commands.
        co_return co_await paths->resolve(std::move(env));
    }(dependencies_.loginPaths, environment);
    auto path = co_await runOn(dependencies_.device, std::move(resolving));
    AgentDependencies surroundings{*resources,
                                   RunnerScriptCommand::withPath(std::move(environment), path),
                                   *home,
                                   records,
                                   dependencies_.blockingPool,
                                   dependencies_.processes};
    // Copied because `statuses_` can be replaced by a `refresh` while the awaits below are
    // suspended.
    const auto statuses = statuses_;
    // Harnesses are reconciled one after another, never at the same time.
    for (const auto& status : statuses)
        co_await reconcile(status, surroundings);
}

boost::asio::awaitable<void> HarnessesModel::reconcile(HarnessStatus status, AgentDependencies surroundings) {
    assertOnMainThread();
    const auto* installed = status.installedTool();
    // A harness with no installed tool loses any earlier outcome.
    if (!installed) {
        setAgentOutcome(status.kind, std::nullopt);
        co_return;
    }
    // The plan lists the shipped skills' folder and reads the skill records: not on the main thread.
    auto planning = [kind = status.kind, executable = installed->executable, surroundings] {
        return AgentIntegrations::plan(kind, executable, surroundings);
    };
    auto plan = co_await runBlocking(dependencies_.blocking, std::move(planning));
    // The choice is read after planning, so a change made while planning ran still counts.
    const bool isChosen = dependencies_.preferences.monitoredAgents().count(status.kind) > 0;
    auto reconciling = AgentIntegrations::reconcile(std::move(plan), isChosen);
    auto outcome = co_await runOn(dependencies_.device, std::move(reconciling));
    // The outcome is recorded whether it failed or not; only the log line differs.
    setAgentOutcome(status.kind, outcome);
    const std::string kind(rawValue(status.kind));
    if (outcome.kind == AgentIntegrationOutcome::Case::failed)
        appLog().error("could not bring " + kind + " to its setting: " + outcome.reason);
    else
        appLog().info(kind + " agent integration: " + std::string(caseName(outcome.kind)));
}

} // namespace velto
