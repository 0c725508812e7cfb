// The guard of jobs' runners (the built velto-job-guard) through its side in the agent.
#include "VeltoDevice/Runner/GuardedRunner.hpp"
#include "VeltoDevice/Support/SpawnedProcess.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "ScriptFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path guard = VELTO_JOB_GUARD;

/// A runner that is /bin/sh running `script`, with $DIR the test's folder.
ProcessLaunch shell(const std::string& script, const fs::path& folder) {
    ProcessLaunch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"-c", script};
    launch.environment = {{"PATH", "/usr/bin:/bin"}, {"DIR", folder.string()}};
    return launch;
}

/// The line of /proc/<pid>/status that starts with `name`, or empty.
std::string statusLine(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name))
            return line;
    }
    return {};
}

/// Its process group and session, from /proc/<pid>/stat.
std::pair<pid_t, pid_t> groupAndSession(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return {group, session};
}

class GuardedRunnerTest : public ::testing::Test {
protected:
    std::shared_ptr<GuardedRunner> start(const std::string& script) {
        return loop.run(GuardedRunner::start({}, guard, shell(script, folder.path())));
    }

    /// The ids the script wrote to the file NAME, one per line, once it holds `count`.
    std::vector<pid_t> pidsIn(const std::string& name, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            std::vector<pid_t> pids;
            std::ifstream file(folder.path() / name);
            for (std::string line; std::getline(file, line);) {
                if (!line.empty())
                    pids.push_back(static_cast<pid_t>(std::stol(line)));
            }
            if (pids.size() >= count || std::chrono::steady_clock::now() > deadline)
                return pids;
            std::this_thread::sleep_for(5ms);
        }
    }

    testing::AsyncTestLoop loop;
    testing::TemporaryFolder folder;
};

// A child in the runner's group, a grandchild in a session of its own, and one of its children; the
// runner's id in "runner", the others' in "pids".
const std::string family =
    "echo $$ > \"$DIR/runner\"\nsleep 1000 & echo $! >> \"$DIR/pids\"\n"
    "setsid sh -c 'echo $$ >> \"$DIR/pids\"; sleep 1000 & echo $! >> \"$DIR/pids\"; wait' &\n"
    "wait\n";

TEST_F(GuardedRunnerTest, TheRunnersExitStatusOrSignalPassesThroughAndTheGuardThenEnds) {
    struct Case {
        std::string script;
        int status;
    };
    for (const auto& c : {Case{"exit 0", 0}, Case{"printf out; exit 3", 3}, Case{"kill -SEGV $$", SIGSEGV},
                          Case{"kill -TERM $$", SIGTERM}}) {
        SCOPED_TRACE(c.script);
        auto runner = start("ulimit -c 0; " + c.script);
        EXPECT_EQ(loop.run(runner->exited()), c.status);
        EXPECT_EQ(loop.run(runner->exited()), c.status) << "asked again";
        loop.run(runner->end());
        EXPECT_FALSE(runner->kill()) << "the guard has ended";
    }
}

TEST_F(GuardedRunnerTest, TheRunnerGetsTheStreamsAndLeadsASessionOfItsOwnUnderTheGuard) {
    auto launch = shell("echo \"$$ $(cat)\"; echo oops >&2", folder.path());
    launch.input = ProcessLaunch::Stream::pipe;
    auto runner = loop.run(GuardedRunner::start({}, guard, launch));
    loop.run(runner->input->write("hello"));
    runner->input->close();
    std::string output;
    std::array<std::uint8_t, 256> buffer{};
    while (std::size_t count = loop.run(runner->output->readSome(buffer)))
        output.append(reinterpret_cast<const char*>(buffer.data()), count);
    std::string errors;
    while (std::size_t count = loop.run(runner->errors->readSome(buffer)))
        errors.append(reinterpret_cast<const char*>(buffer.data()), count);
    EXPECT_EQ(errors, "oops\n");
    ASSERT_TRUE(output.ends_with(" hello\n")) << output;
    EXPECT_EQ(loop.run(runner->exited()), 0);
    loop.run(runner->end());
}

