// The executable against the project's Node peer: the test enrolls two organizations through the
// library into the agent's scratch home, then starts the agent, which restores and connects them.
#include "VeltoDevice/CommandLineTool/CommandLineLogins.hpp"
#include "VeltoDevice/Enrollment/EnrollmentClient.hpp"
#include "VeltoDevice/Enrollment/EnrollmentListStore.hpp"
#include "VeltoDevice/Enrollment/EnrollmentRequest.hpp"
#include "VeltoDevice/Enrollment/SavedEnrollments.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/HTTP/DeviceIdentity.hpp"
#include "VeltoDevice/Keys/KeychainDeviceKeyring.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"
#include "VeltoDevice/Support/Base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "AgentProcess.hpp"
#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "HeadlessCompositor.hpp"
#include "LibraryEnrollment.hpp"
#include "ScriptFixtures.hpp"
#include "VirtualDisplay.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using namespace std::chrono_literals;

/// The parent of a process, from /proc/<pid>/stat; -1 once it has gone.
pid_t parentOf(pid_t pid) {
    // The command name in stat is in parentheses and may hold spaces or ')', so the fields are
    // read after the last ')'. For "123 (a b) S 1 …" that is state S and parent 1. A process that
    // has gone gives an empty text, and so -1.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    pid_t parent = -1;
    // A failed read leaves parent at -1.
    fields >> state >> parent;
    return parent;
}

/// Whether every one of `pids` is gone by `deadline`, looked at every few milliseconds.
bool goneBy(const std::vector<pid_t>& pids, std::chrono::steady_clock::time_point deadline) {
    // Looks every 5 ms. The deadline is checked only after a look, so processes found gone on the
    // look at the deadline still count.
    for (;;) {
        if (std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return testing::isGone(pid); }))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

// A 1×1 PNG.
constexpr const char* pixel =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

class AgentEndToEndTest : public ::testing::Test {
protected:
    // Skips where the agent cannot run or outside the private keyring, which the agent reads
    // enrollments back from. The peer comes first because the agent needs its certificate file.
    void SetUp() override {
        if (auto reason = AgentProcess::unavailableReason())
            GTEST_SKIP() << *reason;
        if (!std::getenv("VELTO_REQUIRE_SECRET_SERVICE"))
            GTEST_SKIP() << "needs the private keyring of scripts/with-keyring.sh";
        peer = std::make_unique<testing::EndToEndPeer>();
        agent = std::make_unique<AgentProcess>();
        // The agent trusts the peer's test certificate authority through OpenSSL's SSL_CERT_FILE.
        agent->setVariable("SSL_CERT_FILE", peer->caFile().string());
    }

    /// Enrolls through the library as the agent would have, saving into the agent's home.
    Enrollment enrollInto(const std::string& code, const Json& organization) {
        return testing::enrollThroughLibrary(*peer, loop, code, organization, listFile());
    }

    // Reads the same enrollment list the agent reads, with the standard keyring.
    SavedEnrollments saved() const {
        return SavedEnrollments(KeychainDeviceKeyring::standard(),
                                std::make_shared<EnrollmentListStore>(listFile()));
    }
    std::filesystem::path listFile() const { return agent->home() / "data" / "Velto" / "enrollments.json"; }

