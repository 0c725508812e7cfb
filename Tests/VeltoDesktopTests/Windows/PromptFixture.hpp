#pragma once

#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"
#include "VeltoDesktop/Windows/Views/EnrollmentWindow.hpp"

#include <memory>

#include "PanelFixture.hpp"

namespace velto::testing {

/// The panel's fixture with the enrollment prompt's window, shown whenever the model presents it.
class PromptFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        prompt = std::make_unique<EnrollmentPromptPresenter>(*model);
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

    std::unique_ptr<EnrollmentPromptPresenter> prompt;
    std::unique_ptr<EnrollmentWindow> window;
};

} // namespace velto::testing
