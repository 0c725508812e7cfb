/*
 * Tests `DeviceJobRunner`. It reserves places for offered jobs and writes each job document to a
 * private file under the runtime folder. It launches a runner script through node by way of a
 * guard program, relays the script's output lines as frames and passes tool results to its input.
 * The fixture writes a fake node that records its environment and runs the script with /bin/sh,
 * plus a script that sources a behaviour file named in the job document, so each test states the
 * runner's behaviour in a few shell lines. Real processes run on the test loop while a manual
 * clock drives every timeout: the kill grace, reading output after exit and settling at quit.
 */
#include "VeltoDevice/Harness/ProcessRunner.hpp"
#include "VeltoDevice/Protocol/RunnerFrames.hpp"
#include "VeltoDevice/Runner/DeviceJobRunner.hpp"
#include "VeltoDevice/Runner/JobRelay.hpp"
#include "VeltoDevice/Runner/RunnerError.hpp"
#include "VeltoDevice/Support/Json.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "CapturingLogSink.hpp"
#include "FixedLoginPath.hpp"
#include "HeldPool.hpp"
#include "ManualClock.hpp"
#include "ScopedEnvironmentVariable.hpp"
#include "ScriptFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Event = DeviceJobRunner::Event;

// Frames are stored parsed, so tests compare JSON values regardless of key order or spacing.
boost::asio::awaitable<void> record(std::vector<Json>* frames, std::string text) {
    frames->push_back(Json::parse(text));
    co_return;
}

/// A runner with the fake `node` of the tests (a shell script that records its environment and runs
/// the "script" with /bin/sh) and a runner script whose behaviour the job document names: the document
/// {"behaviour":"NAME"} runs behaviours/NAME.sh, where `frame` prints one line and $DIR is the test's
/// folder. Runs on the test's loop with a manual clock; real processes.
class DeviceJobRunnerTest : public ::testing::Test {
protected:
    // The mode is replaced, not added to, so the runtime folder is exactly owner-only whatever the
    // umask. The login PATH is set to bin so the runner finds the fake node.
    void SetUp() override {
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(bin);
        fs::create_directories(behaviours);
        writeNode();
        writeScript();
        loginPath->path = bin.string();
        makeRunner(16, script);
    }

    // Cancels every job and moves the clock past `killAfter` so scripts that ignore the cancel are
    // killed. It then waits until each started job has logged its end, and only then destroys the
    // runner, so no process or timer outlives the test.
    void TearDown() override {
        if (runner) {
            loop.run(runner->cancelAll());
            loop.drain();
            clock->advance(DeviceJobRunner::killAfter);
        }
        loop.runUntil([&] {
            return std::all_of(started.begin(), started.end(), [&](const auto& id) { return ended(id); });
        });
        runner.reset();
        loop.drain();
    }

    // Node dumps its environment to node-env, then runs its arguments with /bin/sh, adding the
    // system folders to PATH so the script's tools are found whatever PATH the runner passed.
    void writeNode() {
        testing::writeShellScript(bin / "node", "/usr/bin/env > '" + (folder.path() / "node-env").string() +
                                                    "'\nPATH=\"$PATH:/usr/bin:/bin\" exec /bin/sh \"$@\"\n");
    }

    // The script's $2 is "generation" for the generation query; otherwise $4 is the job file. The
    // sed accepts only a document of exactly the form {"behaviour":"NAME"}, and the chosen file is
    // sourced so it sees $DIR, $b and frame().
    void writeScript() {
        testing::writeShellScript(
            script, "DIR='" + folder.path().string() + "'\nb='" + behaviours.string() +
                        "'\n"
                        "frame() { printf '%s\\n' \"$1\"; }\n"
                        "if [ \"$2\" = generation ]; then . \"$b/generation.sh\"; exit; fi\n"
                        "name=$(sed -n 's/^{\"behaviour\":\"\\([a-z0-9-]*\\)\"}$/\\1/p' \"$4\")\n"
                        ". \"$b/$name.sh\"\n");
    }

    // A default blocking executor keeps the file and launch work on the loop; passing one moves
    // that work there, as the pool tests show.
    void makeRunner(std::size_t capacity, std::optional<fs::path> runnerScript,
                    boost::asio::any_io_executor blocking = {}) {
        // Replacing the runner reuses the fixture's guard, environment, login path, process runner
        // and clock, so a test can change one of them first.
        runner =
            std::make_unique<DeviceJobRunner>(loop.executor(), std::move(runnerScript), guard, environment,
                                              capacity, loginPath, processRunner, clock, std::move(blocking));
    }

    /// Writes behaviours/NAME.sh; the document that chooses it.
    Bytes behaviour(const std::string& name, const std::string& body) const {
        testing::writeExecutable(behaviours / (name + ".sh"), body);
        return toBytes(R"({"behaviour":")" + name + R"("})");
    }

    // Only jobId and harness are set; every other field of the offer keeps its default.
    static ServerMessage::JobOffer offer(const std::string& jobId) {
        ServerMessage::JobOffer offer;
        offer.jobId = jobId;
        offer.harness = "claude-code";
        return offer;
    }

    std::optional<JobDeclineReason> reserve(const std::string& jobId) {
        return loop.run(runner->reserve(offer(jobId)));
    }