    Json sessions() const { return peer->control("GET", "/control/connect/sessions")["sessions"]; }
    /// Open sessions; with `welcomed`, only those the peer has welcomed (their hello has arrived).
    int openSessions(bool welcomed) const {
        int open = 0;
        // An open session counts, and with `welcomed` only one whose hello the peer has taken as
        // well.
        for (const auto& session : sessions())
            open += session["open"].get<bool>() && (!welcomed || session["welcomed"].get<bool>()) ? 1 : 0;
        return open;
    }
    /// Waits until the peer counts `count` open sessions, all welcomed.
    bool waitForOpenSessions(int count) const {
        // 200 looks 50 ms apart, about 10 s. Both counts equal to `count` means every open session
        // is welcomed, and a count of 0 means none is open.
        for (int i = 0; i < 200; ++i) {
            if (openSessions(false) == count && openSessions(true) == count)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /// The first frame of `type` that a session received for the job, or null.
    Json jobFrame(const std::string& type, const std::string& jobId) const {
        // Sessions and frames are taken in the peer's order. A frame with no jobId compares as "".
        for (const auto& session : sessions()) {
            for (const auto& frame : session["frames"]) {
                if (frame["type"] == type && frame.value("jobId", "") == jobId)
                    return frame;
            }
        }
        return nullptr;
    }
    Json waitForJobFrame(const std::string& type, const std::string& jobId) const {
        // The same 10 s of looks as for sessions; null when no such frame came.
        for (int i = 0; i < 200; ++i) {
            auto frame = jobFrame(type, jobId);
            if (!frame.is_null())
                return frame;
            std::this_thread::sleep_for(50ms);
        }
        return nullptr;
    }
    std::filesystem::path jobFolder() const { return agent->home() / "runtime" / "velto-jobs"; }
    // Checks that the folder exists first, because is_empty throws on a missing path.
    bool hasJobFiles() const {
        return std::filesystem::exists(jobFolder()) && !std::filesystem::is_empty(jobFolder());
    }
    /// Offers a job whose runner stand-in takes `steps`, on every session or on the newest alone.
    void offerJob(const std::string& jobId, Json steps, bool newestSessionOnly = false) {
        // A version 1 job.offer frame. The standIn steps tell the peer's runner what to do, and
        // the other fields are fixed values the tests do not vary.
        Json job = {{"jobId", jobId},
                    {"reviewId", "review-1"},
                    {"harness", "claude-code"},
                    {"repository", {{"owner", "acme"}, {"name", "api"}}},
                    {"standIn", {{"steps", std::move(steps)}}}};
        Json request = {{"frame", {{"v", 1}, {"type", "job.offer"}, {"job", job}}}};
        // The newest session is taken to be the last one the peer lists.
        if (newestSessionOnly)
            request["session"] = sessions().back()["session"];
        peer->control("POST", "/control/connect/send", request);
    }

    /// Offers a job to the newest session whose runner ignores SIGTERM and starts two children, waits
    /// until it runs, and returns the process ids of the runner and its children.
    std::vector<pid_t> startStubbornJob(testing::ChildProcess& process, const std::string& jobId) {
        // Steps: ignore SIGTERM, start two children, then wait. The ids come from the job's first
        // job.event frame: runner first, then the children. The list is empty when no event came,
        // which callers catch by asserting its size is 3.
        offerJob(jobId, Json::array({{{"ignoreTerm", true}}, {{"children", 2}}, {{"wait", true}}}), true);
        EXPECT_TRUE(AgentProcess::waitForLine(process, "runner info: started job " + jobId));
        auto event = waitForJobFrame("job.event", jobId);
        std::vector<pid_t> pids;
        if (event.is_null())
            return pids;
        pids.push_back(event["event"]["runner"].get<pid_t>());
        for (const auto& pid : event["event"]["pids"])
            pids.push_back(pid.get<pid_t>());
        return pids;
    }

    /// Whether every process that runs in the agent's scratch home (its children and theirs, whatever
    /// their session) ends within a few seconds.
    bool processesOfTheAgentEnd() const {
        // Finds processes by the agent's HOME in /proc/<pid>/environ, a list of NUL-terminated
        // entries, so a process that left the agent's session or process group is still found.
        // Entries that are not all digits, such as self, are skipped.
        const std::string home = "HOME=" + agent->home().string();
        std::vector<pid_t> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream environ(entry.path() / "environ", std::ios::binary);
            for (std::string variable; std::getline(environ, variable, '\0');) {
                if (variable == home) {
                    found.push_back(static_cast<pid_t>(std::stol(name)));
                    break;
                }
            }
        }
        // Every process found has to end. The first one that does not fails the check without
        // looking at the rest.
        for (pid_t pid : found) {
            if (!testing::becomesGone(pid))
                return false;
        }
        return true;
    }

    // The event loop that enrollment through the library runs on.
    testing::AsyncTestLoop loop;
    std::unique_ptr<testing::EndToEndPeer> peer;
    std::unique_ptr<AgentProcess> agent;
};

TEST_F(AgentEndToEndTest, RestoresConnectsFollowsProfilesSleepsWakesAndRestoresAgain) {
    auto acme = enrollInto("AAAA1111", {{"id", "org-a"}, {"name", "Acme"}, {"photoVersion", "p1"}});
    auto bolt = enrollInto("BBBB2222", {{"id", "org-b"}, {"name", "Bolt"}});
    peer->control("POST", "/control/organization-photo",
                  {{"organizationId", "org-a"}, {"data", pixel}, {"etag", "\"p1\""}});
    // A name saved before the organization was renamed: the welcome's profile brings the new one.
    auto list = EnrollmentListStore(listFile()).load();
    for (auto& saved : list) {
        if (saved.deviceId == acme.deviceId)
            saved.organization.name = "Acme (old)";
    }
    EnrollmentListStore(listFile()).save(list);
    // Reads the list from disk each time, so it sees what the running agent writes.
    auto savedName = [&] {
        for (const auto& saved : EnrollmentListStore(listFile()).load()) {
            if (saved.deviceId == acme.deviceId)
                return saved.organization.name;
        }
        return std::string();
    };

    // Bolt is the second enrollment; its connected line is the one waited for before both sessions
    // are checked.
    auto process = agent->start({});
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: connection " + bolt.deviceId + ": connected(" +
                                                        bolt.deviceId + ")"));
    ASSERT_TRUE(waitForOpenSessions(2));
    // The first frame on each session has to be the hello, with no problems the peer found in it.
    for (const auto& session : sessions()) {
        ASSERT_FALSE(session["frames"].empty()) << session.dump();
        const auto& hello = session["frames"][0];
        EXPECT_EQ(hello["type"], "hello");
        EXPECT_EQ(hello["appVersion"], "0.1.0");
        EXPECT_EQ(hello["capacity"], 0) << "lending is off until the user chooses it";
        EXPECT_TRUE(session["helloProblems"].empty()) << session["helloProblems"].dump();
    }

