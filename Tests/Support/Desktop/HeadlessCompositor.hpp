#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "TemporaryFolder.hpp"

namespace velto::testing {

/// A Wayland compositor of the test's own on a headless backend (no GPU, no screen, no input devices),
/// with or without Xwayland, gone with the object: weston, which frames no windows (Qt would draw its
/// own frame), or sway, a tiling compositor that frames them. Sway refuses to run as root: there it
/// runs as "nobody", in a runtime folder of nobody's own.
class HeadlessCompositor {
public:
    enum class Kind { weston, sway };

    /// Whether the compositor is installed.
    static bool isAvailable(Kind kind);

    /// Sway reads `configLines` after its own, as from a user's configuration.
    HeadlessCompositor(Kind kind, bool withXwayland, std::vector<std::string> configLines = {});

    /// Whether it started (and, with Xwayland, said its display).
    bool isRunning() const { return !waylandDisplay_.empty() && (!withXwayland_ || !x11Display_.empty()); }
    /// Its socket, by absolute path (the agent has a runtime folder of its own).
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    /// Xwayland's display (":N"); empty without it.
    const std::string& x11Display() const { return x11Display_; }
    /// Sway's tree of windows as `swaymsg -t get_tree -r` prints it; nothing from weston or on failure.
    std::optional<std::string> tree() const;
    /// Whether sway's seat has a keyboard now (`swaymsg -t get_inputs` lists one); false from weston.
    bool hasKeyboard() const;
    /// The windows in sway's tree now, depth first; none from weston or on failure.
    std::vector<nlohmann::json> windows() const;
    /// Whether sway's tree holds a window titled `title` now.
    bool shows(const std::string& title) const;
    /// Waits until sway's tree holds a window titled `title`; the window, or null when `timeout` passes
    /// first.
    nlohmann::json waitForWindow(const std::string& title,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    /// Runs a sway command (`swaymsg COMMAND`); false from weston or when sway refuses it.
    bool command(const std::string& command) const;
    /// Reads what the compositor and the programs its configuration started say, until a line equals
    /// `line`; false when the output ends or `timeout` passes first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    /// The compositor's process, for a test that ends it as a crash would.
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    /// What the compositor said, for a failure's message.
    std::string transcript() const { return process_ ? *process_->transcript() : std::string(); }

private:
    void startWeston();
    void startSway();
    /// What `swaymsg -t TYPE -r` prints; nothing from weston or on failure.
    std::optional<std::string> query(const std::string& type) const;

    Kind kind_;
    bool withXwayland_;
    std::vector<std::string> configLines_;
    TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> process_;
    std::string waylandDisplay_;
    std::string x11Display_;
    std::string swaySocket_;
};

} // namespace velto::testing
