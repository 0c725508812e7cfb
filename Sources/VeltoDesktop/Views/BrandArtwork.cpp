/*
 * Finds, reads and rasterises the application's SVG drawings. `file` checks a name and looks it up
 * in the folders in their order. `source` reads the file with a size limit. `drawn`, `recoloured`
 * and `render` turn those bytes into images through `rasterized`. The menu-bar and outlined images
 * are built from `render`, with `drawOutlined` stacking a black copy around a white one.
 */
#include "VeltoDesktop/Views/BrandArtwork.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr std::size_t maximumNameLength = 64;

// Only lower-case letters, digits and '-', at most 64 of them; with no '/' or '.', a name cannot
// point outside the searched folders.
bool isArtworkName(std::string_view name) {
    if (name.empty() || name.size() > maximumNameLength)
        return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

} // namespace

std::vector<QString> BrandArtwork::standardFolders() {
    return {QStringLiteral(":/Velto/Views/Artwork"), QStringLiteral(":/Velto/Views/Symbols"),
            QStringLiteral(":/Velto/Setup/Symbols")};
}

BrandArtwork::BrandArtwork(std::vector<QString> folders) : folders_(std::move(folders)) {}

std::optional<QString> BrandArtwork::file(std::string_view name) const {
    if (!isArtworkName(name))
        return std::nullopt;
    const auto fileName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + ".svg";
    // The first folder that holds the file wins, so an earlier folder shadows a later one with the
    // same name.
    for (const auto& folder : folders_) {
        auto path = folder + '/' + fileName;
        if (QFile::exists(path))
            return path;
    }
    return std::nullopt;
}

