/*
 * Computes every view colour from a QPalette and a Wish in `derive`. `set` recomputes them and
 * emits `changed` only when the result differs, using the defaulted equality over every field. A
 * scheme the palette does not match is handled first, then high contrast. Each text colour is
 * pushed to its contrast ratio against the window through ColorContrast. `color` and `tints` map
 * presenter tints onto these colours.
 */
#include "VeltoDesktop/Views/ViewPalette.hpp"

#include "VeltoDesktop/Views/ColorContrast.hpp"

namespace velto {

namespace {

// Light means black contrasts with it at least as well as white does, so a tie counts as light.
bool isLight(const QColor& color) {
    return ColorContrast::ratio(Qt::black, color) >= ColorContrast::ratio(Qt::white, color);
}

/// The plain window and ink of a scheme the desktop's palette is not of.
constexpr QRgb darkWindow = 0xff242424;
constexpr QRgb darkInk = 0xfff0f0f0;
constexpr QRgb lightWindow = 0xffefefef;
constexpr QRgb lightInk = 0xff000000;

} // namespace

// Without a wish, no scheme is preferred and high contrast is off.
ViewPalette::ViewPalette(const QPalette& palette, QObject* parent) : ViewPalette(palette, Wish{}, parent) {}

ViewPalette::ViewPalette(const QPalette& palette, Wish wish, QObject* parent)
    : QObject(parent), colors_(derive(palette, wish)) {}

void ViewPalette::set(const QPalette& palette, Wish wish) {
    auto colors = derive(palette, wish);
    if (colors == colors_)
        return;
    colors_ = colors;
    Q_EMIT changed();
}

ViewPalette::Colors ViewPalette::derive(const QPalette& palette, Wish wish) {
    Colors made;
    made.isHighContrast = wish.highContrast;
    auto window = palette.color(QPalette::Active, QPalette::Window);
    // Forced opaque, so that every contrast is measured against a solid window.
    window.setAlpha(255);
    auto ink = palette.color(QPalette::Active, QPalette::WindowText);
    // The colours are swapped only when the wish contradicts the palette. For example, dark is
    // wanted and the window is light, so `true == true` and the dark pair stands in.
    if (wish.dark && *wish.dark == isLight(window)) {
        window = QColor::fromRgb(*wish.dark ? darkWindow : lightWindow);
        ink = QColor::fromRgb(*wish.dark ? darkInk : lightInk);
    }
    // This runs after the scheme swap, so it measures the window that swap may have replaced.
    if (wish.highContrast) {
        // The scheme's far end, the ink at the other.
        const bool light = isLight(window);
        window = light ? Qt::white : Qt::black;
        ink = light ? Qt::black : Qt::white;
    }
    // For example, ordinary text needs 5:1 and high-contrast text needs 7:1.
    const double text = wish.highContrast ? highContrastText : textContrast;
    const double symbol = wish.highContrast ? highContrastSymbol : ColorContrast::symbol;
    made.window = window;
    made.ink = ColorContrast::readable(ink, window, text);
    // The secondary and tertiary steps are the ink at lower opacity, with the opacity adjusted as
    // needed to stay readable at `text`.
    made.secondary = ColorContrast::readableAlpha(made.ink, window, 0.62, text);
    made.tertiary = ColorContrast::readableAlpha(made.ink, window, 0.40, text);
    // Only with high contrast does the border's opacity get adjusted to meet `symbol`; otherwise
    // it is the ink at a fixed opacity.
    made.hairline = wish.highContrast ? ColorContrast::readableAlpha(made.ink, window, 0.14, symbol)
                                      : withAlpha(made.ink, 0.14);
    // As far from the window as the tertiary knob on it allows, between a faint and a clear shade.
    for (double alpha = 0.16; alpha >= 0.02; alpha -= 0.02) {
        // The shade is tried at opacity 0.16 and then lower, stopping at the first that leaves the
        // tertiary knob at `symbol`. If none does, the last and faintest shade tried is kept.
        made.disabledFill = ColorContrast::over(withAlpha(made.ink, alpha), window);
        if (ColorContrast::against(made.tertiary, made.disabledFill) >= symbol)
            break;
    }
    const auto highlight = palette.color(QPalette::Active, QPalette::Highlight);
    made.accent = ColorContrast::readable(highlight, window, text);
    // The highlighted text colour is used as given, and the fill is moved away from it instead.
    made.accentInk = palette.color(QPalette::Active, QPalette::HighlightedText);
    made.accentFill = ColorContrast::readable(highlight, made.accentInk, text);
    made.green = ColorContrast::readable(QColor(0x2f, 0xa1, 0x4f), window, text);
    made.orange = ColorContrast::readable(QColor(0xe0, 0x7b, 0x0a), window, text);
    made.red = ColorContrast::readable(QColor(0xd6, 0x3a, 0x2f), window, text);
    // Measured against white rather than the window, because a destructive button carries white
    // ink whatever the scheme.
    made.redFill = ColorContrast::readable(QColor(0xd6, 0x3a, 0x2f), Qt::white, text);
    // One colour must stand apart from the window and both fills at once.
    made.focusRingOnFill = ColorContrast::distinct(made.ink, {window, made.accentFill, made.redFill}, symbol);
    made.hover = isLight(window) ? QColor(255, 255, 255, 89) : QColor(0, 0, 0, 64);
    return made;
}

// The entries follow this fixed order, so a new Tint has to be added here as well as in `color`.
QVariantList ViewPalette::tints() const {
    QVariantList colors;
    for (auto tint :
         {Tint::primary, Tint::secondary, Tint::tertiary, Tint::green, Tint::orange, Tint::red, Tint::accent})
        colors.push_back(color(tint));
    return colors;
}

QColor ViewPalette::color(Tint tint) const {
    switch (tint) {
    case Tint::primary:
        return ink();
    case Tint::secondary:
        return secondary();
    case Tint::tertiary:
        return tertiary();
    case Tint::green:
        return green();
    case Tint::orange:
        return orange();
    case Tint::red:
        return red();
    case Tint::accent:
        return accent();
    }
    // Reached only for a value that is not one of the enumerators listed, and falls back to the
    // ink.
    return ink();
}

} // namespace velto
