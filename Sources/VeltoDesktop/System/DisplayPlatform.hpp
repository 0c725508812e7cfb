#pragma once

#include "VeltoDevice/Support/Environment.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

/// Where the agent's windows go, decided before the application object exists: Qt aborts the process
/// when its platform cannot reach a display (an SSH session, a session whose display is not up yet,
/// a machine without a desktop), and the agent's work needs no window. Wayland is Qt's own platform
/// there, except where the compositor frames no windows (it offers no server-side decorations) and
/// Xwayland answers: X11 then gives the desktop's frames and placement where Qt 6.4 would draw its own
/// frame. Without Qt's Wayland platform, a Wayland session goes through Xwayland or shows nothing.
struct DisplayPlatform {
    enum class Choice {
        asked,   ///< QT_QPA_PLATFORM names a platform: it is used as it is
        x11,     ///< Qt's X11 platform (Xwayland included)
        wayland, ///< Qt's Wayland platform
        none,    ///< no platform can show windows: Qt runs offscreen, and no window or tray is made
    };

    /// The Wayland global through which a compositor offers to frame windows itself.
    static constexpr std::string_view serverFramesGlobal = "zxdg_decoration_manager_v1";
    /// How long the compositor has to say what it offers, when that decides.
    static constexpr std::chrono::milliseconds compositorTimeout{1000};

    /// What answers in an environment, as the choice reads it.
    struct Survey {
        /// QT_QPA_PLATFORM names a platform.
        bool isAsked = false;
        /// DISPLAY names an X server.
        bool x11Named = false;
        /// An X server (Xwayland included) accepts us; asked only where Wayland is not chosen outright, as
        /// asking would start an Xwayland that starts on demand.
        bool x11Answers = false;
        /// A Wayland compositor listens.
        bool waylandAnswers = false;
        /// Whether the compositor frames windows; nothing where it did not say in time.
        std::optional<bool> compositorFramesWindows = std::nullopt;
        /// Whether the compositor has a seat (input devices); nothing where it did not say in time.
        std::optional<bool> compositorHasSeat = std::nullopt;
        /// Qt's Wayland platform plugin is installed.
        bool hasWaylandPlatform = false;
    };

    struct Decision {
        Choice choice = Choice::none;
        /// Qt's platforms for the choice, in the order tried (offscreen last, so that a
        /// platform that fails leaves the agent windowless rather than ended); empty when asked.
        std::string platforms;
        /// The log line that says where the windows go, or why there are none; empty when asked.
        std::string line;
        /// Qt's input method is left out (QT_IM_MODULE "none", unless one is named): Qt 6.4's Wayland
        /// text input ends the process at a window's first text where the compositor has no seat (a
        /// headless one).
        bool withoutInputMethod = false;
    };

    /// Asks the displays that `environment` names whether they answer, and a compositor whose windows Qt
    /// could show what it offers: the compositor first, the X server only where the choice needs it.
    static Survey survey(const Environment& environment,
                         std::chrono::milliseconds timeout = compositorTimeout);
    static Decision decide(const Survey& survey);
    static Choice choose(const Environment& environment) { return decide(survey(environment)).choice; }

    /// Decides for `environment` (this process's) and sets QT_IM_MODULE where the decision leaves the
    /// input method out: only before any other thread runs, and after the environment that the agent's
    /// programs are given was read, so that none of them inherits it.
    static Decision applyToThisProcess(const Environment& environment);
    /// The arguments to hand Qt: the program's own with the decision's platforms given as "-platform"
    /// after the program's name (Qt takes them out again), so that this process's environment, which
    /// the agent's programs inherit, is not written for Qt.
    static std::vector<std::string> qtArguments(const Decision& decision, int argc, const char* const* argv);
    /// What came of a decision once Qt started a platform.
    struct Outcome {
        bool showsWindows = false;
        /// The log line: the decision's, or what Qt started instead; empty when asked.
        std::string line;
    };
    /// Once Qt has started `platformName`: a display that answers while Qt fell back to offscreen shows
    /// no windows, and the line says which platform did not start.
    static Outcome started(const Decision& decision, std::string_view platformName);

    /// Whether Qt's Wayland platform plugin is in Qt's plugin folder or one that QT_PLUGIN_PATH names.
    static bool hasWaylandPlatform(const Environment& environment);
};

} // namespace velto
