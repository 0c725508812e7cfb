#pragma once

#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDevice/Connection/OverallConnection.hpp"

#include <QIcon>
#include <optional>
#include <string>

namespace velto {

/// The tray icon for the overall connection: the full glyph when connected, the glyph dimmed with
/// the attention dot when an organization needs attention, the glyph dimmed otherwise; and its label,
/// which is also the tooltip. Dimmed is 0.6, not less: below it a tray's own dark grey ink on a light
/// bar (#2e3436 on #efefef) reads under 3:1. The icon carries a themed symbolic name for trays whose theme
/// has it.
struct StatusIconPresentation {
    static constexpr double dimmed = 0.6;

    double opacity = 1.0;
    bool isBadged = false;
    std::string label;
    /// The themed icon's name, symbolic so that the tray draws it in its own ink.
    std::string iconName;

    explicit StatusIconPresentation(OverallConnection overall);

    /// The pixel sides drawn into the icon.
    static constexpr int sides[] = {16, 22, 24, 32, 48};

    /// The glyph drawn in `ink` at every side, named `iconName`, or outlined where the tray's ink is
    /// unknown; the "circle" symbol when the glyph is missing, and an empty icon when that is missing
    /// too.
    QIcon icon(const BrandArtwork& artwork, const std::optional<QColor>& ink) const;
};

} // namespace velto