    // The pointer into `sent` stays valid because `std::map` never moves its elements on insert.
    JobRunning::Send sendTo(const std::string& jobId) {
        return [frames = &sent[jobId]](std::string text) { return record(frames, std::move(text)); };
    }

    /// Reserves and starts the job.
    void start(const std::string& jobId, const Bytes& document) {
        ASSERT_EQ(reserve(jobId), std::nullopt) << jobId;
        loop.run(runner->start(jobId, document, sendTo(jobId)));
        started.push_back(jobId);
    }

    /// Reserves the job and starts it on a runner whose pool is held: the start waits there.
    std::shared_ptr<testing::Spawned<void>> startOnHeldPool(const std::string& jobId, const Bytes& document) {
        // Replaces the fixture's runner with one whose blocking work waits on the held pool until
        // `release`.
        makeRunner(16, script, held.executor());
        EXPECT_EQ(reserve(jobId), std::nullopt);
        auto starting = loop.spawn(runner->start(jobId, document, sendTo(jobId)));
        loop.drain();
        EXPECT_FALSE(starting->done) << "the start did not wait for the pool";
        return starting;
    }

    /// The error of a start that fails; nothing when it started.
    std::exception_ptr startFailure(const std::string& jobId, const Bytes& document) {
        try {
            loop.run(runner->start(jobId, document, sendTo(jobId)));
        } catch (...) {
            return std::current_exception();
        }
        // Only a successful start joins `started`, so TearDown never waits for the end of a job
        // that never ran.
        started.push_back(jobId);
        return nullptr;
    }

    void deliver(const std::string& jobId, const std::string& frame) {
        loop.run(runner->deliver(frame, jobId));
    }

    std::vector<std::string> runnerLog() const { return sink->messages("runner"); }

    bool logged(const std::string& message) const {
        auto lines = runnerLog();
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    // A job counts as ended once the runner logs exactly this line; the waits poll the log by
    // running the loop.
    bool ended(const std::string& jobId) const { return logged("job " + jobId + " ended"); }
    void waitEnded(const std::string& jobId) {
        loop.runUntil([&] { return ended(jobId); });
    }
    void waitFrames(const std::string& jobId, std::size_t count) {
        loop.runUntil([&] { return sent[jobId].size() >= count; });
    }

    /// How many events each stream holds unread (0 or 1: they keep the newest only), taking them.
    std::pair<std::size_t, std::size_t> takeEvents() {
        // `next()` is awaited only when something is buffered, so taking an empty stream never
        // waits.
        auto take = [this](NewestStream<Event>& stream) {
            std::size_t count = stream.bufferedCount();
            if (count > 0)
                loop.run(stream.next());
            return count;
        };
        auto idle = take(runner->idleEvents());
        auto room = take(runner->roomEvents());
        return {idle, room};
    }

    // Draining first lets pending work arm its timers before the clock moves; draining after lets
    // the timers' handlers run.
    void advance(Clock::Duration duration) {
        loop.drain();
        clock->advance(duration);
        loop.drain();
    }

    // The finish the relay writes for a runner that ended without one. In these tests the status
    // is the exit code, or the signal number when a signal ended it: 11, 15, 9.
    static Json failedFinish(const std::string& jobId, int status) {
        return Json::parse(RunnerFrames::failedFinish(jobId, JobRelay::stoppedWithoutResult(status)));
    }

    // The pid a behaviour wrote into the named file of the test folder.
    std::optional<pid_t> pidIn(const std::string& name) const {
        return testing::readPid(folder.path() / name);
    }

    // Declared first, so it is destroyed last, after the runner and pools that use its executor.
    testing::AsyncTestLoop loop;
    testing::TemporaryFolder folder;
    fs::path runtime = folder.path() / "runtime";
    // Points `XDG_RUNTIME_DIR` at the private folder for the whole test, so job files land in
    // runtime/velto-jobs.
    testing::ScopedEnvironmentVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.c_str()};
    fs::path bin = folder.path() / "bin";
    fs::path behaviours = folder.path() / "behaviours";
    fs::path script = folder.path() / "runner.sh";
    fs::path jobs = runtime / "velto-jobs";
    // `VELTO_JOB_GUARD` is a preprocessor definition giving the path of the guard program built
    // for the tests.
    std::optional<fs::path> guard = fs::path(VELTO_JOB_GUARD);
    // The application's environment; the job file test shows the runner passes exactly this to
    // node, with PATH swapped for the login PATH.
    Environment environment{{"PATH", "/app/bin"}, {"HOME", "/home/me"}, {"LANG", "C.UTF-8"}};
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    // Starts empty and is set to bin in SetUp; its asked count shows how often the runner queried
    // it.
    std::shared_ptr<testing::FixedLoginPath> loginPath = std::make_shared<testing::FixedLoginPath>("");
    std::shared_ptr<ProcessRunner> processRunner = std::make_shared<ProcessRunner>(clock);
    // Installed at construction so log lines from the runner's first moment are caught; tests
    // reinstall it for a clean log.
    std::shared_ptr<testing::CapturingLogSink> sink = testing::CapturingLogSink::install();
    // Before the runner, which holds their executors.
    boost::asio::thread_pool pool{1};
    testing::HeldPool held;
    std::unique_ptr<DeviceJobRunner> runner;
    std::map<std::string, std::vector<Json>> sent;
    std::vector<std::string> started;
};

