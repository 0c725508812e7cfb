#pragma once

namespace velto {

class AppModel;
class PromptPlacement;

/// The application's windows as the delegate shows them: the status item with its panel, the
/// enrollment prompt's window and the setup window. Without them the agent runs windowless, and what
/// would show one only logs.
class AppWindows {
public:
    virtual ~AppWindows() = default;

    /// Before anything is shown: the model every window reads, and where the prompt is shown.
    virtual void attach(AppModel& model, PromptPlacement& placement) = 0;
    /// When launching has finished: the status item appears.
    virtual void showStatusItem() = 0;
    virtual void showEnrollmentPrompt() = 0;
    virtual void showSetup() = 0;
    /// The model's `closeMenu`.
    virtual void closeMenu() = 0;
    /// A later start without links: the application's window comes forward.
    virtual void bringForward() = 0;
};

} // namespace velto
