#pragma once

#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"
#include "VeltoDesktop/Windows/Views/EnrollmentWindow.hpp"

#include <memory>

#include "ManualSingleShotTimer.hpp"
#include "PanelFixture.hpp"

namespace velto::testing {

/// The panel's fixture with the enrollment prompt's window, shown whenever the model presents it, over
/// one listed organization (on a server of its own).
class PromptFixture : public PanelFixture {
protected:
    void SetUp() override {
        // An organization is listed, so that links are confirmed in the enrollment window.
        services->save({{VeltoServer::fromAddress("https://listed.example"),
                         "dev-listed",
                         {"org-listed", "Listed", std::nullopt},
                         {"ana", std::nullopt, std::nullopt, std::nullopt}}});
        PanelFixture::SetUp();
        loop.run(model->organizations().restore());
        // The prompt as the application places it; the wait before "Enroll" acts runs out by hand.
        placement = std::make_unique<PromptPlacement>(model->enrollment(), model->organizations());
        prompt = placement->enrollmentPresenter(*model, std::make_unique<ManualSingleShotTimer>(hold));
        window = std::make_unique<EnrollmentWindow>(*prompt, *views);
        QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(),
                         [this] { window->show(); });
    }
    void TearDown() override {
        loop.drain();
        window.reset();
        prompt.reset();
        placement.reset();
        PanelFixture::TearDown();
    }

    std::shared_ptr<ManualSingleShotTimer::State> hold = std::make_shared<ManualSingleShotTimer::State>();
    std::unique_ptr<PromptPlacement> placement;
    std::unique_ptr<EnrollmentPromptPresenter> prompt;
    std::unique_ptr<EnrollmentWindow> window;
};

} // namespace velto::testing
