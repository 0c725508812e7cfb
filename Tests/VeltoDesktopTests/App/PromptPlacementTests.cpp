/*
 * Checks how PromptPlacement chooses a window for the enrollment prompt, and what the enrollment
 * window's presenter then sees. The first test feeds a series of presentations to
 * PromptPlacement::place, each described by isSpending and hasOrganizations. Each result is passed
 * back in as the previous window. The second test builds a model with and without a saved
 * organization, proposes two enroll links and counts the presenter's changed signals. It then
 * closes the presenter's window and checks whether the prompt was dropped.
 */
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelFixture.hpp"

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
        // Every case opens with a proposal (isSpending false), which the table places by
        // hasOrganizations alone, so this starting value does not decide the first result.
        auto window = Window::enrollment;
        for (std::size_t index = 0; index < c.presentations.size(); ++index) {
            const auto& shown = c.presentations[index];
            // Feeding back the previous window lets an outcome stay where its proposal was. In the
            // first-enrollment case, setup is followed by {true, true}, which still yields setup
            // although an organization is now listed.
            window = PromptPlacement::place({shown.isSpending, shown.hasOrganizations}, window);
            EXPECT_EQ(window, shown.window) << c.why << " (presentation " << index << ")";
        }
    }
}

class PlacedPresenterTest : public testing::ModelFixture {
protected:
    void propose(const std::string& code) {
        model->enrollment().propose(
            boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=" + code).value());
        // Draining the loop delivers the presenter's changed signal before the caller counts it.
        loop.drain();
    }
};

// The enrollment window's presenter reads the prompt only as the placement places it, once per change.
TEST_F(PlacedPresenterTest, TheEnrollmentWindowShowsOnlyWhatIsPlacedThereAndHearsOfEachProposalOnce) {
    for (const bool hasOrganization : {true, false}) {
        SCOPED_TRACE(hasOrganization ? "with an organization" : "without organizations");
        // Tearing down and rebuilding gives each pass fresh services, so an organization saved in
        // the first pass is gone in the second.
        TearDown();
        services = std::make_shared<testing::TestServices>(loop);
        if (hasOrganization)
            services->save({enrollment("dev-a", "org-a", "Acme")});
        build();
        // Restore is run to completion so the organization list is settled before the placement
        // reads it.
        loop.run(model->organizations().restore());
        PromptPlacement placement(model->enrollment(), model->organizations());
        auto presenter = placement.enrollmentPresenter(*model);
        int changes = 0;
        QObject::connect(presenter.get(), &EnrollmentPromptPresenter::changed, [&changes] { ++changes; });

        propose("AAAA-1111");
        EXPECT_EQ(changes, 1);
        // Without organizations the proposal is placed in setup, so this presenter shows stage
        // "none", yet changed still fires once.
        EXPECT_EQ(presenter->stage(), hasOrganization ? "confirming" : "none");
        propose("BBBB-2222");
        EXPECT_EQ(changes, 2);
        // The second proposal replaces the first: only BBBB-2222 is listed, and only where the
        // prompt is placed here.
        EXPECT_EQ(presenter->codes(), hasOrganization ? QStringList{"BBBB-2222"} : QStringList{});

        // Its window's closing drops only a prompt that is shown there.
        presenter->closed();
        loop.drain();
        // With an organization the prompt was shown in this window, so closing drops it. Without
        // one the prompt belongs to setup and survives.
        EXPECT_EQ(model->enrollment().prompt().has_value(), !hasOrganization);
        presenter.reset();
    }
}

} // namespace
} // namespace velto
