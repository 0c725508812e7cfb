#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChildProcess.hpp"

namespace velto::testing {

/// Whether `program` is in a folder of PATH.
inline bool isOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / program))
            return true;
    }
    return false;
}

/// An X server of the test's own (Xvfb), gone with the object. It does not reset when its last client
/// goes (a client that only looks, as the agent's display check does, would leave the next one a server
/// in the middle of its reset), and its display number is taken from a range of its own, spread by the
/// process id, rather than the lowest free one, which tests running beside it take.
class VirtualDisplay {
public:
    static bool isAvailable() { return isOnPath("Xvfb"); }

    explicit VirtualDisplay(const std::string& screen = "1280x800x24")
        : VirtualDisplay(std::vector<std::string>{screen}) {}

    /// A server with one screen of each size given, numbered in order (":N.0", ":N.1", ...).
    explicit VirtualDisplay(const std::vector<std::string>& screens) {
        static int started = 0;
        for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
            const int number = 100 + (static_cast<int>(::getpid()) * 7 + started++ * 13) % 900;
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            // With a number given, -displayfd says it once the server listens.
            std::vector<std::string> arguments{
                ":" + std::to_string(number), "-displayfd", "1", "-noreset", "-nolisten", "tcp"};
            for (std::size_t index = 0; index < screens.size(); ++index) {
                arguments.insert(arguments.end(), {"-screen", std::to_string(index), screens[index]});
            }
            server_ = std::make_unique<ChildProcess>("Xvfb", arguments);
            if (auto ready = server_->readLine(std::chrono::seconds(20)))
                name_ = ":" + *ready;
        }
    }

    /// ":N" once the server is up; empty when it did not start.
    const std::string& name() const { return name_; }
    /// The server's process, for a test that ends it as a crash would.
    pid_t pid() const { return server_ ? server_->pid() : -1; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

} // namespace velto::testing