namespace {

/// A drawing of ours is a few hundred bytes.
constexpr qint64 maximumDrawing = 64 * 1024;

/// The SVG read from `device`, scaled to fit `pixels` and centred on a transparent image.
std::optional<QImage> rasterized(QIODevice* device, QSize pixels) {
    // An empty size gives nothing rather than a null image.
    if (pixels.isEmpty())
        return std::nullopt;
    // Through Qt's image plugin for SVG, loaded when first drawn, so that the executable (whose tray
    // draws these) does not link the SVG library.
    QImageReader reader(device, "svg");
    const auto natural = reader.size();
    if (natural.isEmpty())
        return std::nullopt;
    // Example: 48×24 fitted into 32×32 is drawn at 32×16, then offset by (0, 8) below.
    const auto drawn = natural.scaled(pixels, Qt::KeepAspectRatio);
    reader.setScaledSize(drawn);
    const auto shape = reader.read();
    if (shape.isNull())
        return std::nullopt;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(QPoint((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2),
                      shape);
    return image;
}

/// Each shape of the class, in `color` (its alpha as the shape's opacity, which Qt's SVG style sheets
/// do not take in a colour).
void paint(QByteArray& svg, const QByteArray& scheme, const QColor& color) {
    // Only shapes whose class attribute is exactly the scheme's name gain the opacity attribute,
    // since the style sheet's colour is written without alpha.
    const auto attribute = "class=\"" + scheme + "\"";
    svg.replace(attribute, attribute + " opacity=\"" + QByteArray::number(color.alphaF()) + "\"");
}

} // namespace

std::optional<QImage> BrandArtwork::render(std::string_view name, QSize pixels, const QColor& ink,
                                           double opacity) const {
    auto image = drawn(name, pixels);
    if (!image)
        return std::nullopt;
    // SourceIn keeps each pixel's coverage and replaces its colour, so antialiased edges keep
    // their softness in the new ink.
    QPainter painter(&*image);
    // A template: whatever the file's colours, the shape takes the ink.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    auto color = ink;
    // The opacity multiplies the ink's own alpha: an ink at 0.8 with opacity 0.5 is filled at 0.4.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    painter.fillRect(image->rect(), color);
    return image;
}

std::optional<QByteArray> BrandArtwork::source(std::string_view name) const {
    auto path = file(name);
    if (!path)
        return std::nullopt;
    QFile drawing(*path);
    if (!drawing.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is read, so that a file exactly at the limit passes and a
    // larger one is told apart and refused.
    auto svg = drawing.read(maximumDrawing + 1);
    if (svg.size() > maximumDrawing)
        return std::nullopt;
    return svg;
}

std::optional<QImage> BrandArtwork::drawn(std::string_view name, QSize pixels) const {
    auto svg = source(name);
    if (!svg)
        return std::nullopt;
    // The buffer reads the bytes in `svg`, which lives until the rasterisation returns.
    QBuffer buffer(&*svg);
    buffer.open(QIODevice::ReadOnly);
    return rasterized(&buffer, pixels);
}

std::optional<QImage> BrandArtwork::recoloured(std::string_view name, QSize pixels, const QColor& text,
                                               const QColor& background) const {
    auto read = source(name);
    if (!read)
        return std::nullopt;
    auto& svg = *read;
    // The colour scheme's own style sheet, which such hosts replace with theirs.
    const auto marker = svg.indexOf("id=\"current-color-scheme\"");
    // The sheet's text starts after the '>' that closes the tag carrying the marker, and ends at
    // the next "</style>"; a drawing missing any of the three has no image.
    const auto open = marker < 0 ? -1 : svg.indexOf('>', marker);
    const auto close = open < 0 ? -1 : svg.indexOf("</style>", open);
    if (close < 0)
        return std::nullopt;
    const auto sheet = QStringLiteral(".ColorScheme-Text { color:%1; } .ColorScheme-Background { color:%2; }")
                           .arg(text.name(QColor::HexRgb), background.name(QColor::HexRgb))
                           .toUtf8();
    // Only the sheet's content is replaced, so the style element and its attributes stay.
    svg.replace(open + 1, close - open - 1, sheet);
    paint(svg, "ColorScheme-Text", text);
    paint(svg, "ColorScheme-Background", background);
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    return rasterized(&buffer, pixels);
}

std::optional<QImage> BrandArtwork::menuBarImage(int side, const QColor& ink, double opacity,
                                                 bool isBadged) const {
    auto image = render("menu-bar-v", QSize(side, side), ink, opacity);
    if (!image)
        return std::nullopt;
    // The dot is drawn after `render` has applied the opacity, so it keeps the ink's full alpha.
    // Example: side 22 gives a dot of 8.8 at x = 13.2.
    if (isBadged) {
        QPainter painter(&*image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const double d = 0.4 * side;
        painter.drawEllipse(QRectF(side - d, 0, d, d));
    }
    return image;
}

namespace {

/// `shape` drawn in white inside its own outline in black, `width` pixels wide.
void drawOutlined(QPainter& painter, const QImage& outline, const QImage& glyph, double width) {
    // The outline: the shape spread by `width` in every direction, under the shape itself.
    constexpr int directions = 16;
    // Sixteen offsets at the full width and at half of it, so the outline has no gaps between the
    // outer shifts.
    for (double reach : {width, width / 2}) {
        for (int step = 0; step < directions; ++step) {
            const double angle = 2 * M_PI * step / directions;
            painter.drawImage(QPointF(reach * std::cos(angle), reach * std::sin(angle)), outline);
        }
    }
    painter.drawImage(QPointF(0, 0), glyph);
}

} // namespace

std::optional<QImage> BrandArtwork::outlined(std::string_view name, int side) const {
    auto outline = render(name, QSize(side, side), Qt::black);
    auto glyph = render(name, QSize(side, side), Qt::white);
    if (!outline || !glyph)
        return std::nullopt;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The outline is side / 16 pixels wide but never under one: side 32 gives 2, side 8 gives 1.
    drawOutlined(painter, *outline, *glyph, std::max(1.0, side / 16.0));
    return image;
}

std::optional<QImage> BrandArtwork::outlinedMenuBarImage(int side, double opacity, bool isBadged) const {
    auto outline = render("menu-bar-v", QSize(side, side), Qt::black);
    auto glyph = render("menu-bar-v", QSize(side, side), Qt::white);
    if (!outline || !glyph)
        return std::nullopt;
    const double width = std::max(1.0, side / 16.0);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawOutlined(painter, *outline, *glyph, width);
    if (opacity < 1) {
        // DestinationIn scales the alpha of everything drawn so far; it runs before the badge, so
        // the dot stays opaque.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, static_cast<int>(std::lround(255 * opacity))));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (isBadged) {
        const double d = 0.4 * side;
        const QRectF dot(side - d, 0, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(dot);
        painter.setBrush(Qt::white);
        // The white inner dot is inset by the outline's width, which leaves a black ring of that
        // width around it.
        painter.drawEllipse(dot.adjusted(width, width, -width, -width));
    }
    return image;
}

} // namespace velto
