/*
 * Checks how DisplayPlatform looks for a Wayland compositor and an X server, which Qt platform
 * plugins it chooses, what it reports once a plugin has started, and how it hands the choice to
 * Qt. survey probes the displays named in an Environment within a timeout. decide turns a Survey
 * into a Choice, a platform list, a log line and an input-method flag. started compares a decision
 * with the plugin that came up, and qtArguments and applyToThisProcess apply the decision. Helpers
 * below play the servers: a socket that listens but never speaks, an X server that counts
 * connections, and a FakeCompositor announcing chosen globals.
 */
#include "VeltoDesktop/System/DisplayPlatform.hpp"
#include "VeltoDesktop/System/WaylandGlobals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "FakeCompositor.hpp"
#include "ScopedEnvironmentVariable.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using Choice = DisplayPlatform::Choice;
using Survey = DisplayPlatform::Survey;

/// A listening Unix socket at `path` that never speaks, as a compositor's display socket is before it
/// answers.
class ListeningSocket {
public:
    // Connections queue in the backlog but are never accepted. A client connects, then waits for
    // an answer that never comes.
    explicit ListeningSocket(const std::string& path) : socket_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(socket_, 1), 0);
    }
    ~ListeningSocket() { ::close(socket_); }

private:
    int socket_;
};

