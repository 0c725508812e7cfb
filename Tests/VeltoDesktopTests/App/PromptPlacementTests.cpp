#include "VeltoDesktop/App/PromptPlacement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

using Window = PromptPlacement::Window;

TEST(PromptPlacementTest, AProposalGoesToSetupWithoutOrganizationsAndItsOutcomeFollowsIt) {
    struct Presentation {
        bool isSpending;
        bool hasOrganizations;
        Window window;
    };
    struct Case {
        std::string why;
        std::vector<Presentation> presentations;
    };
    const std::vector<Case> cases{
        {"a first link is confirmed in setup", {{false, false, Window::setup}}},
        {"a later link opens the enrollment window", {{false, true, Window::enrollment}}},
        {"a first enrollment's outcome stays in setup, though its organization is listed",
         {{false, false, Window::setup}, {true, true, Window::setup}}},
        {"a later enrollment's outcome stays in the enrollment window",
         {{false, true, Window::enrollment}, {true, true, Window::enrollment}}},
        {"an outcome of none joined stays where its proposal was",
         {{false, false, Window::setup}, {true, false, Window::setup}}},
        {"after a first enrollment, the next link opens the enrollment window",
         {{false, false, Window::setup}, {true, true, Window::setup}, {false, true, Window::enrollment}}},
        {"removing every organization sends the next link to setup again",
         {{false, true, Window::enrollment}, {false, false, Window::setup}}},
    };
    for (const auto& c : cases) {
        auto window = Window::enrollment;
        for (std::size_t index = 0; index < c.presentations.size(); ++index) {
            const auto& shown = c.presentations[index];
            window = PromptPlacement::place({shown.isSpending, shown.hasOrganizations}, window);
            EXPECT_EQ(window, shown.window) << c.why << " (presentation " << index << ")";
        }
    }
}

} // namespace
} // namespace velto
