#include "VeltoDesktop/Desktop/TrayInk.hpp"
#include "VeltoDesktop/Desktop/X11TrayWatch.hpp"
#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDesktop/Views/ColorContrast.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

#include "Goldens.hpp"
#include "VirtualDisplay.hpp"

namespace velto {
namespace {

using Tray = TrayInk::Tray;

const QColor darkTray(0x1f, 0x1f, 0x1f);
const QColor lightTray(0xef, 0xef, 0xef);
/// The inks XEmbed trays ask for on a dark and on a light bar.
const QColor lightInk(0xee, 0xee, 0xec);
const QColor darkInk(0x2e, 0x34, 0x36);

QImage onTray(const QIcon& icon, const QColor& tray, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(tray);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon.pixmap(QSize(side, side), 1.0));
    return image;
}

/// The contrast against the bar that a fifth of the icon's drawn pixels reach: a single pixel that
/// stands out does not make a glyph read.
double readingContrast(const QImage& drawn, const QColor& tray) {
    std::vector<double> ratios;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != tray)
                ratios.push_back(ColorContrast::ratio(drawn.pixelColor(x, y), tray));
        }
    }
    if (ratios.empty())
        return 1;
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    return ratios[ratios.size() / 5];
}

using State = StatusIconPresentation::State;

/// Each state's drawing (retrying is drawn as connecting).
const State drawnStates[] = {State::connected, State::connecting,  State::offline,
                             State::paused,    State::notEnrolled, State::needsAttention};

TEST(TrayInkTest, EachWayTheTraysColourIsKnownOrNotGivesAnIconThatReadsOnIt) {
    struct Row {
        const char* what;
        Tray tray;
        std::optional<QColor> foreground;
        /// The ink chosen; nothing for the outlined icon.
        std::optional<QColor> ink;
        /// The bars the icon must read on.
        std::vector<QColor> bars;
    };
    const Row rows[] = {
        // The application's colour scheme says nothing of a host's bar (GNOME's is dark in both): the
        // host draws the themed icon in its own ink, and the pixmaps read on any bar.
        {"a StatusNotifier host", Tray::statusNotifier, std::nullopt, std::nullopt, {darkTray, lightTray}},
        {"a StatusNotifier host, whatever an X11 tray says",
         Tray::statusNotifier,
         QColor(0xee, 0xee, 0xec),
         std::nullopt,
         {darkTray, lightTray}},
        {"an XEmbed tray that asks for light icons",
         Tray::xembed,
         QColor(0xee, 0xee, 0xec),
         QColor(0xee, 0xee, 0xec),
         {darkTray}},
        {"an XEmbed tray that asks for dark icons",
         Tray::xembed,
         QColor(0x2e, 0x34, 0x36),
         QColor(0x2e, 0x34, 0x36),
         {lightTray}},
        {"an XEmbed tray that says nothing", Tray::xembed, std::nullopt, std::nullopt, {darkTray, lightTray}},
        {"no tray", Tray::none, std::nullopt, std::nullopt, {darkTray, lightTray}},
    };
    BrandArtwork artwork;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto ink = TrayInk::choose(row.tray, row.foreground);
        ASSERT_EQ(ink.has_value(), row.ink.has_value());
        if (ink) {
            EXPECT_EQ(ink->rgb(), row.ink->rgb());
        }
        for (const auto& bar : row.bars) {
            for (int side : {16, 24}) {
                SCOPED_TRACE(bar.name().toStdString() + " at " + std::to_string(side));
                for (auto state : drawnStates) {
                    StatusIconPresentation presentation(state);
                    EXPECT_GE(readingContrast(onTray(presentation.icon(artwork, ink), bar, side), bar),
                              ColorContrast::symbol)
                        << presentation.label;
                }
            }
        }
    }
}

/// The pixels where the drawing stands out from the bar.
std::vector<bool> inked(const QImage& drawn, const QColor& bar) {
    std::vector<bool> marks;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            marks.push_back(ColorContrast::ratio(drawn.pixelColor(x, y), bar) >= 2.0);
    }
    return marks;
}