// Capacity is 16 from SetUp. Reserving takes a place, a full runner or an id already reserved is
// declined as busy, a release sends a room event, and the last release also sends idle. Holding
// declines every reservation and silences releases, and letting go sends nothing by itself.
// Releasing an id never reserved still sends both events while idle.
TEST_F(DeviceJobRunnerTest, CountsPlacesAndTellsWhenItIsIdleAndHasRoom) {
    using Reason = std::optional<JobDeclineReason>;
    auto reserveAll = [&](int from, int to) {
        for (int index = from; index <= to; ++index)
            ASSERT_EQ(reserve("job-" + std::to_string(index)), std::nullopt) << index;
    };
    auto release = [&](int from, int to) {
        for (int index = from; index <= to; ++index)
            loop.run(runner->release("job-" + std::to_string(index)));
    };
    struct Step {
        std::string what;
        std::function<void()> action;
        std::size_t idle;
        std::size_t room;
    };
    const std::vector<Step> steps = {
        {"sixteen places", [&] { reserveAll(1, 16); }, 0, 0},
        {"a seventeenth is busy", [&] { EXPECT_EQ(reserve("job-17"), Reason(JobDeclineReason::busy)); }, 0,
         0},
        {"a release makes room", [&] { release(16, 16); }, 0, 1},
        {"which the next takes", [&] { reserveAll(17, 17); }, 0, 0},
        {"a reserved id again is busy",
         [&] {
             release(17, 17);
             EXPECT_EQ(reserve("job-1"), Reason(JobDeclineReason::busy));
         },
         0, 1},
        {"holding", [&] { loop.run(runner->holdNewJobs(true)); }, 0, 0},
        {"holds every reservation back",
         [&] { EXPECT_EQ(reserve("job-18"), Reason(JobDeclineReason::busy)); }, 0, 0},
        {"and silences room", [&] { release(15, 15); }, 0, 0},
        {"letting go sends nothing by itself", [&] { loop.run(runner->holdNewJobs(false)); }, 0, 0},
        {"releases while others are reserved", [&] { release(2, 14); }, 0, 1},
        {"the last release", [&] { release(1, 1); }, 1, 1},
        {"an id never reserved", [&] { release(99, 99); }, 1, 1},
    };
    // Events are taken after each step so each row counts only what that step caused; the streams
    // keep only the newest, hence 0 or 1.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(takeEvents(), std::make_pair(step.idle, step.room));
    }
    EXPECT_TRUE(loop.run(runner->isIdle()));
}

