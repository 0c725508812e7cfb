/*
 * Chooses Qt's platform before the application object exists. survey probes the environment. An
 * explicit QT_QPA_PLATFORM ends it at once; otherwise it tries the Wayland socket, the Wayland
 * plugin and the compositor's globals, in that order. X11 is probed only where Wayland is not
 * chosen outright. decide turns the survey into a choice, a platform list and a log line.
 * applyToThisProcess runs both and may set QT_IM_MODULE, and qtArguments puts the list after
 * argv[0]. Once Qt has picked a platform, started reports what came of the choice.
 */
#include "VeltoDesktop/System/DisplayPlatform.hpp"

#include "VeltoDesktop/System/WaylandGlobals.hpp"

#include <QLibraryInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <xcb/xcb.h>

namespace velto {
namespace {

constexpr const char* waylandPlugin = "platforms/libqwayland-generic.so";
constexpr const char* noWindows = ": no windows or tray will be shown";

// An absent variable and an empty one both read as empty, and every caller treats empty as unset.
std::string valueOf(const Environment& environment, const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

/// The compositor's socket: a name in the runtime folder, or an absolute path; nothing without one.
std::optional<std::filesystem::path> waylandSocket(const Environment& environment) {
    // For example, WAYLAND_DISPLAY=wayland-0 with XDG_RUNTIME_DIR=/run/user/1000 gives
    // /run/user/1000/wayland-0. Without the runtime folder, a relative name gives nothing.
    auto name = valueOf(environment, "WAYLAND_DISPLAY");
    if (name.empty())
        return std::nullopt;
    if (name.front() == '/')
        return std::filesystem::path(name);
    auto runtime = valueOf(environment, "XDG_RUNTIME_DIR");
    if (runtime.empty())
        return std::nullopt;
    return std::filesystem::path(runtime) / name;
}

bool waylandAnswers(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& name = socketPath.native();
    // sun_path must also hold the terminating NUL, so a path exactly its size is refused.
    if (name.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // Without blocking: a compositor that is listening but not accepting must not hold up the start.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    // A connect still pending counts as an answer: EINPROGRESS, or EAGAIN when the listen queue is
    // full. Because of the ||, errno is read only when connect failed.
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EAGAIN || errno == EINPROGRESS;
    ::close(socket);
    return answers;
}

bool x11Answers(const Environment& environment) {
    const auto display = valueOf(environment, "DISPLAY");
    if (display.empty())
        return false;
    // Authorisation included: a server that refuses us is no display of ours either.
    auto* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even on failure, and the error is read from it, so
    // it is disconnected either way.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

/// Wayland whatever X11 says: the compositor frames windows itself.
bool choosesWaylandOutright(const DisplayPlatform::Survey& survey) {
    // An unknown answer (nullopt) compares unequal to true, so a compositor that did not reply in
    // time is never chosen outright.
    return survey.waylandAnswers && survey.hasWaylandPlatform && survey.compositorFramesWindows == true;
}

} // namespace

bool DisplayPlatform::hasWaylandPlatform(const Environment& environment) {
    std::vector<std::filesystem::path> folders;
    auto extra = valueOf(environment, "QT_PLUGIN_PATH");
    // Splits on ':' and skips empty parts. The <= bound takes the part after the last ':'. For
    // example, "a::b" gives a and b, and an empty value gives nothing.
    for (std::size_t start = 0; start <= extra.size();) {
        auto end = std::min(extra.find(':', start), extra.size());
        if (end > start)
            folders.emplace_back(extra.substr(start, end - start));
        start = end + 1;
    }
    // Qt's own plugin folder is tried last.
    folders.emplace_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    // The error_code overload keeps a missing or unreadable folder from throwing; such a folder
    // just does not count.
    std::error_code error;
    return std::any_of(folders.begin(), folders.end(), [&error](const std::filesystem::path& folder) {
        return std::filesystem::is_regular_file(folder / waylandPlugin, error);
    });
}

DisplayPlatform::Survey DisplayPlatform::survey(const Environment& environment,
                                                std::chrono::milliseconds timeout) {
    Survey survey;
    // An explicit platform skips every probe, and decide then returns asked.
    if (!valueOf(environment, "QT_QPA_PLATFORM").empty()) {
        survey.isAsked = true;
        return survey;
    }
    survey.x11Named = !valueOf(environment, "DISPLAY").empty();
    const auto socket = waylandSocket(environment);
    survey.waylandAnswers = socket && waylandAnswers(*socket);
    // Each step runs only after the previous one succeeded: the plugin check needs an answering
    // socket, and the globals query needs the plugin.
    if (survey.waylandAnswers) {
        survey.hasWaylandPlatform = hasWaylandPlatform(environment);
        if (survey.hasWaylandPlatform) {
            // Without an answer within timeout, both optionals stay nullopt.
            if (auto globals = WaylandGlobals::of(*socket, timeout)) {
                const auto offers = [&globals](std::string_view name) {
                    return std::find(globals->begin(), globals->end(), name) != globals->end();
                };
                survey.compositorFramesWindows = offers(serverFramesGlobal);
                survey.compositorHasSeat = offers("wl_seat");
            }
        }
    }
    // When Wayland is chosen outright, x11Answers stays false; decide never reads it on that path.
    if (!choosesWaylandOutright(survey))
        survey.x11Answers = x11Answers(environment);
    return survey;
}

DisplayPlatform::Decision DisplayPlatform::decide(const Survey& survey) {
    if (survey.isAsked)
        return {Choice::asked, {}, {}};
    // X11 stays behind Wayland where the session names a server, asked or not.
    if (choosesWaylandOutright(survey))
        return {Choice::wayland, survey.x11Named ? "wayland;xcb;offscreen" : "wayland;offscreen",
                "windows on Wayland", survey.compositorHasSeat == false};
    // Wayland without frames, or with no word on them, is still taken when no X server answers.
    // Here too, the input method is left out only when the compositor said it has no seat; an
    // unknown seat keeps it.
    if (survey.waylandAnswers && survey.hasWaylandPlatform && !survey.x11Answers)
        return {Choice::wayland, "wayland;offscreen", "windows on Wayland",
                survey.compositorHasSeat == false};
    // An answering X server wins over a Wayland that lacks the plugin or frames, and the line says
    // why Xwayland was used.
    if (survey.x11Answers) {
        std::string line = "windows on X11";
        if (survey.waylandAnswers && !survey.hasWaylandPlatform)
            line += " through Xwayland: Qt's Wayland platform is not installed (qt6-wayland)";
        else if (survey.waylandAnswers && survey.compositorFramesWindows == false)
            line += " through Xwayland: the compositor draws no window frames";
        else if (survey.waylandAnswers)
            line += " through Xwayland: the compositor did not say whether it draws window frames";
        return {Choice::x11, "xcb;offscreen", std::move(line)};
    }
    // Here waylandAnswers implies the plugin is missing, because with the plugin and no X11 the
    // earlier branch took Wayland.
    if (survey.waylandAnswers)
        return {Choice::none, "offscreen",
                std::string("a Wayland display answers, but Qt's Wayland platform is not installed "
                            "(qt6-wayland)") +
                    noWindows};
    return {Choice::none, "offscreen", std::string("no display") + noWindows};
}

DisplayPlatform::Decision DisplayPlatform::applyToThisProcess(const Environment& environment) {
    auto decision = decide(survey(environment));
    // Qt reads it only while it starts; there is no other way to give it.
    if (decision.withoutInputMethod)
        ::setenv("QT_IM_MODULE", "none", 0);
    return decision;
}

std::vector<std::string> DisplayPlatform::qtArguments(const Decision& decision, int argc,
                                                      const char* const* argv) {
    std::vector<std::string> arguments;
    // With platforms "xcb;offscreen", argv {"velto", "--x"} becomes velto -platform xcb;offscreen
    // --x. A null entry becomes an empty string.
    for (int index = 0; index < argc; ++index) {
        arguments.emplace_back(argv[index] ? argv[index] : "");
        // No -platform is added for an empty list, which only the asked choice has.
        if (index == 0 && !decision.platforms.empty())
            arguments.insert(arguments.end(), {"-platform", decision.platforms});
    }
    return arguments;
}

DisplayPlatform::Outcome DisplayPlatform::started(const Decision& decision, std::string_view platformName) {
    switch (decision.choice) {
    case Choice::asked:
        return {true, {}};
    case Choice::none:
        return {false, decision.line};
    case Choice::x11:
    case Choice::wayland:
        break;
    }
    const bool isWayland = decision.choice == Choice::wayland;
    // offscreen here means every display platform in the list failed and Qt fell through to the
    // last entry.
    if (platformName == "offscreen")
        return {false, std::string(isWayland ? "Qt's Wayland platform" : "Qt's X11 platform") +
                           " did not start" + noWindows};
    // xcb after a Wayland choice comes from wayland;xcb;offscreen, which is listed only when
    // DISPLAY was set.
    if (isWayland && platformName == "xcb")
        return {true, "windows on X11: Qt's Wayland platform did not start"};
    return {true, decision.line};
}

} // namespace velto
