/*
 * Starts weston or sway as a child process on a headless backend inside a temporary folder, and
 * learns its Wayland socket, Xwayland display and sway's IPC socket from what the process creates
 * or prints. Startup blocks for up to 30 seconds; a compositor that does not report leaves the
 * display strings empty, which isRunning() reads. Sway is then queried and driven by running
 * swaymsg against the learned IPC socket, and its JSON tree is walked to find windows by title.
 */
#include "HeadlessCompositor.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "PollUntil.hpp"
#include "VirtualDisplay.hpp"

namespace velto::testing {

namespace {

using namespace std::chrono_literals;

// Bound on each start's wait for the compositor to report.
constexpr auto startLimit = 30s;

/// The first word after `marker` in `line`, when it holds the marker.
std::optional<std::string> after(const std::string& line, const std::string& marker) {
    // With the marker "display ", the line "on display :1 now" gives ":1"; a marker at the line's
    // end gives an empty word.
    const auto at = line.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(at + marker.size()));
    std::string word;
    rest >> word;
    return word;
}

/// The windows of a sway tree (JSON), depth first.
void windowsOf(const nlohmann::json& node, std::vector<nlohmann::json>& found) {
    // A node counts as a window when it has an app id (a Wayland client) or window properties (an
    // X11 client); containers are walked but not kept.
    if (node.contains("app_id") || node.contains("window_properties"))
        found.push_back(node);
    // Tiled children are descended before floating ones.
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (node.contains(children))
            for (const auto& child : node[children])
                windowsOf(child, found);
    }
}

} // namespace

bool HeadlessCompositor::isAvailable(Kind kind) {
    // Xwayland is required for either kind, whether or not it is asked for, and sway also needs
    // swaymsg.
    return isOnPath(kind == Kind::weston ? "weston" : "sway") &&
           (kind == Kind::weston || isOnPath("swaymsg")) && isOnPath("Xwayland");
}

HeadlessCompositor::HeadlessCompositor(Kind kind, bool withXwayland, std::vector<std::string> configLines)
    : kind_(kind), withXwayland_(withXwayland), configLines_(std::move(configLines)) {
    if (kind == Kind::weston)
        startWeston();
    else
        startSway();
}

void HeadlessCompositor::startWeston() {
    const auto runtime = folder_.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Run through env to set the runtime folder, and through sh so that the error output joins the
    // standard output that readLine reads.
    std::vector<std::string> command{"XDG_RUNTIME_DIR=" + runtime.string(),
                                     "/bin/sh",
                                     "-c",
                                     "exec \"$@\" 2>&1",
                                     "sh",
                                     "weston",
                                     "--backend=headless-backend.so",
                                     "--socket=wayland-test",
                                     "--idle-time=0",
                                     "--no-config"};
    if (withXwayland_)
        command.push_back("--xwayland");
    process_ = std::make_unique<ChildProcess>("env", command);
    const auto socket = runtime / "wayland-test";
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    bool listens = false;
    // Loops until the socket exists and, with Xwayland, the display line has been seen, or until
    // the limit; each read waits at most 100 ms so the socket is checked again even while weston
    // is silent.
    while (std::chrono::steady_clock::now() < deadline &&
           !(listens && (!withXwayland_ || !x11Display_.empty()))) {
        listens = std::filesystem::exists(socket);
        auto line = process_->readLine(100ms);
        if (line) {
            if (auto display = after(*line, "xserver listening on display "))
                x11Display_ = *display;
        }
    }
    // The socket is recorded only if it existed, so a start that timed out leaves isRunning()
    // false.
    if (listens)
        waylandDisplay_ = socket.string();
}

