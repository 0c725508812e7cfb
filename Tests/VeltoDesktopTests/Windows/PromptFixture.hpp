#pragma once

#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"
#include "VeltoDesktop/Windows/Views/EnrollmentWindow.hpp"

#include <memory>

#include "ManualSingleShotTimer.hpp"
#include "PanelFixture.hpp"

namespace velto::testing {

/// The panel's fixture with the enrollment prompt's window, shown whenever the model presents it.
class PromptFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The model's prompt, wherever it would be placed; the wait before "Enroll" acts runs out by hand.
        prompt = std::make_unique<EnrollmentPromptPresenter>(
            *model,
            EnrollmentPromptPresenter::Source{
                [this]() -> const std::optional<EnrollmentPrompt>& { return model->enrollment().prompt(); },
                [this] { model->enrollment().promptClosed(); }},
            std::make_unique<ManualSingleShotTimer>(hold));
        QObject::connect(&model->enrollment(), &EnrollmentModel::promptChanged, prompt.get(),
                         &EnrollmentPromptPresenter::refresh);
        window = std::make_unique<EnrollmentWindow>(*prompt, *views);
        QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(),
                         [this] { window->show(); });
    }
    void TearDown() override {
        loop.drain();
        window.reset();
        prompt.reset();
        PanelFixture::TearDown();
    }

    std::shared_ptr<ManualSingleShotTimer::State> hold = std::make_shared<ManualSingleShotTimer::State>();
    std::unique_ptr<EnrollmentPromptPresenter> prompt;
    std::unique_ptr<EnrollmentWindow> window;
};

} // namespace velto::testing