// Told apart at a glance: any two states differ by a mark of their own, at least a twenty-fourth of the
// icon's pixels that read in one and not in the other (a glyph only dimmed, or only outlined in grey,
// differs in none), on a light and on a dark tray, in the tray's ink and outlined, at the smallest sizes
// trays use.
TEST(TrayInkTest, EveryStateIsToldApartFromEveryOtherByItsShape) {
    BrandArtwork artwork;
    const std::pair<std::optional<QColor>, QColor> looks[] = {
        {lightInk, darkTray}, {darkInk, lightTray}, {std::nullopt, darkTray}, {std::nullopt, lightTray}};
    for (const auto& [ink, bar] : looks) {
        for (int side : {16, 22}) {
            SCOPED_TRACE(bar.name().toStdString() + (ink ? " in ink" : " outlined") + " at " +
                         std::to_string(side));
            std::vector<std::vector<bool>> drawn;
            for (auto state : drawnStates)
                drawn.push_back(
                    inked(onTray(StatusIconPresentation(state).icon(artwork, ink), bar, side), bar));
            for (std::size_t a = 0; a < drawn.size(); ++a) {
                for (std::size_t b = a + 1; b < drawn.size(); ++b) {
                    int differ = 0;
                    for (std::size_t pixel = 0; pixel < drawn[a].size(); ++pixel)
                        differ += drawn[a][pixel] != drawn[b][pixel];
                    EXPECT_GE(differ, side * side / 24)
                        << StatusIconPresentation(drawnStates[a]).label << " against "
                        << StatusIconPresentation(drawnStates[b]).label;
                }
            }
        }
    }
}

// A host that draws the installed icon without recolouring it (as some look the name up and draw the
// file) still shows it on a light and on a dark bar.
TEST(TrayInkTest, TheThemedIconsReadAsTheyStandOnALightAndADarkBar) {
    BrandArtwork artwork;
    for (auto state : drawnStates) {
        const auto name = StatusIconPresentation(state).iconName;
        auto file = artwork.file(name);
        ASSERT_TRUE(file) << name;
        QImageReader reader(*file, "svg");
        reader.setScaledSize(QSize(24, 24));
        const auto drawing = reader.read();
        ASSERT_FALSE(drawing.isNull()) << name;
        for (const auto& bar : {darkTray, lightTray}) {
            QImage shown(24, 24, QImage::Format_RGB32);
            shown.fill(bar);
            QPainter(&shown).drawImage(0, 0, drawing);
            EXPECT_GE(readingContrast(shown, bar), ColorContrast::symbol)
                << name << " on " << bar.name().toStdString();
        }
    }
}

// Every state in a known ink on its bar, then outlined on both bars.
TEST(TrayInkTest, TheIconsAsDrawn) {
    BrandArtwork artwork;
    const int columns = static_cast<int>(std::size(drawnStates));
    QImage strip(columns * 24, 4 * 24, QImage::Format_RGB32);
    QPainter painter(&strip);
    const std::pair<std::optional<QColor>, QColor> rows[] = {
        {lightInk, darkTray}, {darkInk, lightTray}, {std::nullopt, darkTray}, {std::nullopt, lightTray}};
    int row = 0;
    for (const auto& [ink, tray] : rows) {
        int column = 0;
        for (auto state : drawnStates) {
            painter.drawImage(column * 24, row * 24,
                              onTray(StatusIconPresentation(state).icon(artwork, ink), tray, 24));
            ++column;
        }
        ++row;
    }
    painter.end();
    testing::expectMatchesGolden(strip, "tray-icons");
}

