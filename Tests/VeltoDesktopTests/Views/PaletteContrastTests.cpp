/*
 * Tests ColorContrast's ratio, compositing and colour-search arithmetic, and ViewPalette, which
 * derives the views' colours from a desktop QPalette and a Wish. desktop() builds test palettes
 * with just four roles set. The main test walks a grid of palettes and wishes, covering light,
 * dark, pale-highlight and grey desktops, schemes forced against the palette, and more contrast.
 * For each one it checks every text colour against its background at the text threshold, and every
 * control state at the lower symbol threshold, both taken from the wish.
 */
#include "VeltoDesktop/Views/ColorContrast.hpp"
#include "VeltoDesktop/Views/ViewPalette.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace velto {
namespace {

// Only the window, text, highlight and highlighted-text roles are set; every other role keeps
// QPalette's default.
QPalette desktop(QColor window, QColor ink, QColor highlight, QColor highlighted) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlighted);
    return palette;
}

// distinct returns the colour unchanged when it already reaches the ratio against every
// background. Otherwise it finds one that reaches the ratio against all of them; when none can
// (grey needing 5:1 against both black and white), it returns a colour whose worst ratio is no
// lower than the start's, within 0.01.
TEST(ColorContrastTest, ADistinctColourMeetsEveryBackgroundOrComesClosest) {
    const QColor blue(0x1d, 0x6f, 0xa3);
    const QColor light(0xef, 0xef, 0xef);
    EXPECT_EQ(ColorContrast::distinct(Qt::black, {light, blue}, 3.0), QColor(Qt::black))
        << "already distinct";
    const QColor navy(0x00, 0x00, 0x80);
    const auto between = ColorContrast::distinct(Qt::black, {light, navy}, 3.0);
    EXPECT_GE(ColorContrast::ratio(between, light), 3.0);
    EXPECT_GE(ColorContrast::ratio(between, navy), 3.0);
    const QColor grey(0x77, 0x77, 0x77);
    const auto closest = ColorContrast::distinct(grey, {Qt::black, Qt::white}, 5.0);
    EXPECT_GT(std::min(ColorContrast::ratio(closest, Qt::black), ColorContrast::ratio(closest, Qt::white)),
              std::min(ColorContrast::ratio(grey, Qt::black), ColorContrast::ratio(grey, Qt::white)) - 0.01)
        << "no colour reaches 5:1 against both: the nearest to it";
}

// Black on white gives 21, and #777777 on white gives 4.48, just under 4.5. over composites a
// translucent colour onto an opaque one: half-alpha black over white gives red 127.
TEST(ColorContrastTest, RatiosMatchTheGuidelinesFigures) {
    EXPECT_NEAR(ColorContrast::ratio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ColorContrast::ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ColorContrast::ratio(QColor(0xe0, 0x7b, 0x0a), QColor(0xef, 0xef, 0xef)), 2.61, 0.01)
        << "the orange the light panel had";
    EXPECT_EQ(ColorContrast::over(QColor(0, 0, 0, 128), Qt::white).red(), 127);
}

