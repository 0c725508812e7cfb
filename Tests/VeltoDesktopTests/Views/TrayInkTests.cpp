#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDesktop/Views/ColorContrast.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDesktop/Views/TrayInk.hpp"
#include "VeltoDesktop/Views/X11Selections.hpp"

#include <gtest/gtest.h>

#include <QPainter>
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

// A dark and a light bar that each icon is drawn on.
const QColor darkTray(0x1f, 0x1f, 0x1f);
const QColor lightTray(0xef, 0xef, 0xef);
// The three states drawn in every test.
const OverallConnection states[] = {OverallConnection::connected, OverallConnection::needsAttention,
                                    OverallConnection::offline};

// Fills a square with the bar colour and paints the icon over it. The RGB32 image has no alpha, so
// translucent pixels end up mixed with the bar.
QImage onTray(const QIcon& icon, const QColor& tray, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(tray);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon.pixmap(side));
    return image;
}

/// The contrast against the bar that a fifth of the icon's drawn pixels reach: a single pixel that
/// stands out does not make a glyph read.
double readingContrast(const QImage& drawn, const QColor& tray) {
    // Collects the ratio of every pixel that differs from the bar; pixels equal to the bar count
    // as undrawn.
    std::vector<double> ratios;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != tray)
                ratios.push_back(ColorContrast::ratio(drawn.pixelColor(x, y), tray));
        }
    }
    // Returns 1 when nothing is drawn.
    if (ratios.empty())
        return 1;
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    // Sorted high to low, the entry a fifth of the way in is taken. For 100 drawn pixels that is
    // index 20, so 21 pixels reach at least that ratio.
    return ratios[ratios.size() / 5];
}

/// How strongly the icon stands against the bar on average over its drawn pixels.
double meanContrast(const QImage& drawn, const QColor& tray) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != tray) {
                sum += ColorContrast::ratio(drawn.pixelColor(x, y), tray);
                ++count;
            }
        }
    }
    // Also returns 1 when nothing is drawn.
    return count ? sum / count : 1;
}

TEST(TrayInkTest, EachWayTheTraysColourIsKnownOrNotGivesAnIconThatReadsOnIt) {
    struct Row {
        const char* what;
        Tray tray;
        std::optional<unsigned> scheme;
        std::optional<QColor> foreground;
        /// The ink chosen; nothing for the outlined icon.
        std::optional<QColor> ink;
        /// The bars the icon must read on.
        std::vector<QColor> bars;
    };
    // Going by the row labels, scheme 1 is dark and 2 is light. An XEmbed foreground decides over
    // any scheme. Where nothing usable is known, no ink is chosen, and the outlined icon must read
    // on both bars.
    const Row rows[] = {
        {"a host with a dark scheme", Tray::statusNotifier, 1u, std::nullopt, TrayInk::lightInk, {darkTray}},
        {"a host with a light scheme", Tray::statusNotifier, 2u, std::nullopt, TrayInk::darkInk, {lightTray}},
        {"a host with no preference",
         Tray::statusNotifier,
         0u,
         std::nullopt,
         std::nullopt,
         {darkTray, lightTray}},
        {"a host and no portal",
         Tray::statusNotifier,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {darkTray, lightTray}},
        {"a host and a scheme the portal does not define",
         Tray::statusNotifier,
         7u,
         std::nullopt,
         std::nullopt,
         {darkTray, lightTray}},
        {"an XEmbed tray that asks for light icons",
         Tray::xembed,
         std::nullopt,
         QColor(0xee, 0xee, 0xec),
         QColor(0xee, 0xee, 0xec),
         {darkTray}},
        {"an XEmbed tray that asks for dark icons",
         Tray::xembed,
         1u,
         QColor(0x2e, 0x34, 0x36),
         QColor(0x2e, 0x34, 0x36),
         {lightTray}},
        {"an XEmbed tray that says nothing, whatever the portal",
         Tray::xembed,
         1u,
         std::nullopt,
         std::nullopt,
         {darkTray, lightTray}},
        {"no tray", Tray::none, 2u, std::nullopt, std::nullopt, {darkTray, lightTray}},
    };
    BrandArtwork artwork;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto ink = TrayInk::choose(row.tray, row.scheme, row.foreground);
        // Stops the row before row.ink is dereferenced when only one side has an ink.
        ASSERT_EQ(ink.has_value(), row.ink.has_value());
        if (ink) {
            // Compared as RGB values.
            EXPECT_EQ(ink->rgb(), row.ink->rgb());
        }
        for (const auto& bar : row.bars) {
            for (int side : {16, 24}) {
                SCOPED_TRACE(bar.name().toStdString() + " at " + std::to_string(side));
                for (auto overall : states) {
                    StatusIconPresentation presentation(overall);
                    // Every state must reach ColorContrast::symbol for a fifth of its drawn
                    // pixels.
                    EXPECT_GE(readingContrast(onTray(presentation.icon(artwork, ink), bar, side), bar),
                              ColorContrast::symbol)
                        << presentation.label;
                }
                // Connected and paused (offline) told apart at a glance: the one stands out far more.
                const auto connected = onTray(
                    StatusIconPresentation(OverallConnection::connected).icon(artwork, ink), bar, side);
                const auto paused =
                    onTray(StatusIconPresentation(OverallConnection::offline).icon(artwork, ink), bar, side);
                // On the same bar and at the same size, connected must average over 1.5 times the
                // contrast of offline.
                EXPECT_GT(meanContrast(connected, bar), 1.5 * meanContrast(paused, bar));
            }
        }
    }
}

