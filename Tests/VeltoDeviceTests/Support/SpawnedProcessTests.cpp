/*
 * Exercises SpawnedProcess end to end by starting real programs such as /bin/sh, /bin/cat and
 * /bin/sleep, then checking what the child sees through /proc and what the parent gets back. Each
 * test builds a ProcessLaunch, hands it with an AsyncTestLoop executor to SpawnedProcess::spawn,
 * and drives the returned shared process through loop.run. The helpers readAll and finish drain
 * the piped outputs before awaiting the exit, and shell wraps a command line in sh -c. The one
 * test that changes the parent's signal state restores it right after its spawn, so later tests
 * start from the same state.
 */
#include "VeltoDevice/Support/SpawnedProcess.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "ScriptFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

using testing::AsyncTestLoop;
using testing::TemporaryFolder;

// Collects a pipe until a read yields zero bytes, appending only the count each read returned,
// since the buffer is reused and its tail may still hold bytes from an earlier read.
boost::asio::awaitable<std::string> readAll(PipeEnd& pipe) {
    std::string text;
    std::array<std::uint8_t, 4096> buffer{};
    while (std::size_t count = co_await pipe.readSome(buffer))
        text.append(reinterpret_cast<const char*>(buffer.data()), count);
    co_return text;
}

// The three results finish gathers; a string stays empty for a stream the launch did not pipe.
struct Finished {
    std::string output;
    std::string errors;
    int exitCode = 0;
};

/// Reads both outputs to their end, then waits for the exit.
boost::asio::awaitable<Finished> finish(std::shared_ptr<SpawnedProcess> process) {
    Finished finished;
    // A null output or errors member, as after a null-device launch, is skipped and leaves its
    // string empty.
    if (process->output)
        finished.output = co_await readAll(*process->output);
    if (process->errors)
        finished.errors = co_await readAll(*process->errors);
    finished.exitCode = co_await process->exit();
    co_return finished;
}

// Wraps a command in /bin/sh -c. The default environment holds only a PATH so that tools such as
// sleep and ls resolve; passing {} gives the shell no variables at all.
ProcessLaunch shell(std::string command, Environment environment = {{"PATH", "/usr/bin:/bin"}}) {
    ProcessLaunch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"-c", std::move(command)};
    launch.environment = std::move(environment);
    return launch;
}

/// The value of a "Name:\tvalue" line of /proc/<pid>/status text.
std::string statusField(const std::string& status, const std::string& name) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        // Example: for name "SigBlk" and the line "SigBlk:\t0000000000000000", the prefix test
        // matches at position 0 and the value search starts at index 7, just past the colon,
        // skipping spaces and tabs. With no matching line the result is empty.
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return {};
}

TEST(SpawnedProcess, HandsBackBothOutputsAndTheExitStatus) {
    AsyncTestLoop loop;
    // The 3 given to exit comes back both from the awaited exit and from exitCode once the child
    // is reaped.
    auto process = SpawnedProcess::spawn(loop.executor(), shell("printf out; printf err >&2; exit 3", {}));
    auto finished = loop.run(finish(process));
    EXPECT_EQ(finished.output, "out");
    EXPECT_EQ(finished.errors, "err");
    EXPECT_EQ(finished.exitCode, 3);
    EXPECT_TRUE(process->isReaped());
    EXPECT_EQ(process->exitCode(), 3);
    // Reaped: the answer stays, and its group is no longer signalled.
    EXPECT_EQ(loop.run(process->exit()), 3);
    // Once reaped, both signalling calls refuse and return false.
    EXPECT_FALSE(process->signalGroup(SIGTERM));
    EXPECT_FALSE(process->signalLeader(SIGTERM));
}

TEST(SpawnedProcess, GivesTheChildExactlyItsEnvironment) {
    AsyncTestLoop loop;
    ProcessLaunch launch;
    launch.executable = "/usr/bin/env";
    launch.environment = {{"A", "1"}, {"B", "two words"}};
    EXPECT_EQ(loop.run(finish(SpawnedProcess::spawn(loop.executor(), launch))).output, "A=1\nB=two words\n");

    launch.environment = {};
    EXPECT_EQ(loop.run(finish(SpawnedProcess::spawn(loop.executor(), launch))).output, "");
}