    // The profile renamed the record, the picture arrived, the scopes were read, and the velto command
    // has a login for each organization.
    const auto photo = agent->home() / "data" / "Velto" / "photos" / acme.deviceId;
    const CommandLineLogins logins(agent->home() / ".velto" / "device-logins.json");
    auto loginIds = [&] {
        std::set<std::string> ids;
        for (const auto& login : logins.logins())
            ids.insert(login.deviceId);
        return ids;
    };
    bool settled = false;
    // About 10 s, 200 looks 50 ms apart, for all four effects to hold at the same time.
    for (int i = 0; i < 200 && !settled; ++i) {
        auto requests = peer->stats()["requests"];
        bool scopesRead = false;
        for (const auto& request : requests)
            scopesRead = scopesRead || request["path"] == "/api/devices/" + acme.deviceId + "/scopes";
        settled = scopesRead && std::filesystem::exists(photo) && savedName() == "Acme" &&
                  loginIds() == std::set<std::string>{acme.deviceId, bolt.deviceId};
        if (!settled)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(settled) << "profile, picture, scopes and logins";

    // A job that runs until it is stopped: sleeping cancels it.
    const auto waiting = Json::array({{{"wait", true}}});
    offerJob("job-1", waiting);
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "runner info: started job job-1"));

    // The system sleep is simulated through the agent's test channel. "released" is the line that
    // answers the sleep.
    agent->sendSystem("sleep");
    EXPECT_TRUE(agent->waitForSystemLine("released"));
    EXPECT_TRUE(AgentProcess::waitForLine(*process, "runner info: job job-1 ended"))
        << "sleep ends the running job";
    EXPECT_TRUE(waitForOpenSessions(0)) << "sleep closes every socket";
    agent->sendSystem("wake");
    EXPECT_TRUE(waitForOpenSessions(2)) << "waking reconnects";

    // Quitting ends a running job first, and the whole quit stays within its 5 s: the shutdown
    // watchdog would end it with status 1.
    offerJob("job-2", waiting);
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "runner info: started job job-2"));
    // The quit by SIGTERM has to cancel the running job and still exit with 0.
    kill(process->pid(), SIGTERM);
    EXPECT_TRUE(AgentProcess::waitForLine(*process, "runner info: cancelling job job-2"));
    EXPECT_EQ(process->wait(), 0);
    EXPECT_TRUE(waitForOpenSessions(0));

    // A second start on the same home finds the enrollments again.
    auto relaunched = agent->start({});
    EXPECT_TRUE(AgentProcess::waitForLine(*relaunched, "app info: restored enrollment in Bolt"));
    EXPECT_TRUE(waitForOpenSessions(2)) << "a relaunch restores both organizations";
    kill(relaunched->pid(), SIGTERM);
    EXPECT_EQ(relaunched->wait(), 0);
}