// Every state in a known ink on its bar, then outlined on both bars.
TEST(TrayInkTest, TheIconsAsDrawn) {
    BrandArtwork artwork;
    // Three states across and four rows down, in 24-pixel cells.
    QImage strip(3 * 24, 4 * 24, QImage::Format_RGB32);
    QPainter painter(&strip);
    // Each known ink on the bar it is chosen for, then the outlined icon on dark and on light.
    const std::pair<std::optional<QColor>, QColor> rows[] = {{TrayInk::lightInk, darkTray},
                                                             {TrayInk::darkInk, lightTray},
                                                             {std::nullopt, darkTray},
                                                             {std::nullopt, lightTray}};
    int row = 0;
    for (const auto& [ink, tray] : rows) {
        int column = 0;
        for (auto overall : states) {
            painter.drawImage(column * 24, row * 24,
                              onTray(StatusIconPresentation(overall).icon(artwork, ink), tray, 24));
            ++column;
        }
        ++row;
    }
    // Painting ends before the strip is compared with the "tray-icons" golden.
    painter.end();
    testing::expectMatchesGolden(strip, "tray-icons");
}

xcb_atom_t atom(xcb_connection_t* x, const std::string& name) {
    // Interns with only_if_exists set to 0, so a missing atom is created. A failed reply gives
    // XCB_ATOM_NONE, and free accepts the null.
    auto* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// A tray of our own on an X server of its own: the selection owner's property is what is read, as
// the XEmbed trays that have one set it (a window never mapped has no pixels to read).
TEST(TrayInkTest, TheXEmbedTraysColoursAreReadFromItsSelectionOwner) {
    if (!testing::VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no Xvfb here";
    testing::VirtualDisplay display("640x480x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // A connection of its own, disconnected at the end.
    auto* x = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    // No window owns the tray selection yet.
    EXPECT_EQ(X11Selections::trayForeground(x), std::nullopt) << "no tray";

    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const auto tray = xcb_generate_id(x);
    // A 1 × 1 input-only window that is never mapped; it takes screen 0's tray selection.
    xcb_create_window(x, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x, tray, atom(x, "_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    xcb_flush(x);
    // The selection now has an owner, but the owner has no colours property.
    EXPECT_EQ(X11Selections::trayForeground(x), std::nullopt) << "a tray that says no colours";

    const auto colors = atom(x, "_NET_SYSTEM_TRAY_COLORS");
    // Foreground, error, warning and success, 16 bits a channel.
    const uint32_t light[12] = {0xeeee, 0xeeee, 0xecec, 0xcccc, 0,      0,
                                0xf5f5, 0x7979, 0,      0x4e4e, 0x9a9a, 0x0606};
    // Twelve 32-bit CARDINALs replace the property; the first three are the foreground.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, tray, colors, XCB_ATOM_CARDINAL, 32, 12, light);
    xcb_flush(x);
    // Each 16-bit channel gives its 8-bit value: 0xeeee becomes 0xee.
    EXPECT_EQ(X11Selections::trayForeground(x), QColor(0xee, 0xee, 0xec));

    const uint32_t tooShort[2] = {0, 0};
    // Two values, fewer than the three channels of a foreground.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, tray, colors, XCB_ATOM_CARDINAL, 32, 2, tooShort);
    xcb_flush(x);
    EXPECT_EQ(X11Selections::trayForeground(x), std::nullopt) << "a property too short to hold a colour";
    xcb_disconnect(x);
}

} // namespace
} // namespace velto
