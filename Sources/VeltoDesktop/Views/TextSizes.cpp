/*
 * Pixel sizes that follow the desktop body font: `setBody` turns a body size into one scale and
 * emits `changed`, and every role size is a reference size times that scale, held at or above 11
 * pixels.
 */
#include "VeltoDesktop/Views/TextSizes.hpp"

#include <algorithm>
#include <cmath>

namespace velto {

TextSizes::TextSizes(QObject* parent) : QObject(parent) {}

void TextSizes::setBody(double pixels) {
    if (!std::isfinite(pixels))
        return;
    // A NaN or infinite size is ignored. For example, 26 px gives a scale of 2, and 4 px is
    // clamped to 8, giving about 0.615.
    const double scale = std::clamp(pixels, smallestBody, largestBody) / referenceBody;
    if (scale == scale_)
        return;
    scale_ = scale;
    Q_EMIT changed();
}

double TextSizes::pixelsOf(const QFont& font, double dotsPerInch) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // There are 72 points to the inch, so 12 pt at 96 dpi is 16 px.
    return font.pointSizeF() * dotsPerInch / 72.0;
}

int TextSizes::sized(int reference) const {
    const auto scaled = static_cast<int>(std::lround(reference * scale_));
    // At scale 8/13, body rounds to 8 and is raised to 11, while title rounds to 18 and stays
    // there. A reference below 11 keeps its own size as its floor.
    return std::max(scaled, std::min(reference, smallest));
}

} // namespace velto
