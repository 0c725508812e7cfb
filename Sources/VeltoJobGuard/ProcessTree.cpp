/*
 * Finds every descendant of a process from one snapshot of /proc and a walk down the parent links,
 * then signals them through pidfds. Before each signal, the process's parent is read again, so
 * that an id reused after the snapshot by a process outside the tree is not signalled. Processes
 * forked after the snapshot are not in it. A caller can exclude one process group, for example a
 * group it has already signalled as a whole.
 */
#include "VeltoJobGuard/ProcessTree.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace velto::guard {

namespace {

struct Stat {
    pid_t parent;
    pid_t group;
};

/// The parent and group of a process from /proc/<pid>/stat; nothing once it has gone.
std::optional<Stat> statOf(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    // When the process has gone, the open or the read fails and nothing is returned. The fields
    // used here come early in the line, well within the buffer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[512];
    ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (count <= 0)
        return std::nullopt;
    // Terminates the text for sscanf.
    buffer[count] = '\0';
    // "pid (name) state parent group ...": the name may hold anything, so the fields start after its last
    // closing parenthesis.
    std::string_view text(buffer, static_cast<std::size_t>(count));
    // For example, "12 (a) b) S 1 12 ..." ends its name at the second ')', which gives state S,
    // parent 1 and group 12.
    auto close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    const char* cursor = buffer + close + 1;
    char state = 0;
    long parent = 0;
    long group = 0;
    if (std::sscanf(cursor, " %c %ld %ld", &state, &parent, &group) != 3)
        return std::nullopt;
    return Stat{static_cast<pid_t>(parent), static_cast<pid_t>(group)};
}

int openPidfd(pid_t pid) {
    // Returns -1 on failure, for example when the process has already gone.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int sendThroughPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace

std::vector<ProcessTree::Member> ProcessTree::descendantsOf(pid_t root) {
    std::multimap<pid_t, Member> byParent;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            // Only entries whose whole name is a positive decimal number are processes; other
            // entries are skipped, as is a process that ends before its stat is read.
            long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            if (auto stat = statOf(static_cast<pid_t>(pid)))
                byParent.emplace(stat->parent, Member{static_cast<pid_t>(pid), stat->group});
        }
        ::closedir(proc);
    }
    std::vector<Member> found;
    // A depth-first walk from the root over the parent map. The root itself is not in the result,
    // and a /proc that cannot be opened gives an empty result.
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        pid_t parent = parents.back();
        parents.pop_back();
        auto [first, last] = byParent.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            found.push_back(child->second);
            parents.push_back(child->second.pid);
        }
    }
    return found;
}

bool ProcessTree::signal(pid_t root, const std::vector<Member>& members, int signal, pid_t skippedGroup) {
    // The set holds the root and every listed member, so a process that is now the root's child or
    // a listed member's child passes the parent check below.
    std::set<pid_t> tree{root};
    for (const auto& member : members)
        tree.insert(member.pid);
    bool sent = false;
    for (const auto& member : members) {
        // Members of skippedGroup are left out, because the caller has already signalled that
        // group.
        if (skippedGroup != 0 && member.group == skippedGroup)
            continue;
        int pidfd = openPidfd(member.pid);
        if (pidfd < 0)
            continue;
        // Held by the pidfd, the process is the one its parent says now: still below the root, or a
        // stranger that took a freed id.
        auto stat = statOf(member.pid);
        // A process that has gone by now, or whose parent is outside the set, is not signalled.
        // The result is true when at least one signal was sent.
        if (stat && tree.contains(stat->parent))
            sent = sendThroughPidfd(pidfd, signal) == 0 || sent;
        ::close(pidfd);
    }
    return sent;
}

} // namespace velto::guard
