// The tray icon as real StatusNotifier hosts show it, measured by pixel in screenshots of their bars:
// waybar under headless sway, which draws the installed icon as it stands, and xfce4-panel's tray under
// Xvfb, which recolours it in its theme's ink when it is handed over. Each bar is black, white and a
// mid blue in turn; the icon's ink reads on each at 3:1 or more. Xfce4-panel going from dark to light
// while the agent runs recolours the icon again.
#include "VeltoDesktop/Views/ColorContrast.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "AgentProcess.hpp"
#include "HeadlessCompositor.hpp"
#include "PollUntil.hpp"
#include "TemporaryFolder.hpp"
#include "VirtualDisplay.hpp"
#include "XWindowProbe.hpp"

namespace velto {
namespace {

using testing::AgentProcess;
using testing::ChildProcess;
using testing::HeadlessCompositor;
using namespace std::chrono_literals;

const QColor black(0, 0, 0);
const QColor white(0xff, 0xff, 0xff);
const QColor blue(0x29, 0x80, 0xb9);
const QColor bars[] = {black, white, blue};

/// The strip at the top of the screen where the bars stand.
constexpr int barHeight = 26;

/// `command` run to its end with `variables` set; its exit status.
int runWith(const std::vector<std::string>& variables, std::vector<std::string> command) {
    auto arguments = variables;
    arguments.insert(arguments.end(), command.begin(), command.end());
    return ChildProcess::run("env", arguments);
}

/// What the icon shows on a bar: its pixels (those that are not the bar's colour) and the contrast with
/// the bar that a fifth of them reach, so that a stray pixel does not make a glyph read.
struct Ink {
    std::vector<QColor> pixels;
    double reading = 1;
};

Ink inkOn(const QImage& strip, const QColor& bar) {
    Ink ink;
    std::vector<double> ratios;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const auto pixel = strip.pixelColor(x, y);
            if (std::abs(pixel.red() - bar.red()) + std::abs(pixel.green() - bar.green()) +
                    std::abs(pixel.blue() - bar.blue()) <=
                12)
                continue;
            ink.pixels.push_back(pixel);
            ratios.push_back(ColorContrast::ratio(pixel, bar));
        }
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end(), std::greater<>());
        ink.reading = ratios[ratios.size() / 5];
    }
    return ink;
}

/// An icon of 16 pixels has more than this many pixels of its own.
constexpr std::size_t iconPixels = 20;

/// Takes screenshots of the bar until `shown` holds for the icon's ink on it (the host draws in its own
/// time); the last ink seen.
Ink waitForInk(const std::function<QImage()>& grab, const QColor& bar,
               const std::function<bool(const Ink&)>& shown) {
    Ink ink;
    testing::pollUntil(
        [&] {
            const auto strip = grab();
            if (strip.isNull())
                return false;
            ink = inkOn(strip, bar);
            return ink.pixels.size() >= iconPixels && shown(ink);
        },
        30s, 100ms);
    return ink;
}

/// Keeps a screenshot where VELTO_TRAY_SCREENSHOTS names a folder, to be looked at.
void keep(const QImage& strip, const std::string& name) {
    if (const char* folder = std::getenv("VELTO_TRAY_SCREENSHOTS"))
        strip.save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
}

/// The glyph's own colour: the most frequent of the icon's pixels, leaving out the black of its outline.
QColor glyphColour(const Ink& ink) {
    std::map<QRgb, int> counts;
    for (const auto& pixel : ink.pixels) {
        if (ColorContrast::ratio(pixel, black) >= 1.3)
            ++counts[pixel.rgb()];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

bool reads(const Ink& ink) {
    return ink.reading >= ColorContrast::symbol;
}

/// A session bus of the test's own: the services it starts (xfconf's) get the folders of the test's
/// scratch home, not the user's.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& home) {
        // Its complaints (an fd limit it may not raise as root) are of no concern here.
        daemon_ = std::make_unique<ChildProcess>(
            "env",
            std::vector<std::string>{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_DATA_HOME=" + (home / "data").string(), "/bin/sh", "-c",
                                     "exec \"$@\" 2>/dev/null", "sh", "dbus-daemon", "--session", "--nofork",
                                     "--print-address=1"});
        if (auto line = daemon_->readLine(20s))
            address_ = *line;
    }

    const std::string& address() const { return address_; }

private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

/// A program of a bar, its output kept for a failure's message.
std::unique_ptr<ChildProcess> startBar(const std::vector<std::string>& variables,
                                       const std::vector<std::string>& command) {
    std::vector<std::string> arguments = variables;
    arguments.insert(arguments.end(), {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"});
    arguments.insert(arguments.end(), command.begin(), command.end());
    return std::make_unique<ChildProcess>("env", arguments);
}

class TrayIconOnBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = AgentProcess::unavailableReason())
            GTEST_SKIP() << *reason;
    }
};

