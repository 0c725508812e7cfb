#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velto::benchmarks {

/// A field of /proc/<process>/status in MiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline double statusMiB(const std::string& field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string name;
    while (status >> name) {
        if (name == field + ":") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        std::getline(status, name);
    }
    return 0;
}

/// The resident memory of this process's mapped files, in MiB per file name (a library counts once over
/// all its mappings), largest first.
inline std::vector<std::pair<std::string, double>> residentFilesMiB() {
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, double> files;
    std::string line;
    std::string current;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            double kilobytes = 0;
            fields >> kilobytes;
            if (!current.empty())
                files[current] += kilobytes / 1024.0;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: address range, permissions, offset, device, inode, then the path.
            std::string permissions, offset, device, inode;
            fields >> permissions >> offset >> device >> inode;
            std::getline(fields, current);
            current.erase(0, current.find_first_not_of(' '));
            if (current.empty() || current.front() != '/')
                current.clear();
            else
                current = current.substr(current.rfind('/') + 1);
        }
    }
    std::vector<std::pair<std::string, double>> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

/// Starts a new peak: VmHWM falls back to the resident memory of now.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The time a thread of this process has spent on a CPU, in milliseconds; 0 for a thread that has ended.
inline double threadCPUMilliseconds(pid_t thread) {
    std::ifstream schedule("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    double nanoseconds = 0;
    schedule >> nanoseconds;
    return nanoseconds / 1e6;
}

/// A thread of a process as /proc shows it: its name, its time on a CPU and how often it went to sleep
/// waiting (each wait that ends is a wake-up).
struct ThreadStatus {
    std::string name;
    double cpuMs = 0;
    long waits = 0;
};

/// Every thread of `process` by thread id; threads that end while they are read are left out.
inline std::map<std::string, ThreadStatus> threadsOf(pid_t process) {
    std::map<std::string, ThreadStatus> threads;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
        ThreadStatus thread;
        std::ifstream(task.path() / "comm") >> thread.name;
        double nanoseconds = 0;
        if (!(std::ifstream(task.path() / "schedstat") >> nanoseconds))
            continue;
        thread.cpuMs = nanoseconds / 1e6;
        std::ifstream status(task.path() / "status");
        for (std::string field; status >> field;) {
            if (field == "voluntary_ctxt_switches:") {
                status >> thread.waits;
                break;
            }
            std::getline(status, field);
        }
        threads[task.path().filename().string()] = thread;
    }
    return threads;
}

} // namespace velto::benchmarks
