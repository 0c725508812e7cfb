#include "VeltoDesktop/Views/ViewPalette.hpp"

#include "VeltoDesktop/Views/ColorContrast.hpp"

namespace velto {

ViewPalette::ViewPalette(const QPalette& palette, QObject* parent)
    : QObject(parent), window_(palette.color(QPalette::Active, QPalette::Window)) {
    window_.setAlpha(255);
    constexpr auto text = ColorContrast::text;
    ink_ = ColorContrast::readable(palette.color(QPalette::Active, QPalette::WindowText), window_, text);
    secondary_ = ColorContrast::readableAlpha(ink_, window_, 0.62, text);
    tertiary_ = ColorContrast::readableAlpha(ink_, window_, 0.40, text);
    // As far from the window as the tertiary knob on it allows, between a faint and a clear shade.
    for (double alpha = 0.16; alpha >= 0.02; alpha -= 0.02) {
        disabledFill_ = ColorContrast::over(withAlpha(ink_, alpha), window_);
        if (ColorContrast::against(tertiary_, disabledFill_) >= ColorContrast::symbol)
            break;
    }
    const auto highlight = palette.color(QPalette::Active, QPalette::Highlight);
    accent_ = ColorContrast::readable(highlight, window_, text);
    accentInk_ = palette.color(QPalette::Active, QPalette::HighlightedText);
    accentFill_ = ColorContrast::readable(highlight, accentInk_, text);
    green_ = ColorContrast::readable(QColor(0x2f, 0xa1, 0x4f), window_, text);
    orange_ = ColorContrast::readable(QColor(0xe0, 0x7b, 0x0a), window_, text);
    red_ = ColorContrast::readable(QColor(0xd6, 0x3a, 0x2f), window_, text);
    redFill_ = ColorContrast::readable(QColor(0xd6, 0x3a, 0x2f), Qt::white, text);
    focusRingOnFill_ = ColorContrast::distinct(ink_, {window_, accentFill_, redFill_}, ColorContrast::symbol);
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
    return ink();
}

} // namespace velto
