/*
 * Keeps every job's state in one shared Core, so that spawned relays, forced kills and path
 * queries keep it alive after the DeviceJobRunner is gone. A job first takes a place through
 * reserve, which adds its id to the reserved set. start then runs launch: it finds node, writes
 * the job file on the blocking pool, starts a GuardedRunner and records a RunningJob. Each of
 * these steps can suspend, so launch checks again after each one. A detached runJob relays the
 * frames and calls settle, which removes the job, deletes its file and announces idle or room.
 * cancel and stopAll end jobs through the guard with SIGTERM, then SIGKILL.
 */
#include "VeltoDevice/Runner/DeviceJobRunner.hpp"

#include "VeltoDevice/Harness/LoginShellPath.hpp"
#include "VeltoDevice/Protocol/RunnerFrames.hpp"
#include "VeltoDevice/Runner/GuardedRunner.hpp"
#include "VeltoDevice/Runner/JobFile.hpp"
#include "VeltoDevice/Runner/JobInput.hpp"
#include "VeltoDevice/Runner/JobRelay.hpp"
#include "VeltoDevice/Runner/OwnedJobFile.hpp"
#include "VeltoDevice/Runner/RunnerError.hpp"
#include "VeltoDevice/Runner/RunnerGenerationCommand.hpp"
#include "VeltoDevice/Runner/RunnerLog.hpp"
#include "VeltoDevice/Runner/RunnerScriptCommand.hpp"
#include "VeltoDevice/Support/Blocking.hpp"
#include "VeltoDevice/Support/CancellableTask.hpp"
#include "VeltoDevice/Support/Latch.hpp"
#include "VeltoDevice/Support/LoggedCompletion.hpp"
#include "VeltoDevice/Support/PrivateTemporaryFolder.hpp"
#include "VeltoDevice/Support/SharedTask.hpp"
#include "VeltoDevice/Support/WithTimeout.hpp"

#include <boost/asio/co_spawn.hpp>

#include <exception>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace velto {

namespace {

/// One job whose runner has started and whose relay has not yet ended.
struct RunningJob {
    // Shared with runJob and the forced kill; settle compares this pointer to tell whether the
    // entry still belongs to the relay that is ending.
    std::shared_ptr<GuardedRunner> runner;
    // The runner's standard input, which deliver writes to; settle closes it before dropping the
    // entry.
    std::shared_ptr<JobInput> input;
    // The job file's path, released from its OwnedJobFile so that settle, or the last stage of
    // stopAll, removes it.
    std::filesystem::path file;
    /// The SIGKILL that follows a cancellation, armed by the first one.
    std::shared_ptr<CancellableTask> forcedKill;
};

// Holds the runner and the clock for the whole sleep; settle cancels this task through forcedKill
// when the job ends first.
boost::asio::awaitable<void> killWhenStillThere(std::string jobId, std::shared_ptr<GuardedRunner> runner,
                                                std::shared_ptr<Clock> clock) {
    // killAfter is 10 seconds, so a job that ignores SIGTERM gets SIGKILL 10 seconds after its
    // first cancel.
    co_await clock->sleep(DeviceJobRunner::killAfter);
    // A guard that has ended has nothing left to kill.
    if (runner->kill())
        runnerLog().info("job " + jobId + " did not end when cancelled; killed it");
}

/// What ends a wait for the jobs to settle when its time runs out.
struct SettlingTimedOut {};

} // namespace

// Every static coroutine takes the Core by shared_ptr and not through the DeviceJobRunner, so work
// it spawned can run past the destructor.
struct DeviceJobRunner::Core {
    Core(boost::asio::any_io_executor onExecutor, std::optional<std::filesystem::path> script,
         std::optional<std::filesystem::path> guard, Environment baseEnvironment, std::size_t places,
         std::shared_ptr<LoginPathResolving> resolver, std::shared_ptr<ProcessRunning> commands,
         std::shared_ptr<Clock> withClock, boost::asio::any_io_executor blockingPool)
        : executor(std::move(onExecutor)), blocking(std::move(blockingPool)), runnerScript(std::move(script)),
          jobGuard(std::move(guard)), environment(std::move(baseEnvironment)), capacity(places),
          pathResolver(std::move(resolver)), processRunner(std::move(commands)), clock(std::move(withClock)),
          pathQuery(executor) {}

