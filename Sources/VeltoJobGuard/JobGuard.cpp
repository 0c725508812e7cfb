#include "VeltoJobGuard/JobGuard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VeltoJobGuard/ProcessTree.hpp"

extern char** environ;

namespace velto::guard {

namespace {

/// The signal the kernel sends the guard when the thread that started it ends.
constexpr int parentDeathSignal = SIGUSR1;

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, parentDeathSignal})
        sigaddset(&set, signal);
    return set;
}

/// The runner's side of the fork: a session and group of its own, death with the guard, every signal
/// unblocked, then the runner itself. Only calls that are safe after a fork.
[[noreturn]] void becomeRunner(char* const* command, pid_t guard, int report) {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The guard died before the parent-death signal was set: the runner must not start without it.
    if (::getppid() != guard)
        ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(command[0], command, environ);
    int error = errno;
    [[maybe_unused]] auto written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

JobGuard::JobGuard(int control, char* const* command) : control_(control), command_(command) {}

bool JobGuard::prepare() {
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(control_, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        std::fputs("velto-job-guard: descriptor 3 is not the agent's control socket\n", stderr);
        return false;
    }
    ::fcntl(control_, F_SETFD, FD_CLOEXEC);
    self_ = ::getpid();
    agent_ = ::getppid();
    // Orphans below the guard become its children instead of init's, wherever they moved.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("velto-job-guard: cannot become a child subreaper");
        return false;
    }
    auto set = handledSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals_ < 0) {
        std::perror("velto-job-guard: no signal descriptor");
        return false;
    }
    // A second net beside the control socket's end; checked by the parent it names (see agentHasGone).
    ::prctl(PR_SET_PDEATHSIG, parentDeathSignal);
    return true;
}

std::optional<int> JobGuard::startRunner() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (pid == 0)
        becomeRunner(command_, self_, report[1]);
    ::close(report[1]);
    int error = 0;
    ssize_t count = 0;
    do {
        count = ::read(report[0], &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    ::close(report[0]);
    // Nothing to read: the pipe closed at the exec, so the runner runs.
    if (count <= 0) {
        runner_ = pid;
        return std::nullopt;
    }
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return error != 0 ? error : EIO;
}

int JobGuard::run() {
    if (!prepare())
        return 64;
    if (auto failure = startRunner()) {
        tell("failed " + std::to_string(*failure) + "\n");
        return 0;
    }
    tell("started\n");
    // The runner holds the standard streams now; a copy kept here would keep its output from ever ending.
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, stream);
        if (null > STDERR_FILENO)
            ::close(null);
    }

    for (;;) {
        pollfd watched[2] = {{signals_, POLLIN, 0}, {control_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            killAsked_ = true;
        if (watched[0].revents != 0)
            readSignals();
        if (watched[1].revents != 0)
            readControl();
        reap(false);
        if (killAsked_) {
            killEveryProcess();
            return 0;
        }
        if (runnerEnded_ && !hasChildren_)
            return 0;
    }
}

void JobGuard::readSignals() {
    signalfd_siginfo info{};
    while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        switch (static_cast<int>(info.ssi_signo)) {
        case SIGTERM:
        case SIGINT:
        case SIGHUP:
            signalEveryProcess(SIGTERM);
            break;
        case parentDeathSignal:
            killAsked_ = killAsked_ || agentHasGone();
            break;
        default:
            // SIGCHLD: the reaping that follows every wake-up takes it.
            break;
        }
    }
}

void JobGuard::readControl() {
    char bytes[64];
    ssize_t count = ::recv(control_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // The end of the socket, or a socket that fails: the agent is gone.
    if (count <= 0) {
        killAsked_ = true;
        return;
    }
    for (ssize_t index = 0; index < count; ++index) {
        if (bytes[index] == 't')
            signalEveryProcess(SIGTERM);
        else if (bytes[index] == 'k')
            killAsked_ = true;
    }
}

void JobGuard::reap(bool block) {
    for (;;) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, block ? 0 : WNOHANG);
        if (pid > 0) {
            note(pid, status);
            block = false;
            continue;
        }
        if (pid == 0) {
            hasChildren_ = true;
            return;
        }
        if (errno == EINTR)
            continue;
        hasChildren_ = false;
        return;
    }
}

void JobGuard::note(pid_t pid, int status) {
    if (pid != runner_ || runnerEnded_)
        return;
    runnerEnded_ = true;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
    tell("exited " + std::to_string(code) + "\n");
}

void JobGuard::signalEveryProcess(int signal) {
    auto members = ProcessTree::descendantsOf(self_);
    pid_t group = 0;
    // Unreaped, the runner keeps its group's id its own: the whole group at once, forks in flight included.
    if (runner_ > 0 && !runnerEnded_ && ::kill(-runner_, signal) == 0)
        group = runner_;
    ProcessTree::signal(self_, members, signal, group);
}

void JobGuard::killEveryProcess() {
    while (hasChildren_) {
        signalEveryProcess(SIGKILL);
        reap(true);
    }
}

void JobGuard::tell(std::string_view line) const {
    while (!line.empty()) {
        ssize_t sent = ::send(control_, line.data(), line.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        line.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool JobGuard::agentHasGone() const {
    return ::getppid() != agent_;
}

} // namespace velto::guard
