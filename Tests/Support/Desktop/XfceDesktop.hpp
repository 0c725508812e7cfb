#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.hpp"
#include "PollUntil.hpp"
#include "TemporaryFolder.hpp"
#include "VirtualDisplay.hpp"

namespace velto::testing {

/// Xfce on a test's X server: its window manager (xfwm4, without its compositor) and its panel along
/// the top edge holding only a tray at its right end (the systray plugin: a StatusNotifier watcher and
/// host, and an XEmbed tray). Its settings live in a folder of its own, served by an xfconfd of its own
/// on the test's session bus. The panel can quit and start again, as a tray that goes and comes.
class XfceDesktop {
public:
    /// The panel's height, and where its tray's one icon is, on a screen `width` wide.
    static constexpr int panelHeight = 27;
    static int iconX(int width) { return width - 13; }
    static constexpr int iconY = 13;

    static bool isAvailable() { return isOnPath("xfwm4") && isOnPath("xfce4-panel") && !xfconfd().empty(); }

    explicit XfceDesktop(std::string display) : display_(std::move(display)) {
        const auto channels = folder_.path() / "xfce4" / "xfconf" / "xfce-perchannel-xml";
        std::filesystem::create_directories(channels);
        std::ofstream(channels / "xfce4-panel.xml") << panelChannel;
        settings_ = std::make_unique<ChildProcess>(
            "env", std::vector<std::string>{"XDG_CONFIG_HOME=" + folder_.path().string(), xfconfd()});
        if (!waitForName("org.xfce.Xfconf"))
            return;
        windowManager_ = std::make_unique<ChildProcess>(
            "env", std::vector<std::string>{"DISPLAY=" + display_, "xfwm4", "--compositor=off"});
        isRunning_ = startPanel();
    }

    ~XfceDesktop() {
        stopPanel();
        windowManager_.reset();
        settings_.reset();
    }

    /// Whether the settings, the window manager and the panel's tray came up.
    bool isRunning() const { return isRunning_; }

    /// Starts the panel; true once its tray's watcher is on the bus.
    bool startPanel() {
        stopPanel();
        panel_ = std::make_unique<ChildProcess>(
            "env", std::vector<std::string>{"DISPLAY=" + display_, "xfce4-panel", "--disable-wm-check"});
        return waitForName("org.kde.StatusNotifierWatcher");
    }

    /// The panel quits, its tray with it.
    void stopPanel() {
        if (!panel_)
            return;
        panel_->terminate();
        panel_.reset();
        waitForName("org.kde.StatusNotifierWatcher", false);
    }

    /// A click of the pointer's first button at (x, y), as the user's.
    bool click(int x, int y) const {
        return pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }
    /// The pointer moves to (x, y).
    bool movePointer(int x, int y) const {
        return pointer({"mousemove", std::to_string(x), std::to_string(y)});
    }

private:
    static std::string xfconfd() {
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"}) {
            const auto path = std::filesystem::path(folder) / "xfce4" / "xfconf" / "xfconfd";
            if (std::filesystem::exists(path))
                return path.string();
        }
        return {};
    }

    bool pointer(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"DISPLAY=" + display_, "xdotool"});
        return ChildProcess::run("env", arguments) == 0;
    }

    /// Waits until `name` is owned on the session bus (or, with `owned` false, no longer).
    static bool waitForName(const std::string& name, bool owned = true) {
        return pollUntil([&] {
            ChildProcess ask("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                           "string:" + name});
            bool has = false;
            while (auto line = ask.readLine(std::chrono::seconds(5)))
                has = has || line->find("boolean true") != std::string::npos;
            ask.wait();
            return has == owned;
        });
    }

    static constexpr const char* panelChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
)";

    std::string display_;
    TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> settings_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> panel_;
    bool isRunning_ = false;
};

} // namespace velto::testing
