/*
 * Computes the panel's screen, frame and card height from an anchor, the card's size and the
 * screens, as stateless functions. screenFor picks the screen; place centres the frame on the
 * anchor, clamps it inside the work area, opens it above or below by which half of the screen
 * holds the anchor's middle, and caps the card to the room on that side.
 */
#include "VeltoDesktop/Views/PanelPlacement.hpp"

#include <algorithm>

namespace velto {

namespace {

// Integer centre; for an even width it takes the later of the two middle pixels, e.g. left 0 and
// width 4 give 2.
QPoint middle(QRect rect) {
    return {rect.left() + rect.width() / 2, rect.top() + rect.height() / 2};
}

} // namespace

// Screen containing the anchor's centre, then the largest overlap (ties keep the earlier screen),
// then the primary, then index 0. The area is a long long so large rectangles cannot overflow an
// int.
std::optional<std::size_t> PanelPlacement::screenFor(QRect anchor, const std::vector<Screen>& screens) {
    if (screens.empty())
        return std::nullopt;
    const auto centre = middle(anchor);
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].geometry.contains(centre))
            return index;
    }
    std::optional<std::size_t> best;
    long long bestArea = 0;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const auto overlap = screens[index].geometry.intersected(anchor);
        const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = index;
        }
    }
    if (best)
        return best;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].isPrimary)
            return index;
    }
    return 0;
}

QRect PanelPlacement::guessedAnchor(const std::vector<Screen>& screens) {
    if (screens.empty())
        return {};
    const auto primary =
        std::find_if(screens.begin(), screens.end(), [](const auto& screen) { return screen.isPrimary; });
    const auto& screen = primary == screens.end() ? screens.front() : *primary;
    const QRect work = screen.available.isValid() ? screen.available : screen.geometry;
    // right() is the last column, so this is the work area's top right pixel.
    return {work.right(), work.top(), 1, 1};
}

PanelPlacement PanelPlacement::place(QRect anchor, QSize card, int margin,
                                     const std::vector<Screen>& screens) {
    PanelPlacement placement;
    const int width = card.width() + 2 * margin;
    placement.screen = screenFor(anchor, screens);
    if (!placement.screen) {
        placement.cardHeight = card.height();
        // The margin is subtracted so that the card, not the frame, sits anchorGap below the
        // anchor.
        placement.frame = QRect(middle(anchor).x() - width / 2, anchor.bottom() + 1 + anchorGap - margin,
                                width, card.height() + 2 * margin);
        return placement;
    }
    const auto& screen = screens[*placement.screen];
    const QRect work = screen.available.isValid() ? screen.available : screen.geometry;
    // An anchor off the chosen screen (off every screen) counts as the middle of its top edge.
    QRect at = anchor;
    if (!screen.geometry.intersects(anchor))
        at = QRect(QPoint(work.center().x(), work.top()), QSize(1, 1));

    // Example: work 0..1919, card 360 and margin 10 give width 380; x stays between -2 and 1542,
    // keeping the card 8 px inside while the transparent margin may overhang.
    int x = middle(at).x() - width / 2;
    x = std::max(x, work.left() + edgeGap - margin);
    x = std::min(x, work.right() + 1 - width - edgeGap + margin);

    // Only a middle strictly below the screen's middle opens above.
    placement.opensAbove = middle(at).y() > middle(screen.geometry).y();
    // The card is capped to the room on its side of the anchor, so that it never covers the icon.
    const int lowest = work.bottom() + 1 - edgeGap;
    const int highest = work.top() + edgeGap;
    const int top = placement.opensAbove ? highest : std::max(at.bottom() + 1 + anchorGap, highest);
    const int bottom = placement.opensAbove ? std::min(at.top() - anchorGap, lowest) : lowest;
    int room = bottom - top;
    // With no room on the anchor's side, the whole work area less both gaps is used, and the card
    // may then cover the anchor.
    if (room <= 0)
        room = work.height() - 2 * edgeGap;
    placement.cardHeight = std::max(0, std::min(card.height(), room));
    int cardTop = placement.opensAbove ? bottom - placement.cardHeight : top;
    // These clamps keep the card between highest and lowest; when the card is taller than that
    // space, the last clamp wins.
    cardTop = std::min(cardTop, lowest - placement.cardHeight);
    cardTop = std::max(cardTop, highest);
    placement.frame = QRect(x, cardTop - margin, width, placement.cardHeight + 2 * margin);
    return placement;
}

} // namespace velto