    // Where runJob, JobInput, the forced kills and the settle latches run.
    boost::asio::any_io_executor executor;
    /// Where a start writes the job file and starts the runner; `executor` when empty.
    boost::asio::any_io_executor blocking;
    NewestStream<Event> idleEvents{1};
    NewestStream<Event> roomEvents{1};
    std::optional<std::filesystem::path> runnerScript;
    std::optional<std::filesystem::path> jobGuard;
    Environment environment;
    // Shared by running and reserved jobs; with a capacity of 0, hasRoom is always false and every
    // reserve answers busy.
    std::size_t capacity;
    std::shared_ptr<LoginPathResolving> pathResolver;
    std::shared_ptr<ProcessRunning> processRunner;
    std::shared_ptr<Clock> clock;
    // Set by the shared query; it stays empty when resolution gives nothing, and the next caller
    // then queries again.
    std::optional<std::string> loginPath;
    /// The one query of the login PATH, which concurrent first callers share.
    SharedTask pathQuery;
    // The first generation the script answered; once set, it is never asked again.
    std::optional<int> knownGeneration;
    std::map<std::string, RunningJob> jobs;
    // Ids between reserve and start or release; a started id is in both sets only between the
    // insert in launch and the erase in start, with no suspension between.
    std::set<std::string> reservedJobIds;
    bool holdsNewJobs = false;
    /// Set once the application quits: nothing is reserved or started any more.
    bool isStopping = false;
    /// Opened when the last running job has settled, while `stopAll` waits for that.
    std::shared_ptr<Latch> allSettled;

    bool isIdle() const { return jobs.empty() && reservedJobIds.empty(); }
    // Running and reserved jobs count alike: with capacity 2, one running and one reserved give 1
    // + 1 < 2, which is false, so the next offer is busy.
    bool hasRoom() const { return jobs.size() + reservedJobIds.size() < capacity; }

    void announceIdle() {
        if (isIdle())
            idleEvents.push({});
    }
    // Holding suppresses the event, and holdNewJobs(false) pushes nothing itself, so room is only
    // announced at the next release, failed start or job end.
    void announceRoom() {
        if (!holdsNewJobs && hasRoom())
            roomEvents.push({});
    }

    bool scriptIsPresent() const { return runnerScript && RunnerScriptCommand::isPresent(*runnerScript); }
    /// No job runs without its guard: one that outlived the agent would run on unwatched.
    bool guardIsPresent() const { return jobGuard && RunnerScriptCommand::isPresent(*jobGuard); }
    // Only file checks, with no suspension; isAvailable does them before the slower PATH query.
    bool canRun() const { return scriptIsPresent() && guardIsPresent(); }

    /// The login PATH in place of any PATH of the application's environment.
    Environment runnerEnvironment() const {
        // Before the login PATH is known, the runner gets the application's environment unchanged.
        return loginPath ? RunnerScriptCommand::withPath(environment, *loginPath) : environment;
    }