// With capacity 2, a started job keeps its reserved place without any event. Releasing b frees one
// place. A job's end frees its place and sends room, and the last end also sends idle.
TEST_F(DeviceJobRunnerTest, AReservationHoldsItsPlaceUntilItsJobRunsAndTheJobThenCountsOnce) {
    makeRunner(2, script);
    // Waits for one input line, so job a stays running until a tool result is delivered to it.
    auto waiting = behaviour("waiting", "IFS= read -r line\nframe '{\"v\":1,\"type\":\"job.finish\"}'\n");
    auto quick = behaviour("quick", "frame '{\"v\":1,\"type\":\"job.finish\"}'\n");

    ASSERT_EQ(reserve("a"), std::nullopt);
    ASSERT_EQ(reserve("b"), std::nullopt);
    loop.run(runner->start("a", waiting, sendTo("a")));
    started.push_back("a");
    EXPECT_EQ(takeEvents(), std::make_pair(std::size_t{0}, std::size_t{0})) << "a start announces nothing";
    EXPECT_EQ(reserve("c"), JobDeclineReason::busy);
    EXPECT_EQ(reserve("a"), JobDeclineReason::busy) << "a running id";

    loop.run(runner->release("b"));
    EXPECT_EQ(takeEvents(), std::make_pair(std::size_t{0}, std::size_t{1}));
    ASSERT_EQ(reserve("c"), std::nullopt);
    EXPECT_EQ(reserve("d"), JobDeclineReason::busy);

    // Cancelling a job that is only reserved does nothing; it still runs.
    loop.run(runner->cancel("c"));
    loop.run(runner->start("c", quick, sendTo("c")));
    started.push_back("c");
    waitEnded("c");
    // The relay adds the job's id to every frame the script prints.
    EXPECT_EQ(sent["c"], std::vector<Json>{Json::parse(R"({"v":1,"type":"job.finish","jobId":"c"})")});
    EXPECT_EQ(takeEvents(), std::make_pair(std::size_t{0}, std::size_t{1}));
    EXPECT_FALSE(logged("cancelling job c"));

    deliver("a", R"({"v":1,"type":"tool.result","jobId":"a","callId":"1","ok":true})");
    waitEnded("a");
    EXPECT_EQ(takeEvents(), std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_TRUE(loop.run(runner->isIdle()));
}

TEST_F(DeviceJobRunnerTest, AStartThatFailsGivesThePlaceBackAndSaysWhy) {
    auto document = behaviour("never", "frame '{\"v\":1,\"type\":\"job.finish\"}'\n");
    const std::string unavailable = "Velto's runner or Node.js is missing on this computer.";
    const std::string folderRefused = "The system did not give Velto a private temporary folder: velto-jobs ";
    // A copy of the guard for each case, so that a case's own guard, still ending, is never overwritten.
    fs::path guardCopy;
    int copies = 0;
    struct Case {
        std::string what;
        std::function<void()> breakIt;
        std::string error;
        std::string logLine;
        bool asRoot = false;
    };
    // Each case breaks one part after the reservation is made. The start must then fail with the
    // given text, give the place back (idle and room events, runner idle), log only the listed
    // line and leave no job file.
    const std::vector<Case> cases = {
        {"node is gone", [&] { fs::remove(bin / "node"); }, unavailable, ""},
        {"the script is gone", [&] { fs::remove(script); }, unavailable, ""},
        {"no script is set", [&] { makeRunner(16, std::nullopt); }, unavailable, ""},
        {"the guard is gone", [&] { fs::remove(guardCopy); }, unavailable, ""},
        {"no guard is set",
         [&] {
             guard.reset();
             makeRunner(16, script);
         },
         unavailable, ""},
        {"the guard cannot be launched",
         [&] { fs::permissions(guardCopy, fs::perms::owner_read | fs::perms::owner_write); },
         "The runner on this computer could not start.",
         "could not launch the runner of job job-1: Permission denied"},
        {"the guard does not answer as one", [&] { testing::writeShellScript(guardCopy, "exit 0\n"); },
         "The runner on this computer could not start.",
         "could not launch the runner of job job-1: Protocol error"},
        {"the job folder is a link", [&] { fs::create_directory_symlink(folder.path(), jobs); },
         folderRefused + "is a link.", ""},
        {"the job folder is a file", [&] { testing::writeExecutable(jobs, ""); },
         folderRefused + "is not a folder.", ""},
        {"the job folder is another user's",
         [&] {
             fs::create_directory(jobs);
             ASSERT_EQ(::chown(jobs.c_str(), 65534, 65534), 0);
         },
         folderRefused + "belongs to another user.", "", true},
        {"node cannot be launched",
         [&] { testing::writeExecutable(bin / "node", "#!/nonexistent/interpreter\n"); },
         "The runner on this computer could not start.",
         "could not launch the runner of job job-1: No such file or directory"},
    };
    // Each start on the sessions' thread, then with its file and its runner's start on a pool.
    for (const bool onPool : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + (onPool ? " (on a pool)" : ""));
            if (c.asRoot && ::geteuid() != 0)
                continue; // Only root may give a folder away.
            // Each case gets a fresh log, job folder, node, script and guard copy, so one case's
            // damage never carries into the next.
            sink = testing::CapturingLogSink::install();
            fs::remove_all(jobs);
            writeNode();
            writeScript();
            guardCopy = folder.path() / ("guard-" + std::to_string(++copies));
            fs::copy_file(VELTO_JOB_GUARD, guardCopy);
            guard = guardCopy;
            makeRunner(16, script, onPool ? pool.get_executor() : boost::asio::any_io_executor());
            ASSERT_EQ(reserve("job-1"), std::nullopt);
            c.breakIt();
            // Clears whatever events were buffered before the failing start, so the count after it
            // is the failure's own.
            takeEvents();

            auto failure = startFailure("job-1", document);
            ASSERT_TRUE(failure);
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
            EXPECT_EQ(takeEvents(), std::make_pair(std::size_t{1}, std::size_t{1}));
            EXPECT_TRUE(loop.run(runner->isIdle()));
            EXPECT_EQ(runnerLog(),
                      c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine});
            // `symlink_status` keeps the link case from checking the folder it points at; only a
            // real folder is checked for leftovers.
            if (fs::is_directory(fs::symlink_status(jobs))) {
                EXPECT_TRUE(fs::is_empty(jobs)) << "a job file was left behind";
            }
            fs::remove_all(jobs);
        }
}