TEST_F(AgentEndToEndTest, ATerminationAtAnyMomentEndsWithStatusZeroAndLeavesNothingBehind) {
    auto acme = enrollInto("EEEE5555", {{"id", "org-e"}, {"name", "Acme"}});
    enrollInto("FFFF6666", {{"id", "org-f"}, {"name", "Bolt"}});
    // The shortest window the device takes: a proof every second or so on each socket.
    peer->control("POST", "/control/connect/config", {{"renewWithinMs", 1000}});
    auto proofs = [this] {
        std::size_t count = 0;
        for (const auto& session : sessions())
            count += session["proofs"].size();
        return count;
    };
    const std::string connection = "app info: connection " + acme.deviceId + ": ";
    struct Moment {
        const char* name;
        std::function<bool(testing::ChildProcess&)> reach;
    };
    // Each moment waits until the agent is there, or returns false, which stops the loop through
    // the ASSERT.
    const std::vector<Moment> moments{
        {"as soon as it holds its termination signals",
         [](testing::ChildProcess& process) { return AgentProcess::waitUntilItHandlesTermination(process); }},
        {"restoring",
         [](testing::ChildProcess& process) {
             return AgentProcess::waitForLine(process, "app info: restored enrollment in Acme");
         }},
        {"making its first window",
         [](testing::ChildProcess& process) {
             // Setup is unfinished: its window is the first, and the menu's waits for a later start.
             return AgentProcess::waitForLine(process, "app info: the setup window opens");
         }},
        {"connecting",
         [&](testing::ChildProcess& process) {
             return AgentProcess::waitForLine(process, connection + "connecting");
         }},
        {"renewing",
         [&](testing::ChildProcess&) {
             // Counts the proofs before the sessions are up, then waits up to 5 s (200 × 25 ms)
             // for a proof beyond that count.
             const auto before = proofs();
             if (!waitForOpenSessions(2))
                 return false;
             for (int i = 0; i < 200 && proofs() == before; ++i)
                 std::this_thread::sleep_for(25ms);
             return proofs() > before;
         }},
        {"going to sleep",
         [&](testing::ChildProcess&) {
             if (!waitForOpenSessions(2))
                 return false;
             // Sends sleep without waiting for "released", so the SIGTERM lands while the agent is
             // going to sleep.
             agent->sendSystem("sleep");
             return true;
         }},
        {"waking",
         [&](testing::ChildProcess&) {
             if (!waitForOpenSessions(2))
                 return false;
             agent->sendSystem("sleep");
             if (!agent->waitForSystemLine("released"))
                 return false;
             agent->sendSystem("wake");
             return true;
         }},
    };
    // Each moment starts a new agent on the same home, so each one restores first. After every
    // SIGTERM it needs exit 0, no open socket, no process with the home left, and an empty job
    // folder.
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        auto process = agent->start({});
        ASSERT_TRUE(moment.reach(*process));
        kill(process->pid(), SIGTERM);
        EXPECT_EQ(process->wait(), 0);
        EXPECT_TRUE(waitForOpenSessions(0));
        EXPECT_TRUE(processesOfTheAgentEnd());
        EXPECT_FALSE(hasJobFiles());
    }
}