    static boost::asio::awaitable<std::optional<std::filesystem::path>>
    nodeExecutable(std::shared_ptr<Core> self);
    static boost::asio::awaitable<bool> isAvailable(std::shared_ptr<Core> self);
    static boost::asio::awaitable<int> generation(std::shared_ptr<Core> self);
    static boost::asio::awaitable<std::optional<JobDeclineReason>> reserve(std::shared_ptr<Core> self,
                                                                           std::string jobId);
    static boost::asio::awaitable<void> start(std::shared_ptr<Core> self, std::string jobId, Bytes document,
                                              Send send);
    static boost::asio::awaitable<void> launch(std::shared_ptr<Core> self, const std::string& jobId,
                                               Bytes document, Send& send);
    /// A start that waited on the pool meets a quit, or a job of its id that started meanwhile.
    bool refusesStart(const std::string& jobId) const { return isStopping || jobs.contains(jobId); }
    static boost::asio::awaitable<void> runJob(std::shared_ptr<Core> self, std::string jobId,
                                               std::shared_ptr<GuardedRunner> runner, Send send);
    void settle(const std::string& jobId, const std::shared_ptr<GuardedRunner>& runner);
    void cancel(const std::string& jobId);
    static boost::asio::awaitable<void> stopAll(std::shared_ptr<Core> self, Clock::Duration grace);
    /// True when every job settled within `duration`.
    static boost::asio::awaitable<bool> waitForSettled(std::shared_ptr<Core> self, Clock::Duration duration);
};

// The first caller runs the login-shell query through pathQuery, and callers that arrive while it
// runs join it, so the shell is asked once. When it yields nothing, the result is nullopt and the
// next call asks again.
boost::asio::awaitable<std::optional<std::filesystem::path>>
DeviceJobRunner::Core::nodeExecutable(std::shared_ptr<Core> self) {
    if (!self->loginPath) {
        if (self->pathQuery.isRunning()) {
            co_await self->pathQuery.join();
        } else {
            // Captures self, so the Core lives as long as the query does.
            SharedTask::Operation query = [self]() -> boost::asio::awaitable<void> {
                auto resolving = self->pathResolver->resolve(self->environment);
                self->loginPath = co_await std::move(resolving);
            };
            co_await self->pathQuery.run(std::move(query));
        }
    }
    if (!self->loginPath)
        co_return std::nullopt;
    co_return LoginShellPath::locate("node", *self->loginPath);
}

boost::asio::awaitable<bool> DeviceJobRunner::Core::isAvailable(std::shared_ptr<Core> self) {
    if (!self->canRun())
        co_return false;
    auto finding = nodeExecutable(self);
    auto node = co_await std::move(finding);
    co_return node.has_value();
}

// Answers 1 when there is no script, no node or no answer from the script; only a real answer is
// cached.
boost::asio::awaitable<int> DeviceJobRunner::Core::generation(std::shared_ptr<Core> self) {
    if (self->knownGeneration)
        co_return *self->knownGeneration;
    if (!self->scriptIsPresent())
        co_return 1;
    auto finding = nodeExecutable(self);
    auto node = co_await std::move(finding);
    if (!node)
        co_return 1;
    RunnerGenerationCommand command(*node, *self->runnerScript, self->runnerEnvironment(),
                                    self->processRunner);
    auto answer = co_await command.fetch();
    // Nothing is kept from a query that gave no answer: the next hello asks again.
    if (answer && !self->knownGeneration)
        self->knownGeneration = answer;
    co_return answer.value_or(1);
}

// The availability check may suspend, so the hold, stop, duplicate and room checks all come after
// it. Between them and the insert nothing suspends, so no other reserve can take the same place
// meanwhile.
boost::asio::awaitable<std::optional<JobDeclineReason>>
DeviceJobRunner::Core::reserve(std::shared_ptr<Core> self, std::string jobId) {
    auto checking = isAvailable(self);
    bool available = co_await std::move(checking);
    if (!available)
        co_return JobDeclineReason::runnerUnavailable;
    // The count and the insert below are free of suspensions.
    if (self->holdsNewJobs || self->isStopping)
        co_return JobDeclineReason::busy;
    // A second run of a running or reserved id would lose track of the first one.
    if (self->jobs.contains(jobId) || self->reservedJobIds.contains(jobId))
        co_return JobDeclineReason::busy;
    if (!self->hasRoom())
        co_return JobDeclineReason::busy;
    self->reservedJobIds.insert(std::move(jobId));
    co_return std::nullopt;
}

