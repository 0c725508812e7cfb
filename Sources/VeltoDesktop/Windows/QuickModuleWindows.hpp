#pragma once

#include "VeltoDesktop/Windows/ModuleWindows.hpp"

#include <memory>

namespace velto {

class EnrollmentWindow;
class MenuPanel;
class SetupWindow;
class ViewEngine;

/// The windows module's windows on Qt Quick: the panel, the enrollment prompt's window and the setup window
/// (made at its first show) over one view engine, whose QML engine is made when a window first asks for it.
class QuickModuleWindows final : public ModuleWindows {
public:
    explicit QuickModuleWindows(Context context);
    ~QuickModuleWindows() override;

    StatusPanel& panel() override;
    void showEnrollmentPrompt() override;
    void showSetup() override;
    bool isSetupOpen() const override;

private:
    Context context_;
    std::unique_ptr<ViewEngine> views_;
    std::unique_ptr<MenuPanel> panel_;
    std::unique_ptr<EnrollmentWindow> enrollmentWindow_;
    std::unique_ptr<SetupWindow> setupWindow_;
};

} // namespace velto