TEST_F(DeviceJobRunnerTest, RelaysTheRunnersFramesAndFinishesForARunnerThatCannot) {
    const std::string event = R"({"v":1,"type":"job.event","jobId":"another","event":{"path":"a/b"}})";
    const std::string finish = R"({"v":1,"type":"job.finish","result":{"status":"done"}})";
    const Json eventFrame = Json::parse(R"({"v":1,"type":"job.event","jobId":"job","event":{"path":"a/b"}})");
    const Json finishFrame =
        Json::parse(R"({"v":1,"type":"job.finish","jobId":"job","result":{"status":"done"}})");
    enum class Then { nothing, cancel, cancelIgnored };
    struct Case {
        std::string what;
        std::string body;
        Then then;
        std::vector<Json> frames;
    };
    // Frames pass through with the job's own id even when the script wrote another, and lines
    // after a finish are still relayed. Non-JSON lines, a wrong version, an unknown type and a
    // non-object are dropped; a last line without a newline still counts. With no job.finish, the
    // relay appends a failed finish with the exit status or signal.
    const std::vector<Case> cases = {
        {"a finish and exit 0",
         "frame '" + event + "'\nframe '" + finish + "'\n",
         Then::nothing,
         {eventFrame, finishFrame}},
        {"exit 1 without a finish",
         "frame '" + event + "'\nexit 1\n",
         Then::nothing,
         {eventFrame, failedFinish("job", 1)}},
        {"lines after the finish",
         "frame '" + finish + "'\nframe '" + event + "'\n",
         Then::nothing,
         {finishFrame, eventFrame}},
        {"lines that are no frames",
         "frame 'not json'\nframe '{\"v\":2,\"type\":\"job.event\"}'\nframe '{\"v\":1,\"type\":\"hello\"}'\n"
         "frame '[1]'\nprintf '%s' '" +
             event + "'\n",
         Then::nothing,
         {eventFrame, failedFinish("job", 0)}},
        {"a crash",
         "frame '" + event + "'\nulimit -c 0\nkill -SEGV $$\n",
         Then::nothing,
         {eventFrame, failedFinish("job", 11)}},
        {"cancelled",
         "frame '" + event + "'\nsleep 1000\n",
         Then::cancel,
         {eventFrame, failedFinish("job", 15)}},
        {"a cancel ignored",
         "trap '' TERM\nframe '" + event + "'\nsleep 1000\n",
         Then::cancelIgnored,
         {eventFrame, failedFinish("job", 9)}},
    };
    // The behaviour name changes each run, so every case writes and uses its own file.
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink = testing::CapturingLogSink::install();
        std::string jobId = "job";
        sent.clear();
        started.clear();
        ++run;
        start(jobId, behaviour("case-" + std::to_string(run), c.body));
        // Cancelling only after the first frame ensures the script is running and, for the trap
        // case, has already set its trap.
        if (c.then != Then::nothing) {
            waitFrames(jobId, 1);
            loop.run(runner->cancel(jobId));
            EXPECT_TRUE(logged("cancelling job job"));
        }
        // A script ignoring SIGTERM is killed exactly at `killAfter`: one nanosecond before, it
        // has not ended.
        if (c.then == Then::cancelIgnored) {
            advance(DeviceJobRunner::killAfter - 1ns);
            EXPECT_FALSE(ended(jobId));
            advance(1ns);
        }
        waitEnded(jobId);
        EXPECT_EQ(sent[jobId], c.frames);
        EXPECT_EQ(logged("job job did not end when cancelled; killed it"), c.then == Then::cancelIgnored);
        loop.drain();
        // Once the job ends, every timer it armed must be gone from the manual clock.
        EXPECT_EQ(clock->sleeperCount(), 0u) << "a timer outlived the job";
    }
}

// Each standard error line is logged at info level with the job's id, including a last line
// without a newline, between the start and end lines.
TEST_F(DeviceJobRunnerTest, LogsTheRunnersStandardErrorLinesWithTheJobsId) {
    start("job-7", behaviour("talkative", "printf 'warming up\\nno line feed' >&2\nexit 0\n"));
    waitEnded("job-7");
    EXPECT_EQ(runnerLog(), (std::vector<std::string>{"started job job-7", "job job-7: warming up",
                                                     "job job-7: no line feed", "job job-7 ended"}));
    EXPECT_EQ(sink->lines()[1].level, LogLevel::info);
}

TEST_F(DeviceJobRunnerTest, OutputADescendantHoldsOpenIsReadForFiveSecondsAfterTheExitThenTheGroupIsKilled) {
    // The helper prints a last line after the runner has exited and then keeps the output open.
    start("job", behaviour("helper", "(sleep 0.2; frame '{\"v\":1,\"type\":\"job.event\",\"late\":true}'; "
                                     "sleep 1000) &\n"
                                     "echo $! > \"$DIR/helper\"\n"
                                     "frame '{\"v\":1,\"type\":\"job.finish\"}'\n"));
    // Waiting for the one sleeper makes sure the after-exit timer is armed before the clock
    // advances.
    loop.runUntil([&] { return sent["job"].size() == 2 && clock->sleeperCount() == 1; });
    auto helper = pidIn("helper");
    ASSERT_TRUE(helper);
    // One nanosecond short of `outputAfterExit`: the job has not ended and the helper still lives.
    // At the limit the group is killed, and the late line printed after exit is still relayed.
    advance(JobRelay::outputAfterExit - 1ns);
    EXPECT_FALSE(ended("job"));
    EXPECT_FALSE(testing::isGone(*helper));

    advance(1ns);
    waitEnded("job");
    EXPECT_TRUE(testing::becomesGone(*helper)) << "the helper outlived its job";
    EXPECT_EQ(sent["job"], (std::vector<Json>{Json::parse(R"({"v":1,"type":"job.finish","jobId":"job"})"),
                                              Json::parse(R"({"v":1,"type":"job.event","late":true,
                                                              "jobId":"job"})")}));
}

TEST_F(DeviceJobRunnerTest, HandsToolResultsToTheRunnerAsLinesWithoutTheJobId) {
    start("job", behaviour("asking", "IFS= read -r first\nIFS= read -r second\n"
                                     "printf '%s\\n%s\\n' \"$first\" \"$second\" > \"$DIR/received\"\n"
                                     "frame '{\"v\":1,\"type\":\"job.finish\"}'\n"));
    // Results reach the script's input one line each, without jobId and with keys sorted at every
    // level. A tool.call and non-JSON text are not passed on.
    deliver("job", R"({"type":"tool.result","v":1,"jobId":"job","callId":"c1","ok":true,
                       "result":{"z":[1,{"b":"x/y","a":null}],"a":"\u00e9"}})");
    deliver("job", R"({"v":1,"type":"tool.call","jobId":"job","callId":"c9"})");
    deliver("job", "not json");
    deliver("job", R"({"v":1,"type":"tool.result","jobId":"job","callId":"c2","ok":false})");
    waitEnded("job");
    EXPECT_EQ(
        testing::readText(folder.path() / "received"),
        "{\"callId\":\"c1\",\"ok\":true,\"result\":{\"a\":\"\xC3\xA9\",\"z\":[1,{\"a\":null,\"b\":\"x/y\"}]},"
        "\"type\":\"tool.result\",\"v\":1}\n"
        "{\"callId\":\"c2\",\"ok\":false,\"type\":\"tool.result\",\"v\":1}\n");

    auto before = runnerLog();
    deliver("job", R"({"v":1,"type":"tool.result","jobId":"job","callId":"c3","ok":true})");
    deliver("unknown", R"({"v":1,"type":"tool.result","jobId":"unknown","callId":"c3","ok":true})");
    loop.drain();
    // After the job has ended, or for an id that never ran, a result is dropped without a log
    // line.
    EXPECT_EQ(runnerLog(), before) << "a result for a job that does not run is dropped silently";
}

TEST_F(DeviceJobRunnerTest, ARunnerThatDoesNotReadItsResultsHoldsUpNoOtherJob) {
    start("deaf", behaviour("deaf", "frame '{\"v\":1,\"type\":\"job.event\"}'\nsleep 1000\n"));
    waitFrames("deaf", 1);
    const std::string payload(1024 * 1024, 'x');
    const std::string big =
        R"({"v":1,"type":"tool.result","jobId":"deaf","callId":"c","ok":true,"text":")" + payload + "\"}";
    // A runner that stops reading must not stall delivery: once its pending input is full, each
    // further result is dropped with one log line, and another job still runs to its end.
    for (int index = 0; index < 18; ++index)
        deliver("deaf", big);
    // The line being written still counts: fifteen lines of just over 1 MiB fit, three do not.
    auto lines = runnerLog();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "could not hand a tool result to job deaf"), 3);

    start("other", behaviour("answering", "IFS= read -r line\nframe '{\"v\":1,\"type\":\"job.finish\"}'\n"));
    deliver("other", R"({"v":1,"type":"tool.result","jobId":"other","callId":"c","ok":true})");
    waitEnded("other");
    EXPECT_EQ(sent["other"],
              std::vector<Json>{Json::parse(R"({"v":1,"type":"job.finish","jobId":"other"})")});
    EXPECT_FALSE(ended("deaf"));
}

