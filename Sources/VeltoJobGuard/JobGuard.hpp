#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>

namespace velto::guard {

/// One job's guard: starts the job's runner and stays its parent, so that nothing of the job outlives the
/// agent however the agent ends. It talks with the agent over a connected socket (the control socket):
///
///   agent to guard, one byte each: 't' sends SIGTERM to the job's every process; 'k' sends SIGKILL to
///   every one, reaps them all and ends the guard. The end of the socket (the agent has gone, whatever
///   ended it) is a 'k'.
///   guard to agent, one line each: "started" once the runner runs, or "failed <errno>" when it could not
///   start; then "exited <status>" when the runner has ended: its exit status, or the number of the signal
///   that ended it.
///
/// The runner gets the guard's standard streams, environment and working folder, leads a session and
/// process group of its own and dies with the guard (its parent-death signal is SIGKILL). The guard is a
/// child subreaper: every descendant whose parent dies becomes its child, also one that left the runner's
/// group or session, so the job's processes are exactly the guard's descendants. Once the runner has ended
/// and the guard has no child left, the guard ends by itself. SIGTERM, SIGINT or SIGHUP sent to the guard
/// count as a 't'. The agent's death is also noticed through the guard's parent-death signal (SIGUSR1),
/// which comes when the thread that started the guard ends: the guard checks then whether its parent is
/// still the agent.
class JobGuard {
public:
    /// `control` is the control socket; `command` the runner's absolute path and its arguments, ending in a
    /// null pointer.
    JobGuard(int control, char* const* command);

    /// Runs the job to its end; the guard's exit status (0 unless it could not guard at all).
    int run();

private:
    bool prepare();
    /// Starts the runner; the errno of the failure, or nothing.
    std::optional<int> startRunner();
    void readSignals();
    void readControl();
    /// Reaps every child that has ended (waiting for one when `block`); notes the runner's end.
    void reap(bool block);
    void note(pid_t pid, int status);
    void signalEveryProcess(int signal);
    void killEveryProcess();
    void tell(std::string_view line) const;
    bool agentHasGone() const;

    int control_;
    char* const* command_;
    pid_t self_ = 0;
    pid_t agent_ = 0;
    int signals_ = -1;
    pid_t runner_ = 0;
    bool runnerEnded_ = false;
    bool hasChildren_ = true;
    bool killAsked_ = false;
};

} // namespace velto::guard