xcb_atom_t atom(xcb_connection_t* x, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

/// A tray of the test's own on screen `screenNumber`: a window that takes that screen's selection and
/// says so, as XEmbed trays do.
xcb_window_t startTray(xcb_connection_t* tray, int screenNumber = 0) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(tray));
    for (int index = 0; index < screenNumber; ++index)
        xcb_screen_next(&screens);
    const auto* screen = screens.data;
    const auto window = xcb_generate_id(tray);
    xcb_create_window(tray, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto selection = atom(tray, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(tray, window, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(tray, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = window;
    xcb_send_event(tray, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(tray);
    return window;
}

// A tray of our own on an X server of its own: the selection owner's property is what the tray's watch
// reads, as the XEmbed trays that have one set it (a window never mapped has no pixels to read).
TEST(TrayInkTest, TheXEmbedTraysColoursAreReadFromItsSelectionOwner) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display("640x480x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto* x = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    // What a watch made now reads.
    const auto readNow = [&display] {
        X11TrayWatch watch(display.name());
        EXPECT_TRUE(watch.isWatching());
        return watch.trayForeground();
    };
    EXPECT_EQ(readNow(), std::nullopt) << "no tray";

    const auto tray = startTray(x);
    EXPECT_EQ(readNow(), std::nullopt) << "a tray that says no colours";

    const auto colors = atom(x, "_NET_SYSTEM_TRAY_COLORS");
    // Foreground, error, warning and success, 16 bits a channel.
    const uint32_t light[12] = {0xeeee, 0xeeee, 0xecec, 0xcccc, 0,      0,
                                0xf5f5, 0x7979, 0,      0x4e4e, 0x9a9a, 0x0606};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, tray, colors, XCB_ATOM_CARDINAL, 32, 12, light);
    xcb_flush(x);
    EXPECT_EQ(readNow(), QColor(0xee, 0xee, 0xec));

    const uint32_t tooShort[2] = {0, 0};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, tray, colors, XCB_ATOM_CARDINAL, 32, 2, tooShort);
    xcb_flush(x);
    EXPECT_EQ(readNow(), std::nullopt) << "a property too short to hold a colour";
    xcb_disconnect(x);
}

void setColors(xcb_connection_t* tray, xcb_window_t window, uint32_t foreground) {
    const uint32_t colors[12] = {foreground, foreground, foreground, 0xcccc, 0,      0,
                                 0xf5f5,     0x7979,     0,          0x4e4e, 0x9a9a, 0x0606};
    xcb_change_property(tray, XCB_PROP_MODE_REPLACE, window, atom(tray, "_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, 12, colors);
    xcb_flush(tray);
}

// The tray says its colours changed (a theme switched), a new tray takes over, the tray goes: each is
// heard by the tray's watch, and the colours are read anew.
TEST(TrayInkTest, TheXEmbedTraysColoursAreFollowedAsTheTrayChangesThem) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display("640x480x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto* tray = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(tray), 0);
    X11TrayWatch watch(display.name());
    ASSERT_TRUE(watch.isWatching());
    QSignalSpy changes(&watch, &X11TrayWatch::foregroundChanged);
    const auto foreground = [&watch](int channel) {
        return watch.trayForeground() == QColor(channel, channel, channel);
    };

    EXPECT_EQ(watch.trayForeground(), std::nullopt) << "no tray yet";
    const auto first = startTray(tray);
    setColors(tray, first, 0xeeee);
    QTRY_VERIFY_WITH_TIMEOUT(foreground(0xee), 10000);
    setColors(tray, first, 0x2e2e);
    QTRY_VERIFY_WITH_TIMEOUT(foreground(0x2e), 10000);

    const auto second = startTray(tray);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.trayForeground(), 10000);
    changes.clear();
    setColors(tray, first, 0x1111);
    setColors(tray, second, 0xeeee);
    QTRY_VERIFY_WITH_TIMEOUT(foreground(0xee), 10000);
    EXPECT_EQ(changes.count(), 1) << "the old tray's window is no longer followed";

    xcb_destroy_window(tray, second);
    xcb_flush(tray);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.trayForeground(), 10000);
    xcb_disconnect(tray);
}

// One tray per screen: on the display's second screen, the tray the agent puts its icon in and the tray
// it takes the icon's ink from are both that screen's; the first screen's tray is none of its own.
TEST(TrayInkTest, OnTheDisplaysSecondScreenTheTrayAndItsInkAreThatScreens) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display(std::vector<std::string>{"640x480x24", "640x480x24"});
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto* trays = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(trays), 0);
    ASSERT_EQ(xcb_setup_roots_length(xcb_get_setup(trays)), 2);
    // No session bus: the X11 tray alone decides.
    SystemTrayDetection detection(QDBusConnection(QString()),
                                  std::make_unique<X11TrayWatch>(display.name() + ".1"));
    ASSERT_TRUE(detection.x11() && detection.x11()->isWatching());
    TrayInk ink([&detection] { return detection.kind(); }, detection.x11());
    EXPECT_EQ(detection.kind(), Tray::none);

    const auto first = startTray(trays, 0);
    setColors(trays, first, 0x1111);
    const auto second = startTray(trays, 1);
    setColors(trays, second, 0xeeee);
    QTRY_VERIFY_WITH_TIMEOUT(ink.ink() == QColor(0xee, 0xee, 0xee), 10000);
    EXPECT_EQ(detection.kind(), Tray::xembed);

    // The second screen's tray goes; the first screen's stays, and is still none of ours.
    xcb_destroy_window(trays, second);
    xcb_flush(trays);
    QTRY_VERIFY_WITH_TIMEOUT(!detection.x11()->trayForeground(), 10000);
    EXPECT_EQ(detection.kind(), Tray::none);
    EXPECT_EQ(ink.ink(), std::nullopt);
    xcb_disconnect(trays);
}

} // namespace
} // namespace velto