TEST(SpawnedProcess, ADeathBySignalReportsTheSignalsNumber) {
    AsyncTestLoop loop;
    // The shell kills itself, so the reported code is the signal's number rather than a normal
    // exit status.
    EXPECT_EQ(loop.run(finish(SpawnedProcess::spawn(loop.executor(), shell("kill -TERM $$")))).exitCode,
              SIGTERM);

    ProcessLaunch sleeper;
    sleeper.executable = "/bin/sleep";
    sleeper.arguments = {"1000"};
    auto process = SpawnedProcess::spawn(loop.executor(), sleeper);
    // signalLeader succeeds while the sleeper is alive and unreaped, and its death is reported as
    // SIGKILL's number.
    EXPECT_TRUE(process->signalLeader(SIGKILL));
    EXPECT_EQ(loop.run(finish(process)).exitCode, SIGKILL);
}

TEST(SpawnedProcess, TheChildLeadsItsOwnSessionWithoutATerminal) {
    AsyncTestLoop loop;
    ProcessLaunch launch;
    launch.executable = "/bin/cat";
    launch.arguments = {"/proc/self/stat"};
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    // The command name in parentheses may itself hold spaces or ')', so the fields below are read
    // after the last ')', skipping it and the space that follows.
    auto stat = loop.run(finish(process)).output;
    // pid (comm) state ppid pgrp session tty_nr ...
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    // terminal starts at -1 so that a failed parse cannot pass as 0, the value for no controlling
    // terminal.
    long parent = 0, group = 0, session = 0, terminal = -1;
    fields >> state >> parent >> group >> session >> terminal;
    // The parent is this test process itself, and the group and session ids equal the child's pid,
    // so the child leads a new group and session.
    EXPECT_EQ(parent, ::getpid());
    EXPECT_EQ(group, process->pid());
    EXPECT_EQ(session, process->pid());
    EXPECT_EQ(terminal, 0);
}

TEST(SpawnedProcess, TheChildStartsWithDefaultSignalsAndNoneBlocked) {
    AsyncTestLoop loop;
    // What the parent has set must not reach the child: a blocked signal, an ignored one, and the
    // library's own ignored SIGPIPE.
    sigset_t blocked, previousMask;
    // SIGUSR1 is blocked in this thread's mask and SIGINT ignored process-wide, both before the
    // spawn, where the child could inherit them.
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    struct sigaction ignore {
    }, previousAction{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &previousAction);

    ProcessLaunch launch;
    launch.executable = "/bin/cat";
    launch.arguments = {"/proc/self/status"};
    auto status = loop.run(finish(SpawnedProcess::spawn(loop.executor(), launch))).output;

    ::sigaction(SIGINT, &previousAction, nullptr);
    // Restoring right after the spawn keeps the changed mask and handler from reaching later
    // tests, whatever the checks below find.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    // An all-zero SigBlk mask means the child blocks no signal, though the spawning thread had
    // SIGUSR1 blocked.
    EXPECT_EQ(statusField(status, "SigBlk"), "0000000000000000");
    // glibc's spawn leaves its own two internal signals (32 and 33, below SIGRTMIN) ignored; no
    // program can use them. Every other signal is at its default.
    auto ignored = std::stoull(statusField(status, "SigIgn"), nullptr, 16);
    // SigIgn is a hexadecimal mask in which bit n-1 stands for signal n, so bits 31 and 32 are
    // signals 32 and 33; every other bit, SIGINT's and SIGPIPE's included, must be clear.
    EXPECT_EQ(ignored & ~((1ull << 31) | (1ull << 32)), 0u) << statusField(status, "SigIgn");

    // In the parent, by contrast, SIGPIPE stays ignored after the spawn, so a write to a closed
    // pipe fails with an error instead of ending this process.
    struct sigaction pipeAction {};
    ::sigaction(SIGPIPE, nullptr, &pipeAction);
    EXPECT_EQ(pipeAction.sa_handler, SIG_IGN) << "SIGPIPE is ignored once a child has been spawned";
}

TEST(SpawnedProcess, NoDescriptorOfOursReachesAChild) {
    AsyncTestLoop loop;
    // One descriptor opened without close-on-exec, and the pipes of another child still running.
    int leaked = ::open("/dev/null", O_RDONLY);
    // The descriptor stays open without close-on-exec across the next spawns, and the running
    // child's input pipe adds the parent's write end to the table as well.
    ASSERT_GE(leaked, 0);
    ProcessLaunch other = shell("read line");
    other.input = ProcessLaunch::Stream::pipe;
    auto running = SpawnedProcess::spawn(loop.executor(), other);

    // The trailing : keeps ls from being the shell's last command, so ls runs as a child and $$
    // names the shell, whose listing must show only standard input, output and errors.
    auto listing = loop.run(finish(SpawnedProcess::spawn(loop.executor(), shell("ls /proc/$$/fd; :"))));
    EXPECT_EQ(listing.output, "0\n1\n2\n");

    ::close(leaked);
    // Closing the write end gives read an end of file, on which it fails and the shell exits with
    // 1.
    running->input->close();
    EXPECT_EQ(loop.run(finish(running)).exitCode, 1);
}