TEST_F(AgentEndToEndTest, WithoutADisplayRunsWindowlessConnectsRunsJobsAndTakesLinks) {
    auto acme = enrollInto("CCCC3333", {{"id", "org-c"}, {"name", "Acme"}});
    // No DISPLAY, no WAYLAND_DISPLAY and no platform asked for: Qt alone would abort here.
    agent->removeVariable("QT_QPA_PLATFORM");
    auto process = agent->start({});
    ASSERT_TRUE(
        AgentProcess::waitForLine(*process, "app info: no display: no windows or tray will be shown"));
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: connection " + acme.deviceId + ": connected(" +
                                                        acme.deviceId + ")"));
    ASSERT_TRUE(waitForOpenSessions(1));

    offerJob("job-windowless", Json::array({{{"wait", true}}}));
    EXPECT_TRUE(AgentProcess::waitForLine(*process, "runner info: started job job-windowless"));

    // A second start with a link after "--" finds the first one, hands the link over and exits
    // with 0.
    auto second = agent->start({"--", "velto://enroll?server=https://velto.example&code=AAAA-1111"});
    EXPECT_EQ(second->wait(), 0) << "a later start hands its link over and exits";
    EXPECT_TRUE(AgentProcess::waitForLine(
        *process,
        "app info: the enrollment prompt would open in the enrollment window: it waits for confirmation"))
        << "no window is made without a display";

    kill(process->pid(), SIGTERM);
    EXPECT_EQ(process->wait(), 0);
}

TEST_F(AgentEndToEndTest, QuittingGivesAStubbornJobItsGraceThenKillsItAndClosesEverySocketWithGoingAway) {
    std::vector<Enrollment> enrollments;
    // Ten organizations, org-0 to org-9, with codes CCCC0000 to CCCC0009, so ten sessions are open
    // when the job runs.
    for (int index = 0; index < 10; ++index) {
        enrollments.push_back(enrollInto(
            "CCCC000" + std::to_string(index),
            {{"id", "org-" + std::to_string(index)}, {"name", "Organization " + std::to_string(index)}}));
    }
    auto process = agent->start({});
    ASSERT_TRUE(waitForOpenSessions(10));

    auto pids = startStubbornJob(*process, "job-q");
    ASSERT_EQ(pids.size(), 3u);
    ASSERT_TRUE(hasJobFiles());

    // The time from SIGTERM to the exit, which has to include the stubborn job's grace.
    const auto asked = std::chrono::steady_clock::now();
    kill(process->pid(), SIGTERM);
    // Status 0 is the upper bound: the shutdown watchdog ends a quit that outlasts its limit with 1.
    // The time to the exit also holds the sanitizers' work at exit, which a busy machine stretches.
    EXPECT_EQ(process->wait(), 0);
    const auto took = std::chrono::steady_clock::now() - asked;
    // At least 2 s has to pass, because a runner that ignores SIGTERM is killed only after its
    // grace.
    EXPECT_GE(took, 2s) << "the job got no grace";

    for (pid_t pid : pids)
        EXPECT_TRUE(testing::becomesGone(pid)) << "a process of the job's group outlived the agent";
    EXPECT_FALSE(hasJobFiles()) << "the job's document outlived the agent";
    auto finish = jobFrame("job.finish", "job-q");
    ASSERT_FALSE(finish.is_null()) << "no finish reached the server";
    EXPECT_EQ(finish["result"]["status"], "failed");
    // Close code 1001 is the WebSocket "going away" status.
    int goingAway = 0;
    for (const auto& session : sessions()) {
        EXPECT_FALSE(session["open"].get<bool>());
        if (session["closed"].is_object() && session["closed"]["code"] == 1001)
            ++goingAway;
    }
    EXPECT_EQ(goingAway, 10) << sessions().dump();
}

/// How the agent ends in a row of the table below: killed, aborted, or its display gone under it.
enum class Ending { killed, aborted, xServerGone, westonGone, swayGone };

// One row of the table: a name for SCOPED_TRACE and the way the agent ends.
struct EndCase {
    std::string name;
    Ending ending;
};

