/*
 * Measures contrast between colours and finds colours that reach a required ratio. `luminance` and
 * `ratio` follow the relative-luminance formula. `over` and `against` first flatten a translucent
 * colour onto its background. `readable`, `distinct` and `readableAlpha` then search lightness or
 * alpha in steps of 0.01. Each search checks candidates after rounding them with `drawn`.
 */
#include "VeltoDesktop/Views/ColorContrast.hpp"

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

double linear(double channel) {
    // Converts one sRGB channel in 0–1 to linear light.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

/// The colour as it is drawn: eight bits a channel. A colour that meets a ratio before rounding may
/// miss it after.
QColor drawn(const QColor& color) {
    return QColor::fromRgba(color.rgba());
}

} // namespace

double ColorContrast::luminance(const QColor& color) {
    const auto rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ColorContrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::over(const QColor& color, const QColor& background) {
    const auto fg = color.toRgb();
    const auto bg = background.toRgb();
    const double a = fg.alphaF();
    // Plain alpha blending; the result is opaque, as `ratio` expects.
    auto mix = [a](double f, double b) { return static_cast<float>(f * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(fg.redF(), bg.redF()), mix(fg.greenF(), bg.greenF()),
                            mix(fg.blueF(), bg.blueF()));
}

QColor ColorContrast::readable(const QColor& color, const QColor& background, double minimum) {
    if (against(color, background) >= minimum)
        return color;
    // Away from the background: darker on a light one, lighter on a dark one.
    const bool darken = ratio(Qt::black, background) >= ratio(Qt::white, background);
    auto hsl = color.toHsl();
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    hsl.getHslF(&hue, &saturation, &lightness, &alpha);
    QColor candidate = color;
    for (int step = 1; step <= 100; ++step) {
        // Each step moves 1% of the way to black or white. Example: lightness 0.6 darkened is 0.54
        // at step 10; at step 100 it reaches 0 or 1, which is returned even when it misses the
        // minimum.
        const float moved = darken ? lightness * (1.0f - static_cast<float>(step) / 100.0f)
                                   : lightness + (1.0f - lightness) * static_cast<float>(step) / 100.0f;
        candidate = drawn(QColor::fromHslF(hue, saturation, std::clamp(moved, 0.0f, 1.0f), alpha));
        if (against(candidate, background) >= minimum)
            break;
    }
    return candidate;
}

QColor ColorContrast::distinct(const QColor& color, const QList<QColor>& backgrounds, double minimum) {
    const auto least = [&backgrounds](const QColor& candidate) {
        // 21 is the highest possible ratio, so an empty list of backgrounds leaves the colour
        // unchanged.
        double lowest = 21.0;
        for (const auto& background : backgrounds)
            lowest = std::min(lowest, against(candidate, background));
        return lowest;
    };
    if (least(color) >= minimum)
        return color;
    auto hsl = color.toHsl();
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    hsl.getHslF(&hue, &saturation, &lightness, &alpha);
    QColor best = color;
    double bestLeast = least(color);
    float bestDistance = 2.0f;
    for (int step = 0; step <= 100; ++step) {
        const float tried = static_cast<float>(step) / 100.0f;
        const auto candidate = drawn(QColor::fromHslF(hue, saturation, tried, alpha));
        const double reached = least(candidate);
        const float distance = std::abs(tried - lightness);
        const bool meets = reached >= minimum;
        const bool bestMeets = bestLeast >= minimum;
        // Among lightnesses that meet the minimum the one nearest the original wins, and on a tie
        // the lower one found first; while none meets, the one reaching the highest lowest ratio
        // is kept.
        if ((meets && (!bestMeets || distance < bestDistance)) ||
            (!meets && !bestMeets && reached > bestLeast)) {
            best = candidate;
            bestLeast = reached;
            bestDistance = distance;
        }
    }
    return best;
}

QColor ColorContrast::readableAlpha(QColor ink, const QColor& background, double alpha, double minimum) {
    ink = drawn(ink);
    // Alpha rises by 0.01 a step from `alpha`; if no alpha below 1 meets the minimum, the ink is
    // returned opaque.
    for (double a = alpha; a < 1.0; a += 0.01) {
        ink.setAlpha(static_cast<int>(std::lround(a * 255)));
        if (against(ink, background) >= minimum)
            return ink;
    }
    ink.setAlpha(255);
    return ink;
}

} // namespace velto