// Every exit of launch, normal or thrown, gives up the reservation here; an exception is held
// until then and rethrown afterwards.
boost::asio::awaitable<void> DeviceJobRunner::Core::start(std::shared_ptr<Core> self, std::string jobId,
                                                          Bytes document, Send send) {
    std::exception_ptr failure;
    try {
        auto launching = launch(self, jobId, std::move(document), send);
        co_await std::move(launching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Recorded as running before the reservation goes, with no suspension between: a started job
    // holds its place without a gap and announces nothing.
    self->reservedJobIds.erase(jobId);
    // After a success the job is in jobs, so isIdle is false and nothing is pushed; after a
    // failure this may be the moment the runner becomes idle.
    self->announceIdle();
    if (failure) {
        // Room is announced only on failure: a started job keeps the place its reservation held.
        self->announceRoom();
        std::rethrow_exception(failure);
    }
}

// Checks refusesStart after each suspension (the node lookup, the file write, the spawn), because
// stopAll or another start of the same id may have run meanwhile.
boost::asio::awaitable<void> DeviceJobRunner::Core::launch(std::shared_ptr<Core> self,
                                                           const std::string& jobId, Bytes document,
                                                           Send& send) {
    auto finding = nodeExecutable(self);
    auto node = co_await std::move(finding);
    if (!node || !self->canRun())
        throw RunnerError::unavailable();
    // A job started while quitting would outlive the wait for the running ones.
    if (self->refusesStart(jobId))
        throw RunnerError::launchFailed();

    // May throw TemporaryFolderError, which reaches the caller of start unchanged.
    auto privateFolder = PrivateTemporaryFolder::path();
    // The lambda owns the document, so the blocking pool can write it after this frame suspends.
    auto write = [document = std::move(document), privateFolder] {
        return OwnedJobFile(JobFile::write(document, privateFolder));
    };
    // Runs on the blocking pool, or on the executor when none was given, so that other sessions on
    // the executor keep going during the write.
    auto writing = runBlockingOrHere(self->blocking, std::move(write));
    auto file = co_await std::move(writing);
    if (self->refusesStart(jobId))
        throw RunnerError::launchFailed();

    ProcessLaunch launch;
    launch.executable = *node;
    // With a job file at /tmp/x/job.json, the guard launches node <script> device run --job
    // /tmp/x/job.json.
    launch.arguments = {self->runnerScript->string(), "device", "run", "--job", file.path().string()};
    launch.environment = self->runnerEnvironment();
    launch.workingDirectory = privateFolder;
    launch.input = ProcessLaunch::Stream::pipe;
    launch.output = ProcessLaunch::Stream::pipe;
    launch.errors = ProcessLaunch::Stream::pipe;
    std::shared_ptr<GuardedRunner> runner;
    try {
        // A system_error here comes from a non-absolute node path or from a guard that reported
        // failure; both are logged and become launchFailed.
        auto spawning = GuardedRunner::start(self->blocking, *self->jobGuard, std::move(launch));
        runner = co_await std::move(spawning);
    } catch (const std::system_error& error) {
        runnerLog().error("could not launch the runner of job " + jobId + ": " + error.code().message());
        throw RunnerError::launchFailed();
    }
    // Dropped, the runner's guard kills what it started.
    if (self->refusesStart(jobId))
        throw RunnerError::launchFailed();

    runnerLog().info("started job " + jobId);
    // The input pipe moves into the JobInput, and the runner's copy is reset so that only the
    // JobInput writes to it.
    auto input = std::make_shared<JobInput>(self->executor, jobId, std::move(*runner->input));
    runner->input.reset();
    // forcedKill starts empty; the first cancel arms it.
    self->jobs[jobId] = RunningJob{runner, std::move(input), file.release(), nullptr};
    // Detached: start returns once the runner has started, and the relay runs on and logs how it
    // completed.
    boost::asio::co_spawn(self->executor, runJob(self, jobId, runner, std::move(send)),
                          LoggedCompletion(runnerLog(), "run job " + jobId));
}

boost::asio::awaitable<void> DeviceJobRunner::Core::runJob(std::shared_ptr<Core> self, std::string jobId,
                                                           std::shared_ptr<GuardedRunner> runner, Send send) {
    // JobRelay owns the output and errors pipes from here until the runner ends.
    try {
        auto relaying = JobRelay::run(jobId, runner, std::move(send), self->clock);
        co_await std::move(relaying);
    } catch (...) {
        // Only a relay torn down half-way gets here: leave nothing of the job running or unreaped.
        runner->kill();
    }
    // Reached after the relay ends either way, so a job always leaves the map through settle.
    self->settle(jobId, runner);
}

// Does nothing when the entry is gone or belongs to a newer runner of the same id. Otherwise it
// closes the input, cancels the pending kill, erases the entry, removes the file, wakes stopAll
// when no job is left, and announces.
void DeviceJobRunner::Core::settle(const std::string& jobId, const std::shared_ptr<GuardedRunner>& runner) {
    auto job = jobs.find(jobId);
    if (job == jobs.end() || job->second.runner != runner)
        return;
    job->second.input->close();
    if (job->second.forcedKill)
        job->second.forcedKill->cancel();
    auto file = std::move(job->second.file);
    jobs.erase(job);
    JobFile::remove(file);
    runnerLog().info("job " + jobId + " ended");
    // Opened only when the map is empty, since waitForSettled waits for every job and not for one.
    if (jobs.empty() && allSettled)
        allSettled->open();
    announceIdle();
    announceRoom();
}

// Installs a fresh latch for settle to open; withTimeout ends the wait with SettlingTimedOut once
// duration passes, which turns into false. The latch is cleared only if it is still this call's
// own, so a later wait's latch stays.
boost::asio::awaitable<bool> DeviceJobRunner::Core::waitForSettled(std::shared_ptr<Core> self,
                                                                   Clock::Duration duration) {
    if (self->jobs.empty())
        co_return true;
    auto latch = std::make_shared<Latch>(self->executor);
    self->allSettled = latch;
    bool settled = true;
    try {
        auto waiting = latch->wait();
        co_await withTimeout(*self->clock, duration, SettlingTimedOut{}, std::move(waiting));
    } catch (const SettlingTimedOut&) {
        settled = false;
    }
    if (self->allSettled == latch)
        self->allSettled.reset();
    co_return settled;
}

// Runs in three stages: SIGTERM and a wait of grace, then SIGKILL and a wait of settleAfterKill,
// then removal of the files left. isStopping is set first, so no start completes while it waits.
boost::asio::awaitable<void> DeviceJobRunner::Core::stopAll(std::shared_ptr<Core> self,
                                                            Clock::Duration grace) {
    self->isStopping = true;
    std::vector<std::string> running;
    for (const auto& entry : self->jobs)
        running.push_back(entry.first);
    for (const auto& jobId : running)
        self->cancel(jobId);
    auto waiting = waitForSettled(self, grace);
    const bool settled = co_await std::move(waiting);
    if (settled)
        co_return;
    for (const auto& [jobId, job] : self->jobs) {
        // Logs only when the kill byte reached the guard.
        if (job.runner->kill())
            runnerLog().info("job " + jobId + " did not end when the application quit; killed it");
    }
    auto settling = waitForSettled(self, settleAfterKill);
    const bool settledAfterKill = co_await std::move(settling);
    if (settledAfterKill)
        co_return;
    // A descendant outside the group may hold the output open: the document goes all the same.
    for (auto& [jobId, job] : self->jobs) {
        runnerLog().error("job " + jobId + " did not settle before the application quit");
        JobFile::remove(job.file);
    }
}

// Sends SIGTERM on every call but arms the forced kill only once, so repeated cancels do not push
// SIGKILL further away.
void DeviceJobRunner::Core::cancel(const std::string& jobId) {
    auto job = jobs.find(jobId);
    if (job == jobs.end())
        return;
    runnerLog().info("cancelling job " + jobId);
    // Every process of the job, in the runner's group or out of it: the harness tools stop with it.
    job->second.runner->terminate();
    if (!job->second.forcedKill) {
        job->second.forcedKill =
            std::make_shared<CancellableTask>(executor, runnerLog(), "kill job " + jobId);
        job->second.forcedKill->start(killWhenStillThere(jobId, job->second.runner, clock));
    }
}

DeviceJobRunner::DeviceJobRunner(boost::asio::any_io_executor executor,
                                 std::optional<std::filesystem::path> runnerScript,
                                 std::optional<std::filesystem::path> jobGuard, Environment environment,
                                 std::size_t capacity, std::shared_ptr<LoginPathResolving> pathResolver,
                                 std::shared_ptr<ProcessRunning> processRunner, std::shared_ptr<Clock> clock,
                                 boost::asio::any_io_executor blocking)
    : core_(std::make_shared<Core>(std::move(executor), std::move(runnerScript), std::move(jobGuard),
                                   std::move(environment), capacity, std::move(pathResolver),
                                   std::move(processRunner), std::move(clock), std::move(blocking))) {}

// Only SIGTERM here; relays and pending kills still hold the Core and end the jobs on their own.
DeviceJobRunner::~DeviceJobRunner() {
    for (auto& [jobId, job] : core_->jobs)
        job.runner->terminate();
    core_->idleEvents.finish();
    core_->roomEvents.finish();
}

NewestStream<DeviceJobRunner::Event>& DeviceJobRunner::idleEvents() {
    return core_->idleEvents;
}

NewestStream<DeviceJobRunner::Event>& DeviceJobRunner::roomEvents() {
    return core_->roomEvents;
}

boost::asio::awaitable<bool> DeviceJobRunner::isAvailable() {
    return Core::isAvailable(core_);
}

boost::asio::awaitable<int> DeviceJobRunner::generation() {
    return Core::generation(core_);
}

boost::asio::awaitable<std::optional<JobDeclineReason>>
DeviceJobRunner::reserve(ServerMessage::JobOffer offer) {
    return Core::reserve(core_, std::move(offer.jobId));
}

// An id that is not reserved changes nothing, yet idle and room are still announced when they
// hold.
boost::asio::awaitable<void> DeviceJobRunner::release(std::string jobId) {
    core_->reservedJobIds.erase(jobId);
    core_->announceIdle();
    core_->announceRoom();
    co_return;
}

boost::asio::awaitable<void> DeviceJobRunner::start(std::string jobId, Bytes document, Send send) {
    return Core::start(core_, std::move(jobId), std::move(document), std::move(send));
}

boost::asio::awaitable<void> DeviceJobRunner::deliver(std::string toolResultFrame, std::string jobId) {
    auto job = core_->jobs.find(jobId);
    if (job == core_->jobs.end())
        co_return;
    // Empty for a frame that is not a tool result; the line has no "jobId".
    auto line = RunnerFrames::runnerLine(toolResultFrame);
    if (!line)
        co_return;
    // The newline ends the frame, so the runner reads each result as one line.
    job->second.input->write(*line + "\n");
}

boost::asio::awaitable<void> DeviceJobRunner::cancel(std::string jobId) {
    core_->cancel(jobId);
    co_return;
}

// Ids are collected first, and each is then cancelled as cancel does for a single job.
boost::asio::awaitable<void> DeviceJobRunner::cancelAll() {
    std::vector<std::string> running;
    for (const auto& entry : core_->jobs)
        running.push_back(entry.first);
    for (const auto& jobId : running)
        core_->cancel(jobId);
    co_return;
}

boost::asio::awaitable<void> DeviceJobRunner::stopAll(Clock::Duration grace) {
    return Core::stopAll(core_, grace);
}

boost::asio::awaitable<bool> DeviceJobRunner::isIdle() {
    co_return core_->isIdle();
}

boost::asio::awaitable<void> DeviceJobRunner::holdNewJobs(bool hold) {
    // Does not touch reservations already made, or jobs that are running.
    core_->holdsNewJobs = hold;
    co_return;
}

} // namespace velto
