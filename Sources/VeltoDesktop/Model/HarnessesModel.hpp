#pragma once

#include "VeltoDesktop/Model/DevicePreferences.hpp"
#include "VeltoDesktop/Model/JobRunnerControl.hpp"
#include "VeltoDesktop/Model/OwnedTasks.hpp"
#include "VeltoDevice/Agents/AgentDependencies.hpp"
#include "VeltoDevice/Agents/AgentIntegrationOutcome.hpp"
#include "VeltoDevice/Agents/CoalescedPass.hpp"
#include "VeltoDevice/Harness/HarnessInventory.hpp"
#include "VeltoDevice/Harness/HarnessStatus.hpp"
#include "VeltoDevice/Harness/LoginPathResolving.hpp"
#include "VeltoDevice/Harness/ProcessRunning.hpp"
#include "VeltoDevice/Runner/ModelCatalog.hpp"
#include "VeltoDevice/Runner/ModelCatalogCache.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velto {

/// The coding harnesses of this machine as the hello reports them: what is installed and signed in,
/// whether the runner can run jobs, the catalog's models, and each harness's add-on brought to the
/// user's choice. Main thread; the inventory, the runner and the passes live on the device executor.
class HarnessesModel final : public QObject {
    Q_OBJECT

public:
    using Announce = std::function<boost::asio::awaitable<void>()>;

    struct Dependencies {
        boost::asio::any_io_executor main;
        boost::asio::any_io_executor device;
        /// Where an add-on is planned (it lists folders and reads the skill records).
        boost::asio::any_io_executor blocking;
        std::shared_ptr<JobRunnerControl> runner;
        std::shared_ptr<HarnessInventory> inventory;
        std::shared_ptr<ModelCatalogCache> catalog;
        DevicePreferences& preferences;
        /// Tells every organization the hello again, after a change it reports.
        Announce announce;
        /// The running bundle and its add-on folder.
        std::optional<std::filesystem::path> bundle;
        std::optional<std::filesystem::path> agentResources;
        /// What an add-on pass works with; without the records or a home folder no pass runs.
        std::shared_ptr<InstalledSkillRecords> skillRecords;
        std::optional<std::filesystem::path> home;
        Environment processEnvironment;
        std::shared_ptr<LoginPathResolving> loginPaths;
        std::shared_ptr<ProcessRunning> processes;
        boost::asio::thread_pool* blockingPool = nullptr;
    };

    explicit HarnessesModel(Dependencies dependencies);

    const std::vector<HarnessStatus>& statuses() const { return statuses_; }
    bool isDetecting() const { return isDetecting_; }
    bool canRunJobs() const { return canRunJobs_; }
    int runnerGeneration() const { return runnerGeneration_; }
    const std::map<HarnessKind, AgentIntegrationOutcome>& agentOutcomes() const { return agentOutcomes_; }
    /// One per installed harness, with the catalog's models.
    std::vector<HarnessReport> reports() const;

    /// Detects again and reads the runner; announces when either changed.
    boost::asio::awaitable<void> refresh();
    void refreshModelsInBackground();

    /// The bundle's add-on folder, unless this copy runs outside an app bundle, translocated or from a
    /// read-only volume.
    std::optional<std::filesystem::path> agentResources() const;
    boost::asio::awaitable<void> setWorksWith(HarnessKind kind, bool worksWith);
    /// One add-on pass through the coalescing pass: passes never overlap. While one runs, this asks for
    /// one more and returns at once.
    boost::asio::awaitable<void> reconcileAgents();
    /// Whether a pass runs, or one asked for meanwhile is still to run.
    bool isReconcilingAgents() const { return reconcileCalls_ > 0; }

Q_SIGNALS:
    void statusesChanged();
    void isDetectingChanged();
    void canRunJobsChanged();
    void runnerGenerationChanged();
    void agentOutcomesChanged();
    void isReconcilingAgentsChanged();

private:
    boost::asio::awaitable<void> refreshModels(std::vector<HarnessReport> reports);
    boost::asio::awaitable<void> reconcileAgentsOnce();
    boost::asio::awaitable<void> reconcile(HarnessStatus status, AgentDependencies surroundings);
    void setAgentOutcome(HarnessKind kind, std::optional<AgentIntegrationOutcome> outcome);

    Dependencies dependencies_;
    std::optional<ModelCatalog> catalog_;
    std::shared_ptr<CoalescedPass> agentPasses_ = std::make_shared<CoalescedPass>();
    std::vector<HarnessStatus> statuses_;
    bool isDetecting_ = false;
    bool canRunJobs_ = false;
    int runnerGeneration_ = 1;
    std::map<HarnessKind, AgentIntegrationOutcome> agentOutcomes_;
    /// The calls of `reconcileAgents` under way: the one that runs the passes ends after the last.
    int reconcileCalls_ = 0;
    OwnedTasks tasks_;
};

} // namespace velto