TEST(SpawnedProcess, AControlSocketIsTheChildsDescriptorThreeBothWays) {
    AsyncTestLoop loop;
    // The shell lists its descriptors, then reads one line from descriptor 3 and echoes it back on
    // the same descriptor.
    ProcessLaunch launch = shell("ls /proc/$$/fd; read line <&3; echo \"got $line\" >&3");
    launch.controlSocket = true;
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    ASSERT_TRUE(process->control);
    // writeNow returns the count of bytes written, 5 for "ping\n".
    EXPECT_EQ(process->control->writeNow("ping\n"), 5u);
    EXPECT_EQ(loop.run(readAll(*process->control)), "got ping\n") << "its end is the child's exit";
    auto finished = loop.run(finish(process));
    // The listing shows descriptor 3 beside the standard three and nothing else.
    EXPECT_EQ(finished.output, "0\n1\n2\n3\n");
    EXPECT_EQ(finished.exitCode, 0);
    // After the exit, an immediate write reports nothing written as nullopt instead of throwing.
    EXPECT_EQ(process->control->writeNow("late"), std::nullopt) << "the child has gone";
}

TEST(SpawnedProcess, InputIsTheNullDeviceOrAPipe) {
    AsyncTestLoop loop;
    ProcessLaunch launch;
    launch.executable = "/bin/cat";
    // With input left at its default, cat reads the null device, ends at once with no output and
    // exits 0.
    auto finished = loop.run(finish(SpawnedProcess::spawn(loop.executor(), launch)));
    EXPECT_EQ(finished.output, "");
    EXPECT_EQ(finished.exitCode, 0);

    launch.input = ProcessLaunch::Stream::pipe;
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    // The write is awaited to completion before the close, and the close gives cat its end of file
    // so that finish can end.
    loop.run(process->input->write("hello"));
    process->input->close();
    EXPECT_EQ(loop.run(finish(process)).output, "hello");
}

TEST(SpawnedProcess, AWriteToAChildThatHasGoneIsABrokenPipe) {
    AsyncTestLoop loop;
    ProcessLaunch launch;
    launch.executable = "/bin/true";
    launch.input = ProcessLaunch::Stream::pipe;
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    // Waiting for the exit first makes sure the child's read end is gone before the write is
    // tried; the awaited write then throws a system_error carrying broken_pipe.
    loop.run(process->exit());
    try {
        loop.run(process->input->write("late"));
        FAIL() << "the write succeeded";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), boost::asio::error::broken_pipe);
    }
}

TEST(SpawnedProcess, RunsInTheGivenWorkingFolder) {
    AsyncTestLoop loop;
    TemporaryFolder folder;
    ProcessLaunch launch;
    launch.executable = "/bin/pwd";
    // /bin/pwd prints the folder followed by a newline, so the expectation appends one.
    launch.workingDirectory = folder.path();
    EXPECT_EQ(loop.run(finish(SpawnedProcess::spawn(loop.executor(), launch))).output,
              folder.path().string() + "\n");
}

TEST(SpawnedProcess, ReportsWhyAChildCouldNotStart) {
    AsyncTestLoop loop;
    TemporaryFolder folder;
    auto notExecutable = folder.path() / "plain";
    // The script is written and then set to mode 0644, so it exists without an execute bit, which
    // the case list expects as EACCES.
    testing::writeShellScript(notExecutable, "exit 0\n");
    ::chmod(notExecutable.c_str(), 0644);

    struct Case {
        std::string name;
        ProcessLaunch launch;
        int error;
    };
    // Every case starts from a launch of /bin/true and changes one field, so that change alone
    // makes the spawn fail.
    auto with = [](auto change) {
        ProcessLaunch launch;
        launch.executable = "/bin/true";
        change(launch);
        return launch;
    };
    // Besides the missing file and folder, spawn refuses with EINVAL a relative executable path,
    // an argument holding a NUL byte and an environment name holding '='.
    const std::vector<Case> cases = {
        {"missing", with([](auto& l) { l.executable = "/nonexistent/tool"; }), ENOENT},
        {"relative", with([](auto& l) { l.executable = "bin/true"; }), EINVAL},
        {"not executable", with([&](auto& l) { l.executable = notExecutable; }), EACCES},
        {"missing working folder", with([](auto& l) { l.workingDirectory = "/nonexistent/folder"; }), ENOENT},
        {"NUL in an argument", with([](auto& l) { l.arguments = {std::string("a\0b", 3)}; }), EINVAL},
        {"= in a name", with([](auto& l) {
             l.environment = {{"A=B", "c"}};
         }),
         EINVAL},
    };
    // spawn reports each failure by throwing std::system_error from the call itself, and its code
    // value is compared with the errno constant; a launch that starts instead is counted as a
    // failure.
    for (const auto& c : cases) {
        try {
            SpawnedProcess::spawn(loop.executor(), c.launch);
            ADD_FAILURE() << c.name << ": started";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error) << c.name;
        }
    }
}

