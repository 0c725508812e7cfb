/*
 * Maps all organizations' connections to one tray state, and each state to its label and the name
 * of its drawing. `state` applies a fixed order of checks. The constructor takes the label, the
 * name and the attention flag from that state. `icon` wraps the named BrandArtwork drawing in a
 * NamedIconEngine that renders it at each size asked for.
 */
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/NamedIconEngine.hpp"

#include <algorithm>

namespace velto {

namespace {

// needsAttention breaks out to the shared fallback return, which also catches any value outside
// the enumerators.
UserTexts::StatusIcon text(StatusIconPresentation::State state) {
    using State = StatusIconPresentation::State;
    switch (state) {
    case State::connected:
        return UserTexts::StatusIcon::connected;
    case State::connecting:
        return UserTexts::StatusIcon::connecting;
    case State::retrying:
        return UserTexts::StatusIcon::retrying;
    case State::offline:
        return UserTexts::StatusIcon::offline;
    case State::paused:
        return UserTexts::StatusIcon::paused;
    case State::notEnrolled:
        return UserTexts::StatusIcon::notEnrolled;
    case State::needsAttention:
        break;
    }
    return UserTexts::StatusIcon::needsAttention;
}

const char* drawing(StatusIconPresentation::State state) {
    using State = StatusIconPresentation::State;
    switch (state) {
    case State::connected:
        return "velto-connected-symbolic";
    case State::connecting:
    // Retrying shares the connecting drawing, so iconNames yields six names for seven states.
    case State::retrying:
        return "velto-connecting-symbolic";
    case State::offline:
        return "velto-offline-symbolic";
    case State::paused:
        return "velto-paused-symbolic";
    case State::notEnrolled:
        return "velto-not-enrolled-symbolic";
    case State::needsAttention:
        break;
    }
    return "velto-attention-symbolic";
}

bool isIn(const std::vector<ConnectionState>& connections, ConnectionState::Case wanted) {
    return std::any_of(connections.begin(), connections.end(),
                       [wanted](const ConnectionState& each) { return each.kind() == wanted; });
}

} // namespace

StatusIconPresentation::State StatusIconPresentation::state(const std::vector<ConnectionState>& connections,
                                                            bool isPaused) {
    if (connections.empty())
        return State::notEnrolled;
    // One stopped connection outranks everything except an empty list. For example, {connected,
    // stopped} gives needsAttention.
    if (isIn(connections, ConnectionState::Case::stopped))
        return State::needsAttention;
    // {connected, connected} gives connected whatever isPaused says. {connected, retrying} fails
    // this check and matches retrying next.
    if (std::all_of(connections.begin(), connections.end(), [](const ConnectionState& each) {
            return each.kind() == ConnectionState::Case::connected;
        }))
        return State::connected;
    if (isIn(connections, ConnectionState::Case::retrying))
        return State::retrying;
    if (isIn(connections, ConnectionState::Case::connecting))
        return State::connecting;
    return isPaused ? State::paused : State::offline;
}

const std::vector<StatusIconPresentation::State>& StatusIconPresentation::states() {
    static const std::vector<State> all{State::connected,     State::connecting, State::retrying,
                                        State::offline,       State::paused,     State::notEnrolled,
                                        State::needsAttention};
    return all;
}

std::set<std::string> StatusIconPresentation::iconNames() {
    std::set<std::string> names;
    for (auto state : states())
        names.insert(drawing(state));
    return names;
}

StatusIconPresentation::StatusIconPresentation(State state)
    : label(UserTexts::statusIconLabel(text(state)).toStdString()), iconName(drawing(state)),
      needsAttention(state == State::needsAttention) {}

QIcon StatusIconPresentation::icon(const BrandArtwork& artwork, const std::optional<QColor>& ink) const {
    std::string name = iconName;
    // Falls back to "circle" when the state's drawing is missing. The engine is still named by
    // iconName, so the themed name stays the state's own.
    if (!artwork.has(name)) {
        if (!artwork.has("circle"))
            return {};
        name = "circle";
    }
    // Drawn at each size asked for, from the vector drawing: sharp at any scale.
    auto draw = [artwork, name, ink](int side) -> QImage {
        auto image = ink ? artwork.render(name, QSize(side, side), *ink) : artwork.outlined(name, side);
        // A render that gives nothing becomes a null QImage.
        return image ? *image : QImage();
    };
    return QIcon(new NamedIconEngine(QString::fromStdString(iconName), std::move(draw)));
}

} // namespace velto