void HeadlessCompositor::startSway() {
    const auto& folder = folder_.path();
    const bool isRoot = ::geteuid() == 0;
    // Its own folder, its runtime folder: nobody's where it runs as nobody.
    ::chmod(folder.c_str(), 0700);
    // As root the folder is handed over first; if that fails nothing is started and isRunning()
    // stays false.
    if (isRoot && ::chown(folder.c_str(), 65534, 65534) != 0)
        return;
    const auto config = folder / "config";
    {
        std::ofstream out(config);
        // The exec line makes sway print "ready" with its Wayland socket name, its X display (or
        // "-" without one) and its IPC socket when it runs its configuration; the test's lines
        // follow.
        out << "xwayland " << (withXwayland_ ? "enable" : "disable") << "\n"
            << "exec printf 'ready %s %s %s\\n' \"$WAYLAND_DISPLAY\" \"${DISPLAY:--}\" \"$SWAYSOCK\"\n";
        for (const auto& line : configLines_)
            out << line << "\n";
    }
    // env -i clears the environment, so only these variables reach sway, with PATH pinned.
    std::vector<std::string> command{"-i",
                                     "HOME=" + folder.string(),
                                     "XDG_RUNTIME_DIR=" + folder.string(),
                                     "WLR_BACKENDS=headless",
                                     "WLR_LIBINPUT_NO_DEVICES=1",
                                     "WLR_RENDERER=pixman",
                                     "PATH=/usr/bin:/bin",
                                     "/bin/sh",
                                     "-c",
                                     "exec \"$@\" 2>&1",
                                     "sh"};
    // As root, setpriv drops to nobody with no extra groups before sway runs.
    if (isRoot)
        command.insert(command.end(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    command.insert(command.end(), {"sway", "-c", config.string()});
    process_ = std::make_unique<ChildProcess>("env", command);
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each read waits for what is left of the limit.
        auto line = process_->readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        // Output ending means sway has exited; the start gives up with nothing recorded.
        if (!line)
            return;
        if (!line->starts_with("ready "))
            continue;
        // Skips "ready " (six characters); the Wayland name is relative to the runtime folder, so
        // it is joined onto the folder for an absolute path.
        std::istringstream words(line->substr(6));
        std::string wayland, x11;
        words >> wayland >> x11 >> swaySocket_;
        waylandDisplay_ = (folder / wayland).string();
        // "-" comes from the ${DISPLAY:--} default and stands for no X display.
        if (x11 != "-")
            x11Display_ = x11;
        return;
    }
}

std::optional<std::string> HeadlessCompositor::tree() const {
    return query("get_tree");
}

bool HeadlessCompositor::hasKeyboard() const {
    // Parsing without exceptions turns bad output into a discarded value that is not an array, and
    // no output into an empty array, so both answer false.
    const auto inputs = nlohmann::json::parse(query("get_inputs").value_or("[]"), nullptr, false);
    return inputs.is_array() && std::any_of(inputs.begin(), inputs.end(), [](const nlohmann::json& input) {
               return input.is_object() && input.value("type", "") == "keyboard";
           });
}

std::optional<std::string> HeadlessCompositor::query(const std::string& type) const {
    // Only sway with a known IPC socket can be asked.
    if (kind_ != Kind::sway || swaySocket_.empty())
        return std::nullopt;
    ChildProcess message("swaymsg", {"-s", swaySocket_, "-t", type, "-r"});
    std::string text;
    // Reads until the output ends or one line takes more than 20 s; a non-zero exit then discards
    // what was read.
    while (auto line = message.readLine(20s))
        text += *line + "\n";
    if (message.wait() != 0)
        return std::nullopt;
    return text;
}

bool HeadlessCompositor::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    if (!process_)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        // Each read waits at most what remains of the timeout.
        const auto next =
            process_->readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
        // Output ending means the compositor closed it, so the line can no longer come.
        if (!next)
            return false;
        if (*next == line)
            return true;
    }
    return false;
}

std::vector<nlohmann::json> HeadlessCompositor::windows() const {
    std::vector<nlohmann::json> found;
    if (auto text = tree())
        windowsOf(nlohmann::json::parse(*text, nullptr, false), found);
    return found;
}

bool HeadlessCompositor::shows(const std::string& title) const {
    const auto found = windows();
    return std::any_of(found.begin(), found.end(),
                       [&](const auto& window) { return window.value("name", "") == title; });
}

nlohmann::json HeadlessCompositor::waitForWindow(const std::string& title,
                                                 std::chrono::milliseconds timeout) const {
    nlohmann::json found;
    // `found` starts as null JSON and is set only on an exact title match, so a timeout returns
    // null.
    pollUntil(
        [&] {
            for (const auto& window : windows()) {
                if (window.value("name", "") == title) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool HeadlessCompositor::command(const std::string& command) const {
    if (kind_ != Kind::sway || swaySocket_.empty())
        return false;
    ChildProcess message("swaymsg", {"-s", swaySocket_, command});
    // The output is drained and dropped; only the exit status tells whether sway took the command.
    while (message.readLine(20s)) {
    }
    return message.wait() == 0;
}

} // namespace velto::testing
