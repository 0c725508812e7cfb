#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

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

/// An X server of the test's own (Xvfb), on a display number the server picks, gone with the object.
class VirtualDisplay {
public:
    static bool isAvailable() { return isOnPath("Xvfb"); }

    explicit VirtualDisplay(const std::string& screen = "1280x800x24")
        : server_(std::make_unique<ChildProcess>(
              "Xvfb",
              std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen})) {
        if (auto number = server_->readLine(std::chrono::seconds(20)))
            name_ = ":" + *number;
    }

    /// ":N" once the server is up; empty when it did not start.
    const std::string& name() const { return name_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

} // namespace velto::testing