TEST_F(AgentEndToEndTest, HoweverTheAgentEndsNothingOfItsJobOutlivesItAndTheNextStartRestoresEverything) {
    enrollInto("GGGG7777", {{"id", "org-g"}, {"name", "Acme"}});
    enrollInto("HHHH8888", {{"id", "org-h"}, {"name", "Bolt"}});
    // The device count before any agent starts; a later start must not make a new device.
    const auto devices = peer->control("GET", "/control/devices")["devices"].size();
    const auto runtime = agent->home() / "runtime";
    const std::vector<EndCase> ends{
        {"SIGKILL", Ending::killed},
        {"abort", Ending::aborted},
        {"the X server killed", Ending::xServerGone},
        {"weston killed", Ending::westonGone},
        {"sway killed", Ending::swayGone},
    };
    // The round number makes each job's id unique, so jobFrame, which takes the first match, never
    // finds an earlier round's frames.
    int round = 0;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        ++round;
        std::unique_ptr<testing::VirtualDisplay> xServer;
        std::unique_ptr<testing::HeadlessCompositor> compositor;
        pid_t display = -1;
        // A display case is skipped where its server is missing, but the round number still goes
        // up.
        if (end.ending == Ending::xServerGone) {
            if (!testing::VirtualDisplay::isAvailable())
                continue;
            xServer = std::make_unique<testing::VirtualDisplay>();
            ASSERT_FALSE(xServer->name().empty()) << "Xvfb did not start";
            agent->removeVariable("QT_QPA_PLATFORM");
            agent->setVariable("DISPLAY", xServer->name());
            display = xServer->pid();
        } else if (end.ending == Ending::westonGone || end.ending == Ending::swayGone) {
            const auto kind = end.ending == Ending::westonGone ? testing::HeadlessCompositor::Kind::weston
                                                               : testing::HeadlessCompositor::Kind::sway;
            if (!testing::HeadlessCompositor::isAvailable(kind))
                continue;
            compositor = std::make_unique<testing::HeadlessCompositor>(kind, false);
            ASSERT_TRUE(compositor->isRunning()) << compositor->transcript();
            agent->removeVariable("QT_QPA_PLATFORM");
            agent->setVariable("WAYLAND_DISPLAY", compositor->waylandDisplay());
            display = compositor->pid();
        }
        // display stays -1 unless a display server was started, so only the display cases count as
        // displays that go.
        const bool displayGoes = display > 0;

        auto process = agent->start({});
        ASSERT_TRUE(waitForOpenSessions(2));
        if (displayGoes) {
            ASSERT_TRUE(AgentProcess::waitForLine(*process, end.ending == Ending::xServerGone
                                                                ? "app info: windows on X11"
                                                                : "app info: windows on Wayland"));
        }
        // The runner's child and the child's own child, which left for a session of its own.
        const std::string jobId = "job-end-" + std::to_string(round);
        // The family step starts a child of the runner and that child's own child, which leaves
        // for a session of its own.
        offerJob(jobId, Json::array({{{"family", true}}, {{"wait", true}}}), true);
        ASSERT_TRUE(AgentProcess::waitForLine(*process, "runner info: started job " + jobId));
        auto event = waitForJobFrame("job.event", jobId);
        ASSERT_FALSE(event.is_null());
        ASSERT_EQ(event["event"]["kind"], "family");
        const pid_t runner = event["event"]["runner"].get<pid_t>();
        // The runner's parent is watched too, so it has to end along with the runner.
        std::vector<pid_t> job{runner, event["event"]["child"].get<pid_t>(),
                               event["event"]["grandchild"].get<pid_t>(), parentOf(runner)};
        for (pid_t pid : job)
            ASSERT_FALSE(testing::isGone(pid)) << pid;

        const auto ended = std::chrono::steady_clock::now();
        // The agent is killed or aborted, or else its display server is killed under it while the
        // agent is left to react.
        if (end.ending == Ending::killed)
            ::kill(process->pid(), SIGKILL);
        else if (end.ending == Ending::aborted)
            ::kill(process->pid(), SIGABRT);
        else
            ::kill(display, SIGKILL);
        // All four processes have to be gone within 2 s of the kill.
        EXPECT_TRUE(goneBy(job, ended + 2s)) << "a process of the job outlived the agent";
        EXPECT_TRUE(waitForOpenSessions(0)) << "the peer still holds a socket of the agent";

        if (displayGoes) {
            // Qt ends the process with status 1 once the quit is over: the job stopped as at SIGTERM, the
            // sockets closed and the instance's files gone.
            EXPECT_TRUE(
                AgentProcess::waitForLine(*process, "app notice: the display went away: Velto quits"));
            EXPECT_TRUE(AgentProcess::waitForLine(*process, "runner info: cancelling job " + jobId));
            // A lost display ends the agent with status 1, after the same quit as at SIGTERM.
            EXPECT_EQ(process->wait(), 1);
            auto finish = jobFrame("job.finish", jobId);
            ASSERT_FALSE(finish.is_null()) << "no finish reached the server";
            EXPECT_EQ(finish["result"]["status"], "failed");
            EXPECT_FALSE(std::filesystem::exists(runtime / "app.velto.desktop.socket"));
            EXPECT_FALSE(std::filesystem::exists(runtime / "app.velto.desktop.lock"));
            EXPECT_FALSE(hasJobFiles());
        } else {
            // A killed or aborted agent does no quit, so its job's file stays for the next start
            // to remove.
            process->wait();
            EXPECT_TRUE(hasJobFiles()) << "its document is the next start's to remove";
        }

        // The next start runs offscreen with no display variables, whichever display this round
        // used.
        agent->setVariable("QT_QPA_PLATFORM", "offscreen");
        agent->removeVariable("DISPLAY");
        agent->removeVariable("WAYLAND_DISPLAY");
        auto next = agent->start({});
        EXPECT_TRUE(AgentProcess::waitForLine(*next, "app info: restored enrollment in Bolt"));
        EXPECT_TRUE(waitForOpenSessions(2)) << "the next start restores both organizations";
        EXPECT_FALSE(hasJobFiles());
        // The same device count means the next start restored the organizations and did not enroll
        // them again.
        EXPECT_EQ(peer->control("GET", "/control/devices")["devices"].size(), devices) << "enrolled twice";
        EXPECT_EQ(EnrollmentListStore(listFile()).load().size(), 2u);
        kill(next->pid(), SIGTERM);
        EXPECT_EQ(next->wait(), 0);
        EXPECT_TRUE(waitForOpenSessions(0));
    }
}

