/*
 * Builds a throwaway home for the agent and starts it there, then watches it through its output
 * and through /proc. The constructor creates the folders and fake scripts, optionally starts a
 * private bus and then the fake services that need that bus's address, and fills `environment_`.
 * `start` reads `environment_` at call time, so `setVariable` and `removeVariable` must come
 * before it. Every transcript started is kept, so the destructor can add it to a failing test. The
 * destructor then stops the services before the bus.
 */
#include "AgentProcess.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace velto::testing {

namespace {

// The script is overwritten if it exists and is made executable with mode 0755.
void writeScript(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

} // namespace

// The session-bus check comes first, so with both conditions present only its reason is reported.
std::optional<std::string> AgentProcess::unavailableReason() {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return "no session bus (run the tests through scripts/with-keyring.sh)";
    if (std::filesystem::exists("/run/systemd/journal/socket"))
        return "a journal runs here, so the agent's log is not on its standard error";
    return std::nullopt;
}

AgentProcess::AgentProcess(bool systemBus) {
    const auto root = folder_.path();
    for (const char* name : {"config", "data", "cache", "bin"})
        std::filesystem::create_directories(root / name);
    std::filesystem::create_directories(root / "runtime");
    chmod((root / "runtime").c_str(), 0700);

    const auto bin = root / "bin";
    // `for last; do :; done` leaves the last argument in $last, so any flags before the command
    // are ignored. The command then runs under a PATH that starts with the fake bin folder.
    writeScript(bin / "login-shell",
                "for last; do :; done\nPATH=" + bin.string() + ":/usr/bin:/bin exec /bin/sh -c \"$last\"\n");
    for (const char* tool : {"claude", "codex", "muse"})
        writeScript(bin / tool, std::string("echo \"") + tool + " 1.0.0\"\n");
    // The fake node must not find itself: the real one is looked up on the ordinary PATH.
    writeScript(bin / "node", "PATH=/usr/local/bin:/usr/bin:/bin exec node \"$@\"\n");

    const char* sessionBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // By default the system bus address points to a path in the scratch folder that nothing
    // creates.
    std::string systemAddress = "unix:path=" + (root / "no-such-bus").string();
    if (systemBus) {
        // --print-address=1 writes the new bus's address to standard output, where it is read as
        // the first line.
        bus_ = std::make_unique<ChildProcess>(
            "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        auto address = bus_->readLine(std::chrono::seconds(10));
        if (!address)
            throw std::runtime_error("the private system bus did not start");
        systemAddress = *address;
        services_ = std::make_unique<ChildProcess>(VELTO_FAKE_SYSTEM_SERVICES,
                                                   std::vector<std::string>{systemAddress, "Test Mac"});
        // The services are given the bus address, and the constructor then waits up to ten seconds
        // for them to print "ready".
        if (services_->readLine(std::chrono::seconds(10)) != "ready")
            throw std::runtime_error("the fake system services did not start");
    }
    environment_ = {{"HOME", root.string()},
                    {"XDG_CONFIG_HOME", (root / "config").string()},
                    {"XDG_DATA_HOME", (root / "data").string()},
                    {"XDG_CACHE_HOME", (root / "cache").string()},
                    {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                    {"PATH", bin.string() + ":/usr/bin:/bin"},
                    {"SHELL", (bin / "login-shell").string()},
                    {"DBUS_SYSTEM_BUS_ADDRESS", systemAddress},
                    // No display here: the windows draw offscreen.
                    {"QT_QPA_PLATFORM", "offscreen"},
                    {"DBUS_SESSION_BUS_ADDRESS", sessionBus ? sessionBus : ""},
                    // Coroutines still suspended when the process ends are not unwound: their frames
                    // are what LeakSanitizer would report at every exit with open connections.
                    {"ASAN_OPTIONS", "detect_leaks=0"}};
}

AgentProcess::~AgentProcess() {
    // The failure report is added only when the test has already failed. Transcripts are numbered
    // from 1 in the order the agents were started.
    if (::testing::Test::HasFailure()) {
        for (std::size_t index = 0; index < transcripts_.size(); ++index) {
            ADD_FAILURE() << "the output of agent " << index + 1 << " of " << transcripts_.size() << ":\n"
                          << *transcripts_[index];
        }
    }
    // The services are terminated while their bus still runs, and the bus is terminated last.
    services_.reset();
    bus_.reset();
}

std::filesystem::path AgentProcess::builtExecutable() {
    return std::filesystem::path(VELTO_BUNDLE) / "Contents/bin/Velto";
}

std::unique_ptr<ChildProcess> AgentProcess::start(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& executable) {
    // `env -i` starts from an empty environment and sets only `environment_`. The shell then
    // receives the executable as $0 and the arguments as $@, so `2>&1` joins the log to the read
    // pipe. Because env and the shell both exec, `pid()` ends up naming the agent itself.
    std::vector<std::string> command{"-i"};
    for (const auto& [name, value] : environment_)
        command.push_back(name + "=" + value);
    command.insert(command.end(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", executable.string()});
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto process = std::make_unique<ChildProcess>("env", command);
    transcripts_.push_back(process->transcript());
    return process;
}

bool AgentProcess::waitForLine(ChildProcess& process, const std::string& line,
                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Lines that do not match are consumed and dropped.
    while (std::chrono::steady_clock::now() < deadline) {
        auto next = process.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!next)
            return false;
        if (*next == line)
            return true;
    }
    return false;
}

bool AgentProcess::waitUntilItHandlesTermination(const ChildProcess& process,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto status = "/proc/" + std::to_string(process.pid()) + "/status";
    while (std::chrono::steady_clock::now() < deadline) {
        // The file is reopened on every pass. If the process is gone, nothing is read and the loop
        // runs until the deadline.
        std::ifstream file(status);
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("SigBlk:", 0) == 0) {
                // SigBlk is a hexadecimal mask in which signal n is bit n-1, so SIGTERM (15) is
                // bit 14 (0x4000). stoull skips the whitespace after the colon.
                const auto blocked = std::stoull(line.substr(7), nullptr, 16);
                if (blocked & (1ull << (SIGTERM - 1)))
                    return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool AgentProcess::maps(pid_t pid, const std::string& name) {
    // A missing process yields empty text and so false. Any substring of the maps file matches,
    // not just a path.
    std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << file.rdbuf();
    return text.str().find(name) != std::string::npos;
}

bool AgentProcess::waitUntilItMaps(pid_t pid, const std::string& name, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!maps(pid, name)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool AgentProcess::isRunning(pid_t pid) {
    // The state follows the name in parentheses, which may hold spaces: "pid (name) S ...".
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // For "12 (a) b) S 1", the last ')' is at 8 and the state at 10 is 'S'. A missing file gives
    // an empty line and so false.
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

std::vector<std::string> AgentProcess::stop(ChildProcess& process) {
    ::kill(process.pid(), SIGTERM);
    std::vector<std::string> lines;
    // Reading stops at the end of the output or after 20 seconds with no whole line.
    while (auto line = process.readLine(std::chrono::seconds(20)))
        lines.push_back(*line);
    return lines;
}

void AgentProcess::finishSetup() {
    // The folder is the config folder given as XDG_CONFIG_HOME, plus "Velto".
    const auto folder = folder_.path() / "config" / "Velto";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "app.velto.desktop.json") << R"({"hasFinishedSetup": true})";
}

bool AgentProcess::waitForSystemLine(const std::string& line, std::chrono::milliseconds timeout) {
    // Without a system bus there are no services, so the result is false at once.
    return services_ && waitForLine(*services_, line, timeout);
}

std::optional<std::string> AgentProcess::nextSystemLine(std::chrono::milliseconds timeout) {
    if (!services_)
        return std::nullopt;
    return services_->readLine(timeout);
}

} // namespace velto::testing
