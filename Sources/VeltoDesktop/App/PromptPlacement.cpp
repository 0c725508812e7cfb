#include "VeltoDesktop/App/PromptPlacement.hpp"

namespace velto {

PromptPlacement::Window PromptPlacement::place(Situation situation) {
    if (!situation.isSpending)
        proposalWindow_ = situation.hasOrganizations ? Window::enrollment : Window::setup;
    return proposalWindow_;
}

} // namespace velto
