#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "TemporaryFolder.hpp"

namespace velto::testing {

/// The built executable in a scratch home of its own: XDG folders and a private runtime folder in a
/// temporary folder, a private bus standing in for the system bus with fake logind and hostnamed,
/// fake `node`, `claude`, `codex`, `muse` and login shell on its PATH, and the test's session bus
/// (with its keyring). Its standard error (the log, as no journal runs here) is read as lines; when
/// the test has failed by the time this is destroyed, the whole output of every agent it started is
/// added to the failure, so that a failure in CI explains itself.
class AgentProcess {
public:
    /// With `systemBus` false, DBUS_SYSTEM_BUS_ADDRESS names a bus that does not exist.
    explicit AgentProcess(bool systemBus = true);
    ~AgentProcess();

    /// Why the tests of the executable cannot run here, or nothing.
    static std::optional<std::string> unavailableReason();

    /// The built bundle's executable.
    static std::filesystem::path builtExecutable();

    /// Starts the agent with `arguments`; a second call starts another instance beside it.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& executable = builtExecutable());
    /// Reads lines of `process` until one equals `line`; false when the output ends or time runs out.
    static bool waitForLine(ChildProcess& process, const std::string& line,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// Waits until the agent has taken SIGTERM into its own hands (the first thing it does): before
    /// then the signal still ends the starting shell or the agent itself by default.
    static bool waitUntilItHandlesTermination(const ChildProcess& process,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// Whether the process has a file mapped whose path holds `name`.
    static bool maps(pid_t pid, const std::string& name);
    /// Waits until the process maps a file whose path holds `name`; false when `timeout` passes first.
    static bool waitUntilItMaps(pid_t pid, const std::string& name,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// Whether the process runs (it has not ended, reaped or not).
    static bool isRunning(pid_t pid);
    /// Stops the agent (SIGTERM) and reads the rest of what it says.
    static std::vector<std::string> stop(ChildProcess& process);
    /// Setup is finished in the scratch home, as when an earlier run finished it.
    void finishSetup();
    /// Reads lines of the fake system services until one equals `line`.
    bool waitForSystemLine(const std::string& line,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// The next line of the fake system services, whatever it says.
    std::optional<std::string> nextSystemLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void sendSystem(const std::string& command) { services_->writeLine(command); }

    const std::filesystem::path& home() const { return folder_.path(); }
    std::map<std::string, std::string> environment() const { return environment_; }
    void setVariable(const std::string& name, std::string value) { environment_[name] = std::move(value); }
    void removeVariable(const std::string& name) { environment_.erase(name); }

private:
    TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> services_;
    std::map<std::string, std::string> environment_;
    std::vector<std::shared_ptr<const std::string>> transcripts_;
};

} // namespace velto::testing