// With the script's input closed the write fails; the result is dropped and the failure logged.
TEST_F(DeviceJobRunnerTest, AResultTheRunnerCannotTakeIsDroppedWithAnErrorLine) {
    start("job", behaviour("closed", "exec 0<&-\nframe '{\"v\":1,\"type\":\"job.event\"}'\nsleep 1000\n"));
    waitFrames("job", 1);
    deliver("job", R"({"v":1,"type":"tool.result","jobId":"job","callId":"c","ok":true})");
    loop.runUntil([&] { return logged("could not hand a tool result to job job"); });
    EXPECT_EQ(runnerLog().back(), "could not hand a tool result to job job");
}

TEST_F(DeviceJobRunnerTest, TheJobFileIsPrivateWhileTheJobRunsAndGoneOnceItHasSettled) {
    auto document = behaviour("report", "stat -c %a \"$4\" > \"$DIR/file-mode\"\n"
                                        "stat -c %a \"$(dirname \"$4\")\" > \"$DIR/folder-mode\"\n"
                                        "pwd -P > \"$DIR/folder\"\n"
                                        "printf '%s\\n' \"$0\" \"$@\" > \"$DIR/arguments\"\n"
                                        "cp \"$4\" \"$DIR/document\"\n");
    // The umask cannot take the user's own bits from the file or the folder.
    mode_t umask = ::umask(0277);
    start("job", document);
    ::umask(umask);
    waitEnded("job");

    // Under umask 0277 a plain create would give a file 0400 and a folder 0500, so 600 and 700
    // show the runner sets both modes itself.
    EXPECT_EQ(testing::readText(folder.path() / "file-mode"), "600\n");
    EXPECT_EQ(testing::readText(folder.path() / "folder-mode"), "700\n");
    // The script runs in the runtime folder; `canonical` resolves any link in the temporary path
    // before comparing.
    EXPECT_EQ(testing::readText(folder.path() / "folder"), fs::canonical(runtime).string() + "\n");
    EXPECT_EQ(testing::readText(folder.path() / "document"), toString(document));

    auto arguments = testing::readText(folder.path() / "arguments").value_or("");
    std::vector<std::string> words;
    for (std::size_t start = 0, end; (end = arguments.find('\n', start)) != std::string::npos;
         start = end + 1)
        words.push_back(arguments.substr(start, end - start));
    ASSERT_EQ(words.size(), 5u) << arguments;
    // The arguments are the script, then device run --job, then the job file.
    EXPECT_EQ(words[0], script.string());
    EXPECT_EQ((std::vector<std::string>(words.begin() + 1, words.begin() + 4)),
              (std::vector<std::string>{"device", "run", "--job"}));
    fs::path file = words[4];
    EXPECT_EQ(file.parent_path(), jobs);
    std::string name = file.filename().string();
    // An upper-case hex UUID with dashes at 8, 13, 18 and 23 makes 36 characters, plus ".json" for
    // 41.
    ASSERT_EQ(name.size(), 41u) << name;
    EXPECT_EQ(name.substr(36), ".json");
    for (std::size_t index = 0; index < 36; ++index) {
        bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        char c = name[index];
        EXPECT_TRUE(dash ? c == '-' : (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')))
            << name;
    }
    EXPECT_FALSE(fs::exists(file)) << "the job file outlived its job";
    EXPECT_TRUE(fs::is_empty(jobs));

    // Exactly the application's environment, with the login PATH (the shell adds PWD).
    auto lines = testing::readText(folder.path() / "node-env").value_or("");
    Environment seen;
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        auto line = lines.substr(start, end - start);
        auto equals = line.find('=');
        seen[line.substr(0, equals)] = line.substr(equals + 1);
    }
    seen.erase("PWD");
    // Exactly the application's environment with PATH replaced by the login PATH; PWD was removed
    // above since the shell adds it.
    EXPECT_EQ(seen, (Environment{{"PATH", bin.string()}, {"HOME", "/home/me"}, {"LANG", "C.UTF-8"}}));
}

TEST_F(DeviceJobRunnerTest, TheGenerationIsAskedOfTheScriptUntilItFirstAnswers) {
    behaviour("generation", "n=$(cat \"$DIR/asked\" 2>/dev/null || echo 0)\nn=$((n + 1))\n"
                            "echo $n > \"$DIR/asked\"\n[ $n -ge 2 ] || exit 1\n"
                            "printf '{\"generation\": %d}' $((n + 1))\n");
    // A failed query gives 1 and is asked again on the next call; the first answer, 3, is kept, so
    // three calls run the script only twice.
    EXPECT_EQ(loop.run(runner->generation()), 1) << "the first run exits 1";
    EXPECT_EQ(loop.run(runner->generation()), 3);
    EXPECT_EQ(loop.run(runner->generation()), 3);
    EXPECT_EQ(testing::readText(folder.path() / "asked"), "2\n");
    EXPECT_TRUE(loop.run(runner->isAvailable()));
    EXPECT_EQ(loginPath->asked, 1) << "the login PATH is asked for once";

    // A missing script makes the runner unavailable: generation gives 1 without running anything
    // and reservations are declined as `runnerUnavailable`. A login PATH without node does the
    // same.
    makeRunner(16, folder.path() / "missing.mjs");
    EXPECT_FALSE(loop.run(runner->isAvailable()));
    EXPECT_EQ(loop.run(runner->generation()), 1);
    EXPECT_EQ(reserve("job"), JobDeclineReason::runnerUnavailable);
    loginPath->path = "/nonexistent";
    makeRunner(16, script);
    EXPECT_FALSE(loop.run(runner->isAvailable()));
    EXPECT_EQ(reserve("job"), JobDeclineReason::runnerUnavailable);
    // Still 2: neither unavailable runner ran the generation query.
    EXPECT_EQ(testing::readText(folder.path() / "asked"), "2\n");
}

// Both `cancelAll` and destroying the runner must end each job's whole process group, including a
// child the script started in the background.
TEST_F(DeviceJobRunnerTest, CancellingAllAndQuittingStopEveryJobsWholeGroup) {
    auto document = behaviour("parent", "sleep 1000 &\necho $! > \"$DIR/child-$(basename \"$4\")\"\n"
                                        "frame '{\"v\":1,\"type\":\"job.event\"}'\nwait\n");
    // The runners' children, taken from the folder.
    auto takeChildren = [&] {
        std::vector<pid_t> children;
        // Pid files are removed once read, so the second call sees only the new job's child.
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().rfind("child-", 0) != 0)
                continue;
            children.push_back(testing::readPid(entry.path()).value_or(-1));
            fs::remove(entry.path());
        }
        return children;
    };
    for (const std::string jobId : {"a", "b"}) {
        start(jobId, document);
        waitFrames(jobId, 1);
    }
    auto children = takeChildren();
    ASSERT_EQ(children.size(), 2u);
    loop.run(runner->cancelAll());
    waitEnded("a");
    waitEnded("b");
    EXPECT_EQ(sent["a"].back(), failedFinish("a", 15));
    EXPECT_EQ(sent["b"].back(), failedFinish("b", 15));
    for (pid_t child : children)
        EXPECT_TRUE(testing::becomesGone(child));

    start("c", document);
    waitFrames("c", 1);
    children = takeChildren();
    ASSERT_EQ(children.size(), 1u);
    // Destroying the runner stands for quitting: the child must still go away and the job still
    // log its end.
    runner.reset();
    EXPECT_TRUE(testing::becomesGone(children[0])) << "quitting left a job's process running";
    waitEnded("c");
}