// Qt's Wayland platform is installed wherever these tests run (the install script brings it).
TEST(DisplayPlatformTest, ChoosesOffscreenOnlyWhenNoDisplayAnswers) {
    // The answering-compositor rows can expect wayland only if Qt's Wayland plugin is found.
    ASSERT_TRUE(DisplayPlatform::hasWaylandPlatform({})) << "qt6-wayland is not installed";
    testing::TemporaryFolder runtime;
    const auto folder = runtime.path().string();
    // The one compositor socket that exists. Rows reach it either by name with XDG_RUNTIME_DIR or
    // by full path.
    ListeningSocket compositor(folder + "/wayland-live");
    // A display number nothing serves: its socket would be /tmp/.X11-unix/X4093.
    const std::string deadX = ":4093";

    struct Row {
        const char* what;
        Environment environment;
        Choice expected;
    };
    // Any nonempty QT_QPA_PLATFORM wins as asked, even beside a dead X server; an empty one counts
    // as unset. A bare WAYLAND_DISPLAY name needs XDG_RUNTIME_DIR to be found, a path does not,
    // and a path longer than a socket address holds gives none.
    const Row rows[] = {
        {"nothing named", {}, Choice::none},
        {"a platform asked for", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", deadX}}, Choice::asked},
        {"an empty platform is none asked", {{"QT_QPA_PLATFORM", ""}}, Choice::none},
        {"an X server that does not answer", {{"DISPLAY", deadX}}, Choice::none},
        {"a malformed display name", {{"DISPLAY", "not a display"}}, Choice::none},
        {"a compositor socket that is not there",
         {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", folder}},
         Choice::none},
        {"a compositor name without a runtime folder", {{"WAYLAND_DISPLAY", "wayland-live"}}, Choice::none},
        {"a compositor that answers",
         {{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", folder}},
         Choice::wayland},
        {"a compositor named by its path", {{"WAYLAND_DISPLAY", folder + "/wayland-live"}}, Choice::wayland},
        {"a compositor beside a dead X server",
         {{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", folder}, {"DISPLAY", deadX}},
         Choice::wayland},
        {"a compositor path too long for a socket",
         {{"WAYLAND_DISPLAY", "/" + std::string(200, 'w')}},
         Choice::none},
    };
    for (const auto& row : rows) {
        // The listening socket never says what it offers: no time is given it to.
        EXPECT_EQ(DisplayPlatform::decide(DisplayPlatform::survey(row.environment, 0ms)).choice, row.expected)
            << row.what;
    }
}

// decide alone, on hand-made surveys. Wayland wins when its compositor answers and Qt's Wayland
// plugin exists. The exception is an answering X server beside a compositor that draws no frames
// or has not said: then X11 wins. xcb follows wayland only when X answers, and offscreen is always
// last, except when a platform was asked for, which leaves the list and line empty.
TEST(DisplayPlatformTest, WaylandUnlessTheCompositorDrawsNoFramesAndXwaylandAnswers) {
    struct Row {
        const char* what;
        Survey survey;
        Choice choice;
        std::string platforms;
        std::string line;
        // True only when the compositor is known to have no seat. An unknown seat, as in "its
        // answer not in", keeps the input method.
        bool withoutInputMethod = false;
    };
    // Added to the line whenever the decision leaves only offscreen.
    const std::string noWindows = ": no windows or tray will be shown";
    const Row rows[] = {
        {"asked", {.isAsked = true, .x11Named = true, .x11Answers = true}, Choice::asked, "", ""},
        {"nothing", {}, Choice::none, "offscreen", "no display" + noWindows},
        {"X alone", {.x11Named = true, .x11Answers = true}, Choice::x11, "xcb;offscreen", "windows on X11"},
        {"Wayland alone",
         {.waylandAnswers = true,
          .compositorFramesWindows = false,
          .compositorHasSeat = true,
          .hasWaylandPlatform = true},
         Choice::wayland,
         "wayland;offscreen",
         "windows on Wayland"},
        {"Wayland alone, its answer not in",
         {.waylandAnswers = true, .hasWaylandPlatform = true},
         Choice::wayland,
         "wayland;offscreen",
         "windows on Wayland"},
        {"Wayland alone, without a seat",
         {.waylandAnswers = true,
          .compositorFramesWindows = false,
          .compositorHasSeat = false,
          .hasWaylandPlatform = true},
         Choice::wayland,
         "wayland;offscreen",
         "windows on Wayland",
         true},
        {"a compositor that frames windows, beside Xwayland",
         {.x11Named = true,
          .x11Answers = true,
          .waylandAnswers = true,
          .compositorFramesWindows = true,
          .compositorHasSeat = true,
          .hasWaylandPlatform = true},
         Choice::wayland,
         "wayland;xcb;offscreen",
         "windows on Wayland"},
        {"a compositor that draws no frames, beside Xwayland",
         {.x11Named = true,
          .x11Answers = true,
          .waylandAnswers = true,
          .compositorFramesWindows = false,
          .compositorHasSeat = true,
          .hasWaylandPlatform = true},
         Choice::x11,
         "xcb;offscreen",
         "windows on X11 through Xwayland: the compositor draws no window frames"},
        {"a compositor that did not say in time, beside Xwayland",
         {.x11Named = true, .x11Answers = true, .waylandAnswers = true, .hasWaylandPlatform = true},
         Choice::x11,
         "xcb;offscreen",
         "windows on X11 through Xwayland: the compositor did not say whether it draws window frames"},
        {"without Qt's Wayland platform, beside Xwayland",
         {.x11Named = true, .x11Answers = true, .waylandAnswers = true},
         Choice::x11,
         "xcb;offscreen",
         "windows on X11 through Xwayland: Qt's Wayland platform is not installed (qt6-wayland)"},
        {"without Qt's Wayland platform or Xwayland",
         {.waylandAnswers = true},
         Choice::none,
         "offscreen",
         "a Wayland display answers, but Qt's Wayland platform is not installed (qt6-wayland)" + noWindows},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each field of the decision is compared on its own, so a failure says which one differs.
        const auto decision = DisplayPlatform::decide(row.survey);
        EXPECT_EQ(decision.choice, row.choice);
        EXPECT_EQ(decision.platforms, row.platforms);
        EXPECT_EQ(decision.line, row.line);
        EXPECT_EQ(decision.withoutInputMethod, row.withoutInputMethod);
    }
}

/// An X server on loopback TCP (":N" is port 6000 + N) that counts who connects and closes on them at
/// once: an Xwayland that starts on demand would start at such a connection.
class CountingXServer {
public:
    // Tries display numbers 150 to 249 until loopback port 6000 + N binds and listens, leaving
    // listening_ at -1 if none does. The accept loop polls for 10 ms at a time, so it sees
    // stopping_ soon after the destructor sets it.
    CountingXServer() {
        for (display_ = 150; display_ < 250; ++display_) {
            listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(6000 + display_));
            if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                ::listen(listening_, 8) == 0)
                break;
            ::close(listening_);
            listening_ = -1;
        }
        thread_ = std::thread([this] {
            while (!stopping_) {
                pollfd ready{listening_, POLLIN, 0};
                if (::poll(&ready, 1, 10) > 0) {
                    // Each accepted connection is counted, then closed at once, so the client
                    // finds no X server behind it.
                    const int taken = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (taken >= 0) {
                        ++connections_;
                        ::close(taken);
                    }
                }
            }
        });
    }
    ~CountingXServer() {
        // stopping_ first, then join: the loop checks it within one 10 ms poll.
        stopping_ = true;
        thread_.join();
        if (listening_ >= 0)
            ::close(listening_);
    }

    bool isListening() const { return listening_ >= 0; }
    // The host part makes X clients connect over TCP to port 6000 + N rather than through a local
    // socket.
    std::string display() const { return "127.0.0.1:" + std::to_string(display_); }
    int connections() const { return connections_; }

private:
    int display_ = 0;
    int listening_ = -1;
    // Atomic because the accept thread writes it while the test thread reads it.
    std::atomic<int> connections_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// A compositor offering zxdg_decoration_manager_v1 frames windows. Wayland is then chosen with no
// connection to X, yet xcb is still listed after it. One without it leads survey to try the X
// server, which here drops the connection, so Wayland is chosen and xcb is left out.
TEST(DisplayPlatformTest, TheXServerIsAskedOnlyWhereTheCompositorDoesNotDecide) {
    testing::TemporaryFolder runtime;
    struct Row {
        const char* what;
        std::vector<std::string> globals;
        bool asksX;
        std::string platforms;
    };
    const Row rows[] = {
        {"a compositor that frames windows: Wayland, X11 behind it unasked",
         {"wl_compositor", "wl_seat", "xdg_wm_base", "zxdg_decoration_manager_v1"},
         false,
         "wayland;xcb;offscreen"},
        // The X server here does not take us: Wayland is all there is.
        {"one that leaves frames to its clients",
         {"wl_compositor", "wl_seat", "xdg_wm_base"},
         true,
         "wayland;offscreen"},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CountingXServer x;
        ASSERT_TRUE(x.isListening());
        // Each row gets its own socket name, so a row never meets the previous compositor's
        // socket.
        const auto socket = runtime.path() / ("wayland-" + std::to_string(index++));
        testing::FakeCompositor compositor(socket, row.globals);
        ASSERT_TRUE(compositor.isListening());
        // Both displays are given, so the only difference between rows is the compositor's
        // globals.
        const auto decision = DisplayPlatform::decide(
            DisplayPlatform::survey({{"WAYLAND_DISPLAY", socket.string()}, {"DISPLAY", x.display()}}, 20s));
        EXPECT_EQ(decision.choice, Choice::wayland);
        EXPECT_EQ(decision.platforms, row.platforms);
        if (row.asksX)
            EXPECT_GE(x.connections(), 1);
        else
            EXPECT_EQ(x.connections(), 0);
    }
}

// started names the fallback when Qt brought up a different plugin than the first chosen. It shows
// no windows when only offscreen started, unless offscreen was asked for, where it shows windows
// and says nothing.
TEST(DisplayPlatformTest, APlatformThatDoesNotStartShowsNoWindowsAndSaysWhich) {
    DisplayPlatform::Decision wayland{Choice::wayland, "wayland;xcb;offscreen", "windows on Wayland"};
    DisplayPlatform::Decision x11{Choice::x11, "xcb;offscreen", "windows on X11"};
    DisplayPlatform::Decision none{Choice::none, "offscreen", "no display: no windows or tray will be shown"};
    DisplayPlatform::Decision asked{Choice::asked, "", ""};
    struct Row {
        const char* what;
        // A reference to the decisions above, which outlive the rows.
        const DisplayPlatform::Decision& decision;
        std::string started;
        bool shows;
        std::string line;
    };
    const Row rows[] = {
        {"Wayland as chosen", wayland, "wayland", true, "windows on Wayland"},
        {"X11 in Wayland's place", wayland, "xcb", true,
         "windows on X11: Qt's Wayland platform did not start"},
        {"offscreen in Wayland's place", wayland, "offscreen", false,
         "Qt's Wayland platform did not start: no windows or tray will be shown"},
        {"X11 as chosen", x11, "xcb", true, "windows on X11"},
        {"offscreen in X11's place", x11, "offscreen", false,
         "Qt's X11 platform did not start: no windows or tray will be shown"},
        {"no display", none, "offscreen", false, "no display: no windows or tray will be shown"},
        {"offscreen asked for", asked, "offscreen", true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto outcome = DisplayPlatform::started(row.decision, row.started);
        EXPECT_EQ(outcome.showsWindows, row.shows);
        EXPECT_EQ(outcome.line, row.line);
    }
}

TEST(DisplayPlatformTest, ThePlatformIsGivenQtAsAnArgumentAndNeverSetInTheEnvironment) {
    // QT_QPA_PLATFORM is unset for this test. After a decision of none it must still be unset, so
    // the choice reaches Qt only through arguments.
    testing::ScopedEnvironmentVariable platform("QT_QPA_PLATFORM", nullptr);
    const auto decision = DisplayPlatform::applyToThisProcess({});
    ASSERT_EQ(decision.choice, Choice::none);
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr) << "the agent's programs choose their own";

    const DisplayPlatform::Decision wayland{Choice::wayland, "wayland;xcb;offscreen", "windows on Wayland"};
    const DisplayPlatform::Decision asked{Choice::asked, "", ""};
    struct Row {
        const char* what;
        const DisplayPlatform::Decision& decision;
        std::vector<const char*> given;
        std::vector<std::string> expected;
    };
    // "-platform" and the list go right after argv[0], ahead of "--", so the arguments after it
    // stay untouched. The second row reuses the none decision made above, which gives "offscreen".
    // An asked decision passes the arguments through unchanged.
    const Row rows[] = {
        {"the platforms after the program's name",
         wayland,
         {"/opt/Velto.app/Contents/bin/Velto", "--", "velto://enroll?code=A"},
         {"/opt/Velto.app/Contents/bin/Velto", "-platform", "wayland;xcb;offscreen", "--",
          "velto://enroll?code=A"}},
        {"a start without arguments", decision, {"Velto"}, {"Velto", "-platform", "offscreen"}},
        {"a platform asked for is the environment's",
         asked,
         {"Velto", "--at-login"},
         {"Velto", "--at-login"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // given.data() supplies the argv-style array, and its size is the count.
        EXPECT_EQ(
            DisplayPlatform::qtArguments(row.decision, static_cast<int>(row.given.size()), row.given.data()),
            row.expected);
    }
}

// applyToThisProcess sets QT_IM_MODULE to "none" only when the compositor offers no wl_seat and no
// module is named. A named module is kept, and with a seat the variable stays unset.
TEST(DisplayPlatformTest, TheInputMethodIsLeftOutOnlyWhereTheCompositorHasNoSeatAndNoneIsNamed) {
    testing::TemporaryFolder runtime;
    struct Row {
        const char* what;
        std::vector<std::string> globals;
        const char* named;
        const char* expected;
    };
    const Row rows[] = {
        {"a headless compositor", {"wl_compositor", "xdg_wm_base"}, nullptr, "none"},
        {"one the user names", {"wl_compositor", "xdg_wm_base"}, "ibus", "ibus"},
        {"a compositor with a seat", {"wl_compositor", "wl_seat", "xdg_wm_base"}, nullptr, nullptr},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // nullptr leaves QT_IM_MODULE unset for the row.
        testing::ScopedEnvironmentVariable named("QT_IM_MODULE", row.named);
        const auto socket = runtime.path() / ("wayland-" + std::to_string(index++));
        testing::FakeCompositor compositor(socket, row.globals);
        ASSERT_TRUE(compositor.isListening());
        DisplayPlatform::applyToThisProcess({{"WAYLAND_DISPLAY", socket.string()}});
        const char* set = std::getenv("QT_IM_MODULE");
        if (row.expected)
            EXPECT_STREQ(set, row.expected);
        else
            EXPECT_EQ(set, nullptr);
    }
}

// WaylandGlobals::of must report every global the fake offered. The rows tie framing to
// zxdg_decoration_manager_v1 and the seat to wl_seat.
TEST(DisplayPlatformTest, TheCompositorIsAskedWhetherItFramesWindowsAndHasASeat) {
    testing::TemporaryFolder runtime;
    struct Row {
        const char* what;
        std::vector<std::string> globals;
        bool frames;
        bool hasSeat;
    };
    const Row rows[] = {
        {"one that frames windows",
         {"wl_compositor", "wl_seat", "xdg_wm_base", "zxdg_decoration_manager_v1"},
         true,
         true},
        {"one that leaves frames to its clients", {"wl_compositor", "wl_seat", "xdg_wm_base"}, false, true},
        {"a headless one", {"wl_compositor", "xdg_wm_base"}, false, false},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto socket = runtime.path() / ("wayland-" + std::to_string(index++));
        testing::FakeCompositor compositor(socket, row.globals);
        ASSERT_TRUE(compositor.isListening());
        auto globals = WaylandGlobals::of(socket, 20s);
        ASSERT_TRUE(globals);
        // Only presence is checked, not order or count.
        for (const auto& name : row.globals)
            EXPECT_NE(std::find(globals->begin(), globals->end(), name), globals->end()) << name;
        const auto survey = DisplayPlatform::survey({{"WAYLAND_DISPLAY", socket.string()}}, 20s);
        EXPECT_TRUE(survey.waylandAnswers);
        EXPECT_EQ(survey.compositorFramesWindows, row.frames);
        EXPECT_EQ(survey.compositorHasSeat, row.hasSeat);
    }
}

// A missing socket, a path too long for a socket address, and a listener that never answers each
// give an empty result. With a 0 ms deadline the call must return without waiting on the silent
// one.
TEST(DisplayPlatformTest, ACompositorThatIsGoneOrSilentSaysNothing) {
    testing::TemporaryFolder runtime;
    EXPECT_FALSE(WaylandGlobals::of(runtime.path() / "wayland-gone", 20s));
    EXPECT_FALSE(WaylandGlobals::of("/" + std::string(200, 'w'), 20s)) << "too long for a socket";
    const auto silent = runtime.path() / "wayland-silent";
    ListeningSocket listening(silent.string());
    // A compositor that has not answered by the deadline: nothing, and no wait past it.
    EXPECT_FALSE(WaylandGlobals::of(silent, 0ms));
}

} // namespace
} // namespace velto