// Every colour the views draw text in, over what it is drawn on, and every state of a control, on
// light and dark desktops, on one whose highlight is pale, in a scheme the desktop's palette is not of,
// and with more contrast.
TEST(ColorContrastTest, EveryTextOfThePaletteReadsAtFiveAndEveryStateAtThree) {
    // A Wish is {dark scheme, high contrast}: {true, false} asks for dark, and {nullopt, true}
    // leaves the scheme to the palette while asking for more contrast.
    struct Case {
        const char* what;
        QPalette palette;
        ViewPalette::Wish wish;
    };
    const auto light = desktop(QColor(0xef, 0xef, 0xef), Qt::black, QColor(0x30, 0x8c, 0xc6), Qt::white);
    const auto dark =
        desktop(QColor(0x1f, 0x1f, 0x1f), QColor(0xe6, 0xe6, 0xe6), QColor(0x3d, 0xae, 0xe9), Qt::white);
    const Case cases[] = {
        {"the application's palette", QGuiApplication::palette(), {}},
        {"a light desktop", light, {}},
        {"a dark desktop", dark, {}},
        {"a pale highlight",
         desktop(Qt::white, QColor(0x33, 0x33, 0x33), QColor(0xa8, 0xd1, 0xff), Qt::black),
         {}},
        {"a grey window",
         desktop(QColor(0x80, 0x80, 0x80), Qt::white, QColor(0x30, 0x8c, 0xc6), Qt::white),
         {}},
        {"a dark scheme over a light palette", light, {true, false}},
        {"a light scheme over a dark palette", dark, {false, false}},
        {"more contrast", light, {std::nullopt, true}},
        {"more contrast over a dark palette", dark, {std::nullopt, true}},
        {"more contrast, a pale highlight",
         desktop(Qt::white, QColor(0x33, 0x33, 0x33), QColor(0xa8, 0xd1, 0xff), Qt::black),
         {std::nullopt, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewPalette theme(c.palette, c.wish);
        // More contrast raises both thresholds, for text and for symbols.
        const double text = c.wish.highContrast ? ViewPalette::highContrastText : ViewPalette::textContrast;
        const double symbol = c.wish.highContrast ? ViewPalette::highContrastSymbol : ColorContrast::symbol;
        EXPECT_EQ(theme.isHighContrast(), c.wish.highContrast);
        if (c.wish.dark) {
            // Only when a scheme is asked for does the window's luminance have to fall below 0.18
            // exactly when dark was wished.
            EXPECT_EQ(ColorContrast::luminance(theme.window()) < 0.18, *c.wish.dark)
                << "the scheme asked for";
        }
        if (c.wish.highContrast) {
            // With more contrast the window is pure white or black, borders reach the symbol
            // threshold, and surfaces are fully opaque.
            EXPECT_TRUE(theme.window() == QColor(Qt::white) || theme.window() == QColor(Qt::black));
            EXPECT_GE(ColorContrast::against(theme.hairline(), theme.window()), symbol) << "borders show";
            EXPECT_EQ(theme.surfaceOpacity(), 1.0) << "no surface is see-through";
        }
        const struct {
            const char* role;
            QColor text;
            QColor on;
        } texts[] = {
            {"ink", theme.ink(), theme.window()},
            {"secondary", theme.secondary(), theme.window()},
            {"tertiary", theme.tertiary(), theme.window()},
            {"accent", theme.accent(), theme.window()},
            {"green", theme.green(), theme.window()},
            {"orange", theme.orange(), theme.window()},
            {"red", theme.red(), theme.window()},
            {"a prominent button", theme.accentInk(), theme.accentFill()},
            {"a destructive button", Qt::white, theme.redFill()},
        };
        // Each text role and each button title must reach the text threshold on the colour it is
        // drawn over.
        for (const auto& t : texts)
            EXPECT_GE(ColorContrast::against(t.text, t.on), text) << t.role;

        // Each state of a control, against what it sits on: what tells the state apart reads at 3:1.
        const struct {
            const char* state;
            QColor ink;
            QColor on;
        } states[] = {
            {"an on switch's capsule", theme.accent(), theme.window()},
            {"an on switch's knob", theme.window(), theme.accent()},
            {"an off switch's outline and knob", theme.secondary(), theme.window()},
            {"a disabled switch's outline and knob", theme.tertiary(), theme.window()},
            {"a disabled off switch's knob on its shaded capsule", theme.tertiary(), theme.disabledFill()},
            {"a disabled on switch's knob", theme.window(), theme.tertiary()},
            {"a disabled button's title", theme.tertiary(), theme.window()},
            {"a disabled menu entry's title", theme.tertiary(), theme.window()},
            {"a plain control's focus ring", theme.accent(), theme.window()},
        };
        // Each state colour must reach the symbol threshold against what it sits on, so on, off
        // and disabled switches stay apart.
        for (const auto& s : states)
            EXPECT_GE(ColorContrast::against(s.ink, s.on), symbol) << s.state;
        // A filled button rings in a colour of its own; with more contrast, in its title's ink, which
        // the texts above measure on its fill.
        if (!c.wish.highContrast) {
            // The focus ring for filled buttons must show against both fills and the window; this
            // is checked only outside high contrast.
            EXPECT_GE(ColorContrast::against(theme.focusRingOnFill(), theme.accentFill()), symbol);
            EXPECT_GE(ColorContrast::against(theme.focusRingOnFill(), theme.redFill()), symbol);
            EXPECT_GE(ColorContrast::against(theme.focusRingOnFill(), theme.window()), symbol);
        }
        // A veil under the pointer moves the window away from the ink, never towards it.
        const auto veiled = ColorContrast::over(theme.hover(), theme.window());
        // The 0.001 slack allows for rounding, so the hover veil may keep contrast level but never
        // lower it.
        EXPECT_GE(ColorContrast::ratio(theme.ink(), veiled) + 0.001,
                  ColorContrast::ratio(theme.ink(), theme.window()));
        // Tertiary is never more opaque than secondary, again allowing 0.001 for float rounding.
        EXPECT_LT(theme.tertiary().alphaF(), theme.secondary().alphaF() + 0.001f)
            << "tertiary stays the softer step";
        EXPECT_NE(theme.orange().rgb(), theme.red().rgb());
        // The disabled fill differs from the window and is opaque, so a disabled switch is not
        // drawn as an off one.
        EXPECT_NE(theme.disabledFill().rgb(), theme.window().rgb()) << "a disabled switch is not an off one";
        EXPECT_EQ(theme.disabledFill().alpha(), 255);
    }
}

} // namespace
} // namespace velto