TEST_F(DeviceJobRunnerTest, AStartOnAHeldPoolLeavesTheSessionsThreadFreeAndRunsOnceThePoolLetsGo) {
    auto starting = startOnHeldPool("job", behaviour("says", "frame '{\"v\":1,\"type\":\"job.event\"}'\n"));
    // While the pool is held, the job folder stays empty, so the file is written on the pool, and
    // the loop can still take a reservation.
    EXPECT_FALSE(fs::exists(jobs) && !fs::is_empty(jobs))
        << "the job file was written on the sessions' thread";
    // Meanwhile the thread goes on with other work.
    EXPECT_EQ(reserve("other"), std::nullopt);

    held.release();
    loop.runUntil([&] { return starting->done; });
    EXPECT_NO_THROW(starting->get());
    started.push_back("job");
    waitEnded("job");
    // Two frames: the script's event and the failed finish for exiting without job.finish.
    ASSERT_EQ(sent["job"].size(), 2u);
    EXPECT_EQ(sent["job"].front()["type"], "job.event");
    EXPECT_TRUE(fs::is_empty(jobs)) << "the job file outlived its job";
}

// `stopAll` while the start waits on the pool makes that start throw `RunnerError` once the pool
// lets go; no job file is left and the behaviour never runs.
TEST_F(DeviceJobRunnerTest, QuittingWhileAStartWaitsOnThePoolStartsNothingAndLeavesNoJobFile) {
    auto starting = startOnHeldPool("job", behaviour("ran", "touch \"$DIR/ran\"\n"));
    loop.run(runner->stopAll(2s));

    held.release();
    loop.runUntil([&] { return starting->done; });
    EXPECT_THROW(starting->get(), RunnerError);
    EXPECT_TRUE(loop.run(runner->isIdle()));
    EXPECT_TRUE(fs::is_empty(jobs)) << "the job file of a start given up outlived it";
    EXPECT_FALSE(fs::exists(folder.path() / "ran")) << "a runner started after the quit";
}

