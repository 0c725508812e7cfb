// The agent started at login on a desktop without a tray, as the login item starts it: ten
// organizations enrolled through the library into a scratch home against the Node peer of
// Tests/EndToEnd, setup finished, the login item's autostart entry written by the login item itself,
// and that entry started through the desktop's launcher (GIO's, `gio launch`). Prints the agent's
// resident memory once every organization is connected and it has stood still, against its goal, and
// whether it made a window (it must not: nothing needs the user); exits with 1 when the goal is missed,
// a window was made or an organization does not connect.
//
//   LoginStartMeasurement [--organizations N] [--seconds S]   (default 10 and 20)
//
// Runs on an X server without a tray (under xvfb-run) inside scripts/with-keyring.sh (a session bus
// with a keyring, and no tray's watcher on it); needs VELTO_SOURCE_DIR and the peer's packages (npm ci
// in Tests/EndToEnd).

#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ChildProcess.hpp"
#include "EndToEndPeer.hpp"
#include "Measurement.hpp"
#include "ProcessStatus.hpp"
#include "SavedOrganizations.hpp"
#include "TemporaryFolder.hpp"

namespace {

using namespace std::chrono_literals;
using namespace velto;

constexpr double residentGoalMiB = 45.0;

bool isAlive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

bool maps(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << file.rdbuf();
    return text.str().find(name) != std::string::npos;
}

/// The agent the launcher started: not a child of ours (the launcher's own child, handed to init when
/// the launcher ends), found by the pid in its instance lock; stopped when this goes.
class LaunchedAgent {
public:
    explicit LaunchedAgent(std::filesystem::path lock) : lock_(std::move(lock)) {}
    ~LaunchedAgent() { stop(); }

    /// The agent's pid once it holds the lock; nothing within 30 s.
    std::optional<pid_t> waitForPid() {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(lock_);
            long pid = 0;
            if (file >> pid && pid > 0 && isAlive(static_cast<pid_t>(pid))) {
                pid_ = static_cast<pid_t>(pid);
                return pid_;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    /// SIGTERM, then SIGKILL after its grace; returns once it is gone.
    void stop() {
        if (!pid_)
            return;
        ::kill(*pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (isAlive(*pid_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        if (isAlive(*pid_))
            ::kill(*pid_, SIGKILL);
        pid_.reset();
    }

private:
    std::filesystem::path lock_;
    std::optional<pid_t> pid_;
};

void printFile(const std::filesystem::path& file) {
    std::ifstream input(file);
    std::cerr << "LoginStartMeasurement: the agent's output (" << file.string() << "):\n"
              << input.rdbuf() << "\n";
}

} // namespace

int main(int argc, char** argv) {
    int organizations = 10;
    int seconds = 20;
    if (!benchmarks::readPositiveOptions(argc, argv,
                                         {{"--organizations", &organizations}, {"--seconds", &seconds}},
                                         "LoginStartMeasurement [--organizations N] [--seconds S]"))
        return 2;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* display = std::getenv("DISPLAY");
    if (!bus || !display) {
        std::cerr << "LoginStartMeasurement: run it under xvfb-run, inside scripts/with-keyring.sh\n";
        return 2;
    }
    benchmarks::discardLog();
    testing::TemporaryFolder logs;
    const auto output = logs.path() / "agent.log";
    try {
        testing::EndToEndPeer peer;
        testing::TemporaryFolder home;
        const auto& root = home.path();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        benchmarks::enrollOrganizations(peer, organizations);
        benchmarks::finishSetup(root);

        // The login item writes its entry, as the switch in the menu or the setup window does.
        const auto executable = std::filesystem::path(VELTO_BUNDLE) / "Contents/bin/Velto";
        SystemLoginItemService login(executable,
                                     {root / "config" / "autostart", root / "data" / "icons", std::nullopt});
        login.registerItem();
        const auto runtime = root / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);

        // The desktop's launcher starts the entry; the agent's output goes to a file through a shell of
        // the launcher's environment, as a session's journal would take it.
        LaunchedAgent agent(runtime / "app.velto.desktop.lock");
        const auto started = std::chrono::steady_clock::now();
        const int launched = testing::ChildProcess::run(
            "env",
            {"-i", "HOME=" + root.string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
             "XDG_DATA_HOME=" + (root / "data").string(), "XDG_CACHE_HOME=" + (root / "cache").string(),
             "XDG_RUNTIME_DIR=" + runtime.string(), "PATH=/usr/bin:/bin", "SHELL=/bin/sh",
             "SSL_CERT_FILE=" + peer.caFile().string(), "DBUS_SESSION_BUS_ADDRESS=" + std::string(bus),
             "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (root / "no-bus").string(),
             "DISPLAY=" + std::string(display), "/bin/sh", "-c", "exec gio launch \"$0\" >\"$1\" 2>&1",
             login.entryFile().string(), output.string()});
        if (launched != 0)
            throw std::runtime_error("the launcher did not start the login item's entry");
        const auto pid = agent.waitForPid();
        if (!pid)
            throw std::runtime_error("the agent did not start");
        while (benchmarks::welcomedSessions(peer) < organizations) {
            if (!isAlive(*pid))
                throw std::runtime_error("the agent ended before every organization connected");
            if (std::chrono::steady_clock::now() - started > 30s)
                throw std::runtime_error("not every organization connected within 30 s");
            std::this_thread::sleep_for(2ms);
        }
        // The launch's harness detection and picture fetches end; then it stands still.
        std::this_thread::sleep_for(3s + std::chrono::seconds(seconds));
        const double memory = benchmarks::statusMiB("VmRSS", std::to_string(*pid));
        const bool madeAWindow = maps(*pid, "libQt6Quick");
        const bool stayed = benchmarks::welcomedSessions(peer) == organizations;
        agent.stop();

        std::cout << std::fixed << std::setprecision(2);
        std::cout << "login start without a tray: " << organizations << " organizations, " << seconds
                  << " s after connecting\n";
        bool met = benchmarks::report("resident memory at login without a tray", memory, "MiB",
                                      residentGoalMiB, false);
        std::cout << "windows made at login: " << (madeAWindow ? "some (Qt Quick is loaded)" : "none")
                  << "\n";
        if (madeAWindow || !stayed) {
            if (!stayed)
                std::cout << "a session dropped during the hold\n";
            met = false;
        }
        if (!met)
            printFile(output);
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "LoginStartMeasurement: " << error.what() << "\n";
        printFile(output);
        return 1;
    }
}
