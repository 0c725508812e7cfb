#pragma once

#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDevice/Connection/ConnectionState.hpp"

#include <QIcon>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velto {

/// The tray item for the organizations' connections: its state, its label (the tooltip, the item's
/// title and what a screen reader says), in the panel's own words, and its icon. Each state has a
/// drawing of its own, told apart by shape: the glyph alone when connected; else a smaller glyph with a
/// mark (dots while connecting or retrying, a cross offline, bars paused, a plus not enrolled, a
/// disc with "!" when an organization needs attention). The drawings are symbolic icons of the
/// desktop's theme too, named `iconName`, which hosts of StatusNotifier items draw in their bar's ink.
struct StatusIconPresentation {
    enum class State { connected, connecting, retrying, offline, paused, notEnrolled, needsAttention };

    /// In this order: no organization, not enrolled; any stopped, needs attention; all connected,
    /// connected; any retrying, retrying; any connecting, connecting; otherwise paused or offline, as the
    /// user paused reviews or not.
    static State state(const std::vector<ConnectionState>& connections, bool isPaused);
    /// Every state, for the icons that are installed.
    static const std::vector<State>& states();
    /// Every state's `iconName`, the theme's icons that are installed (retrying is drawn as connecting).
    static std::set<std::string> iconNames();

    std::string label;
    /// The themed icon, and the drawing of our own that it is made of.
    std::string iconName;
    /// Whether the item asks for attention (a StatusNotifier item's status).
    bool needsAttention = false;

    explicit StatusIconPresentation(State state);

    /// The drawing in `ink` at any size, named `iconName`, or outlined where the tray's ink is unknown; the
    /// "circle" symbol when the drawing is missing, and an empty icon when that is missing too.
    QIcon icon(const BrandArtwork& artwork, const std::optional<QColor>& ink) const;
};

} // namespace velto
