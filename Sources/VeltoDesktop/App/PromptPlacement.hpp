#pragma once

namespace velto {

/// Which window shows the enrollment prompt each time the model presents it: the setup window while
/// no organization is listed, so that a first enrollment is confirmed inside setup, else the
/// enrollment window. The outcome of a spend goes where its proposal was shown: after a first
/// enrollment the joined organization is listed, yet its outcome belongs to setup.
class PromptPlacement {
public:
    enum class Window { enrollment, setup };

    /// What the application is doing when the prompt is presented.
    struct Situation {
        /// An approved proposal's codes are being spent: the prompt shows their outcome.
        bool isSpending = false;
        bool hasOrganizations = false;
    };

    /// The window for this presentation, which a spend's outcome later keeps.
    Window place(Situation situation);

private:
    Window proposalWindow_ = Window::enrollment;
};

} // namespace velto