TEST_F(GuardedRunnerTest, ARunnerThatCannotStartIsAnErrorWithItsReason) {
    ProcessLaunch missing = shell("", folder.path());
    missing.executable = "/nonexistent/node";
    try {
        loop.run(GuardedRunner::start({}, guard, missing));
        FAIL() << "it started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    // A guard that does not speak its part.
    const auto silent = testing::writeShellScript(folder.path() / "silent", "exit 0\n");
    try {
        loop.run(GuardedRunner::start({}, silent, shell("exit 0", folder.path())));
        FAIL() << "it started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EPROTO);
    }
}

TEST_F(GuardedRunnerTest, TerminatingReachesEveryProcessOfTheJobAlsoThoseThatLeftItsGroup) {
    auto runner = start(family);
    auto pids = pidsIn("pids", 3);
    ASSERT_EQ(pids.size(), 3u);
    const pid_t runnerPid = pidsIn("runner", 1).at(0);
    EXPECT_EQ(groupAndSession(runnerPid), std::make_pair(runnerPid, runnerPid))
        << "the runner leads a session of its own";
    EXPECT_TRUE(std::any_of(pids.begin(), pids.end(), [&](pid_t pid) {
        return groupAndSession(pid).second != runnerPid;
    })) << "the grandchild left the runner's session";
    pids.push_back(runnerPid);

    EXPECT_TRUE(runner->terminate());
    EXPECT_EQ(loop.run(runner->exited()), SIGTERM);
    for (pid_t pid : pids)
        EXPECT_TRUE(testing::becomesGone(pid)) << pid;
    loop.run(runner->end());
}

TEST_F(GuardedRunnerTest, WhatOutlivesTheRunnerKeepsTheGuardUntilItIsKilled) {
    // The runner ends at once; what it left (in its group or out of it) goes on holding the output.
    auto runner = start("sleep 1000 & echo $! >> \"$DIR/pids\"\n"
                        "setsid sleep 1000 & echo $! >> \"$DIR/pids\"\nexit 7\n");
    EXPECT_EQ(loop.run(runner->exited()), 7);
    auto pids = pidsIn("pids", 2);
    ASSERT_EQ(pids.size(), 2u);
    for (pid_t pid : pids)
        EXPECT_FALSE(testing::isGone(pid));
    EXPECT_TRUE(runner->kill());
    loop.run(runner->end());
    for (pid_t pid : pids)
        EXPECT_TRUE(testing::becomesGone(pid)) << pid;
}

TEST_F(GuardedRunnerTest, TheEndOfTheControlSocketKillsEveryProcessOfTheJob) {
    // The guard as the agent starts it, whose end of the socket then closes as at the agent's death.
    ProcessLaunch launch = shell("", folder.path());
    launch.executable = guard;
    launch.arguments = {"/bin/sh", "-c", family};
    launch.controlSocket = true;
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    auto pids = pidsIn("pids", 3);
    ASSERT_EQ(pids.size(), 3u);
    pids.push_back(pidsIn("runner", 1).at(0));
    process->control->close();
    for (pid_t pid : pids)
        EXPECT_TRUE(testing::becomesGone(pid)) << pid;
    EXPECT_EQ(loop.run(process->exit()), 0);
}

TEST_F(GuardedRunnerTest, TheEndOfTheThreadThatStartedTheGuardIsNoEndOfTheAgent) {
    // The guard's parent-death signal comes when the thread that started it ends: it looks whether its
    // parent is still the agent, and the job goes on.
    auto launch = shell("read line; exit 5", folder.path());
    launch.input = ProcessLaunch::Stream::pipe;
    boost::asio::thread_pool starting(1);
    auto thread =
        boost::asio::post(starting,
                          boost::asio::use_future([] { return static_cast<pid_t>(::syscall(SYS_gettid)); }))
            .get();
    auto runner = loop.run(GuardedRunner::start(starting.get_executor(), guard, launch));
    starting.join();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Gone from the process's tasks only once its end was told to its children.
    while (fs::exists("/proc/self/task/" + std::to_string(thread)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // The guard has taken the signal once it is no longer pending.
    while (statusLine(runner->guardPid(), "ShdPnd:") != "ShdPnd:\t0000000000000000" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    runner->input->close();
    EXPECT_EQ(loop.run(runner->exited()), 5) << "the job was stopped";
    loop.run(runner->end());
}

} // namespace
} // namespace velto
