#pragma once

#include <sys/types.h>
#include <vector>

namespace velto::guard {

/// The processes below one process, as /proc shows them: every process whose chain of parents leads to
/// it, whatever its session or process group. With the process a child subreaper, a descendant whose
/// parent dies becomes its child, so nothing below it can leave the tree by losing its parent.
struct ProcessTree {
    struct Member {
        pid_t pid;
        pid_t group;
    };

    /// The descendants of `root` now.
    static std::vector<Member> descendantsOf(pid_t root);

    /// Sends `signal` to each member but those of process group `skippedGroup` (0: none), each through a
    /// pidfd taken before its parent is looked at again: a member that has gone and whose id was taken by
    /// a process outside the tree meanwhile is left alone. False when none was sent.
    static bool signal(pid_t root, const std::vector<Member>& members, int signal, pid_t skippedGroup);
};

} // namespace velto::guard