TEST(SpawnedProcess, SignalsTheWholeGroupWhileTheLeaderIsUnreaped) {
    AsyncTestLoop loop;
    TemporaryFolder folder;
    auto grandchildFile = folder.path() / "grandchild";
    // The shell starts sleep in the background, writes its pid to the file and waits, so the shell
    // and the sleep share one group.
    auto process = SpawnedProcess::spawn(
        loop.executor(), shell("sleep 1000 & echo $! > '" + grandchildFile.string() + "'; wait"));
    // Polls the loop until the file holds a pid, since the shell writes it only after starting the
    // sleep.
    loop.runUntil([&] { return testing::readPid(grandchildFile).has_value(); });
    auto grandchild = *testing::readPid(grandchildFile);

    // The group signal reaches the grandchild too, which a signal to the leader alone would not.
    EXPECT_TRUE(process->signalGroup(SIGKILL));
    EXPECT_EQ(loop.run(finish(process)).exitCode, SIGKILL);
    EXPECT_TRUE(testing::becomesGone(grandchild));
    EXPECT_FALSE(process->signalGroup(SIGKILL)) << "a reaped leader's group id may have been reused";
}

TEST(SpawnedProcess, AnExitCanBeAwaitedWithoutReapingSoThatTheGroupCanStillBeSignalled) {
    AsyncTestLoop loop;
    TemporaryFolder folder;
    auto pidFile = folder.path() / "child";
    // The shell exits 4 at once while its backgrounded sleep, with output and errors sent to
    // /dev/null, stays in the same group.
    auto process = SpawnedProcess::spawn(
        loop.executor(), shell("sleep 1000 >/dev/null 2>&1 & echo $! > '" + pidFile.string() + "'; exit 4"));
    // exited() yields the code without reaping, so the leader stays a zombie and its group id
    // cannot be reused.
    EXPECT_EQ(loop.run(process->exited()), 4);
    EXPECT_FALSE(process->isReaped());
    auto child = testing::readPid(pidFile);
    ASSERT_TRUE(child);
    EXPECT_FALSE(testing::isGone(*child));

    // Because the leader is unreaped, signalGroup still succeeds and kills the sleep.
    EXPECT_TRUE(process->signalGroup(SIGKILL));
    EXPECT_TRUE(testing::becomesGone(*child));
    // exit() then reaps, and both exit() and exited() keep returning 4 afterwards.
    EXPECT_EQ(loop.run(process->exit()), 4);
    EXPECT_TRUE(process->isReaped());
    EXPECT_EQ(loop.run(process->exited()), 4);
}

TEST(SpawnedProcess, AChildNobodyWaitsForIsStillReaped) {
    AsyncTestLoop loop;
    ProcessLaunch launch;
    launch.executable = "/bin/true";
    // With both outputs on the null device and input at its default, spawn creates no pipe, so the
    // process has no stream members.
    launch.output = ProcessLaunch::Stream::nullDevice;
    launch.errors = ProcessLaunch::Stream::nullDevice;
    auto process = SpawnedProcess::spawn(loop.executor(), launch);
    EXPECT_FALSE(process->output || process->errors || process->input);
    auto pid = process->pid();
    // The weak pointer expires only when the last owner releases the process; once the test drops
    // its own pointer, that happens when background reaping ends.
    std::weak_ptr<SpawnedProcess> watched = process;
    process->reapInBackground();
    process.reset();
    loop.runUntil([&] { return watched.expired(); });
    // A leftover zombie would keep /proc/<pid> present.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "no zombie is left";
}

} // namespace
} // namespace velto