TEST_F(AgentEndToEndTest, AStartAfterACrashRemovesTheDocumentOfTheJobThatWasRunningAndLeavesOthersProcesses) {
    enrollInto("DDDD4444", {{"id", "org-d"}, {"name", "Dent"}});
    auto process = agent->start({});
    ASSERT_TRUE(waitForOpenSessions(1));
    auto pids = startStubbornJob(*process, "job-k");
    ASSERT_EQ(pids.size(), 3u);
    // SIGKILL gives the agent no quit, yet the job's processes still have to end.
    kill(process->pid(), SIGKILL);
    process->wait();
    for (pid_t pid : pids)
        EXPECT_TRUE(testing::becomesGone(pid)) << "the job outlived the agent";
    // The job's file survives the kill.
    ASSERT_TRUE(hasJobFiles());

    // A runner that an earlier version without a guard left running: the next start cannot tell it from
    // any other program of the user's, and leaves it alone.
    std::ofstream(jobFolder() / "left.json")
        << R"({"jobId":"job-left","standIn":{"steps":[{"print":{"v":1,"type":"job.event"}},{"wait":true}]}})";
    // Started by the test itself with env -i, so it holds only HOME and PATH and runs from a
    // hand-written file in the job folder.
    testing::ChildProcess left("env", {"-i", "HOME=" + agent->home().string(), "PATH=/usr/bin:/bin", "node",
                                       (testing::EndToEndPeer::directory() / "runner.mjs").string(), "device",
                                       "run", "--job", (jobFolder() / "left.json").string()});
    // A line on its output means it read its file and printed the job.event step.
    ASSERT_TRUE(left.readLine(20s)) << "it did not read its document";

    auto relaunched = agent->start({});
    // Two files: the one left by job-k and left.json.
    EXPECT_TRUE(
        AgentProcess::waitForLine(*relaunched, "runner info: removed 2 job file(s) left by an earlier run"));
    EXPECT_FALSE(hasJobFiles());
    EXPECT_TRUE(waitForOpenSessions(1));
    // The runner started by hand keeps running through the next start and through that start's
    // quit.
    EXPECT_FALSE(testing::isGone(left.pid())) << "a process it cannot prove its own was ended";
    kill(relaunched->pid(), SIGTERM);
    EXPECT_EQ(relaunched->wait(), 0);
    EXPECT_FALSE(testing::isGone(left.pid()));
}

} // namespace
} // namespace velto