// `stopAll` sends SIGTERM and waits the grace before killing. yields ends on TERM (15); stubborn
// and escaped are killed (9) after exactly two seconds, and so is the helper that left the group.
// held, whose output the test keeps open, waits on. After `settleAfterKill` the quit completes,
// logging held alone as unsettled, with every job file gone.
TEST_F(DeviceJobRunnerTest, StoppingAllForQuittingGivesTheGraceThenKillsAndLeavesNoJobFile) {
    const std::string event = R"(frame '{"v":1,"type":"job.event"}')";
    start("yields", behaviour("yields", event + "\nsleep 1000\n"));
    start("stubborn", behaviour("stubborn", "trap '' TERM\n" + event + "\nsleep 1000\n"));
    // Its helper leaves the group and the session and keeps the output open; it ignores SIGTERM too. The
    // helper names itself only once it has left, so that a slow machine cannot kill it with the group.
    start("escaped",
          behaviour("escaped",
                    "trap '' TERM\nsetsid sh -c 'echo $$ > \"$1\"; exec sleep 1000' sh \"$DIR/escaped\" &\n"
                    "while [ ! -s \"$DIR/escaped\" ]; do sleep 0.01; done\n" +
                        event + "\nsleep 1000\n"));
    // Its output is held by a process that is no part of the job (here the test): the relay still waits.
    start("held", behaviour("held", "trap '' TERM\necho $$ > \"$DIR/held\"\n" + event + "\nsleep 1000\n"));
    for (const std::string jobId : {"yields", "stubborn", "escaped", "held"})
        waitFrames(jobId, 1);
    auto escaped = pidIn("escaped");
    ASSERT_TRUE(escaped);
    auto heldRunner = pidIn("held");
    ASSERT_TRUE(heldRunner);
    // Opening the runner's standard output through /proc gives the test its own writer, so the
    // relay's read side stays open after the job's processes die.
    int holder = ::open(("/proc/" + std::to_string(*heldRunner) + "/fd/1").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(std::distance(fs::directory_iterator(jobs), fs::directory_iterator()), 4);

    bool stopped = false;
    // Spawned detached so the test can move the clock while `stopAll` waits.
    boost::asio::co_spawn(
        loop.executor(),
        [](DeviceJobRunner& jobRunner, bool& done) -> boost::asio::awaitable<void> {
            co_await jobRunner.stopAll(2s);
            done = true;
        }(*runner, stopped),
        boost::asio::detached);
    waitEnded("yields");
    EXPECT_EQ(sent["yields"].back(), failedFinish("yields", 15));
    // Once quitting has begun, a reservation is declined as busy.
    EXPECT_EQ(reserve("late"), JobDeclineReason::busy) << "a job reserved while quitting";

    advance(2s - 1ns);
    EXPECT_FALSE(ended("stubborn"));
    EXPECT_FALSE(testing::isGone(*escaped));
    EXPECT_FALSE(stopped);
    advance(1ns);
    waitEnded("stubborn");
    EXPECT_EQ(sent["stubborn"].back(), failedFinish("stubborn", 9));
    EXPECT_TRUE(logged("job stubborn did not end when the application quit; killed it"));
    waitEnded("escaped");
    EXPECT_EQ(sent["escaped"].back(), failedFinish("escaped", 9));
    EXPECT_TRUE(testing::becomesGone(*escaped)) << "what left the job's group outlived the quit";
    EXPECT_FALSE(ended("held")) << "its output is still open";
    EXPECT_FALSE(stopped);

    advance(DeviceJobRunner::settleAfterKill);
    loop.runUntil([&] { return stopped; });
    EXPECT_TRUE(logged("job held did not settle before the application quit"));
    EXPECT_FALSE(logged("job escaped did not settle before the application quit"));
    EXPECT_TRUE(fs::is_empty(jobs)) << "a job file outlived the quit";

    ::close(holder);
    // Once the test closes its writer, held ends with the kill status.
    waitEnded("held");
    EXPECT_EQ(sent["held"].back(), failedFinish("held", 9));
}

} // namespace
} // namespace velto