/// One panel of xfce4-panel's at the top of the screen, holding only its tray, in dark mode, of one
/// colour.
std::string xfcePanelSettings(const QColor& bar) {
    std::ostringstream xml;
    xml << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="true"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value=")"
        << barHeight << R"("/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value=")"
        << bar.redF() << R"("/>
        <value type="double" value=")"
        << bar.greenF() << R"("/>
        <value type="double" value=")"
        << bar.blueF() << R"("/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
    return xml.str();
}

// Xfce4-panel's tray recolours the named icon in its theme's ink (light in dark mode, whatever the bar's
// own colour) and keeps it until the icon is handed over again: the drawing's dark outline, which it
// leaves as it is, reads where that ink does not.
TEST_F(TrayIconOnBarsTest, OnXfcePanelsTrayTheIconReadsOnEveryBarAndFollowsTheTrayFromDarkToLight) {
    if (!testing::VirtualDisplay::isAvailable() || !testing::isOnPath("xfce4-panel") ||
        !testing::isOnPath("xfconf-query") || !testing::isOnPath("dbus-daemon"))
        GTEST_SKIP() << "no Xvfb, xfce4-panel or xfconf here";
    testing::VirtualDisplay display("1280x800x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    AgentProcess agent;
    const auto settings = agent.home() / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    std::filesystem::create_directories(settings);
    std::ofstream(settings / "xfce4-panel.xml") << xfcePanelSettings(black);
    PrivateBus bus(agent.home());
    ASSERT_FALSE(bus.address().empty()) << "no bus of the test's own";
    const std::vector<std::string> session{
        "DISPLAY=" + display.name(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
        "HOME=" + agent.home().string(), "XDG_CONFIG_HOME=" + (agent.home() / "config").string(),
        "XDG_DATA_HOME=" + (agent.home() / "data").string()};
    auto panel = startBar(session, {"xfce4-panel", "--disable-wm-check"});
    const auto set = [&session](const std::string& property, const std::vector<std::string>& typedValues) {
        std::vector<std::string> command{"xfconf-query", "-c", "xfce4-panel", "-p", property, "-n"};
        command.insert(command.end(), typedValues.begin(), typedValues.end());
        return runWith(session, command);
    };

    agent.removeVariable("QT_QPA_PLATFORM");
    agent.setVariable("DISPLAY", display.name());
    agent.setVariable("DBUS_SESSION_BUS_ADDRESS", bus.address());
    auto process = agent.start({});
    ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the status item is in the tray", 30s))
        << *panel->transcript();

    testing::XWindowProbe screen(display.name());
    ASSERT_TRUE(screen.isConnected());
    const auto grab = [&screen] { return screen.grab(QRect(0, 0, 1280, barHeight)); };
    for (const auto& bar : bars) {
        SCOPED_TRACE(bar.name().toStdString());
        const auto rgba = [](double channel) {
            return std::vector<std::string>{"-t", "double", "-s", std::to_string(channel)};
        };
        std::vector<std::string> values;
        for (double channel : {double(bar.redF()), double(bar.greenF()), double(bar.blueF()), 1.0}) {
            const auto each = rgba(channel);
            values.insert(values.end(), each.begin(), each.end());
        }
        ASSERT_EQ(set("/panels/panel-1/background-rgba", values), 0);
        const auto ink = waitForInk(grab, bar, reads);
        EXPECT_GE(ink.pixels.size(), iconPixels) << "no icon on the bar";
        EXPECT_GE(ink.reading, ColorContrast::symbol);
        keep(grab(), "xfce-" + bar.name().mid(1).toStdString());
    }

    // The theme's own bar, dark, then light: the icon is recoloured in the light theme's ink, none of
    // the dark theme's stays.
    ASSERT_EQ(set("/panels/panel-1/background-style", {"-t", "uint", "-s", "0"}), 0);
    const auto darkBar = [&grab] {
        const auto strip = grab();
        return strip.isNull() ? QColor() : strip.pixelColor(2, barHeight / 2);
    };
    // The theme's dark bar in place of the last one.
    QColor dark;
    testing::pollUntil(
        [&] {
            dark = darkBar();
            return dark != blue;
        },
        30s, 100ms);
    ASSERT_LT(ColorContrast::luminance(dark), 0.2) << "the bar is not the dark theme's";
    const auto before = waitForInk(grab, dark, reads);
    ASSERT_GE(before.pixels.size(), iconPixels) << "no icon on the dark bar";
    const auto darkGlyph = glyphColour(before);
    EXPECT_GE(ColorContrast::ratio(darkGlyph, dark), ColorContrast::symbol);
    keep(grab(), "xfce-dark");
    ASSERT_EQ(set("/panels/dark-mode", {"-t", "bool", "-s", "false"}), 0);
    QColor light;
    testing::pollUntil(
        [&] {
            light = darkBar();
            return ColorContrast::luminance(light) >= 0.5;
        },
        30s, 100ms);
    ASSERT_GT(ColorContrast::luminance(light), 0.5) << "the bar did not turn light";
    const auto after = waitForInk(grab, light, [&light](const Ink& ink) {
        return ColorContrast::ratio(glyphColour(ink), light) >= ColorContrast::symbol;
    });
    EXPECT_GE(after.reading, ColorContrast::symbol);
    EXPECT_GE(ColorContrast::ratio(glyphColour(after), light), ColorContrast::symbol)
        << "the glyph kept the dark theme's ink " << darkGlyph.name().toStdString()
        << " on the light bar: " << glyphColour(after).name().toStdString();
    keep(grab(), "xfce-dark-to-light");
    AgentProcess::stop(*process);
    EXPECT_EQ(process->wait(), 0);
}

// Waybar draws the installed icon as it stands.
TEST_F(TrayIconOnBarsTest, OnWaybarUnderSwayTheIconReadsOnEveryBar) {
    if (!HeadlessCompositor::isAvailable(HeadlessCompositor::Kind::sway) || !testing::isOnPath("waybar") ||
        !testing::isOnPath("grim") || !testing::isOnPath("dbus-daemon"))
        GTEST_SKIP() << "no sway, waybar or grim here";
    HeadlessCompositor sway(HeadlessCompositor::Kind::sway, false);
    ASSERT_TRUE(sway.isRunning()) << sway.transcript();
    for (const auto& bar : bars) {
        SCOPED_TRACE(bar.name().toStdString());
        AgentProcess agent;
        PrivateBus bus(agent.home());
        ASSERT_FALSE(bus.address().empty()) << "no bus of the test's own";
        const auto runtime = agent.home() / "runtime";
        const auto configFile = agent.home() / "waybar.json";
        const auto styleFile = agent.home() / "waybar.css";
        std::ofstream(configFile) << R"({"layer": "top", "position": "top", "height": )" << barHeight
                                  << R"(, "modules-right": ["tray"], "tray": {"icon-size": 16}})";
        std::ofstream(styleFile) << "* { border: none; border-radius: 0; min-height: 0; }\n"
                                 << "window#waybar { background: " << bar.name().toStdString() << "; }\n";
        const std::vector<std::string> session{"WAYLAND_DISPLAY=" + sway.waylandDisplay(),
                                               "XDG_RUNTIME_DIR=" + runtime.string(),
                                               "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                               "HOME=" + agent.home().string(),
                                               "XDG_CONFIG_HOME=" + (agent.home() / "config").string(),
                                               "XDG_DATA_HOME=" + (agent.home() / "data").string()};
        auto waybar = startBar(session, {"waybar", "-c", configFile.string(), "-s", styleFile.string()});

        agent.removeVariable("QT_QPA_PLATFORM");
        agent.setVariable("WAYLAND_DISPLAY", sway.waylandDisplay());
        agent.setVariable("DBUS_SESSION_BUS_ADDRESS", bus.address());
        auto process = agent.start({});
        ASSERT_TRUE(AgentProcess::waitForLine(*process, "app info: the status item is in the tray", 30s))
            << *waybar->transcript();
        const auto shot = agent.home() / "bar.png";
        const auto grab = [&] {
            std::filesystem::remove(shot);
            if (runWith(session, {"grim", "-g", "0,0 1280x" + std::to_string(barHeight), shot.string()}) != 0)
                return QImage();
            return QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
        };
        const auto ink = waitForInk(grab, bar, reads);
        EXPECT_GE(ink.pixels.size(), iconPixels) << "no icon on the bar: " << *waybar->transcript();
        EXPECT_GE(ink.reading, ColorContrast::symbol);
        keep(grab(), "waybar-" + bar.name().mid(1).toStdString());
        AgentProcess::stop(*process);
        EXPECT_EQ(process->wait(), 0);
    }
}

} // namespace
} // namespace velto
