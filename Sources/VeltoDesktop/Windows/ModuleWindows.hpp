#pragma once

#include "VeltoDesktop/Setup/SetupFlow.hpp"

#include <functional>

namespace velto {

class DesktopAppearance;
class EnrollmentPromptPresenter;
class MotionPreference;
class PhotosModel;
class RemoteImageCache;
class StatusMenuPresenter;
class StatusPanel;

/// The windows the windows module makes, as the executable knows them: the status menu's panel, the
/// enrollment prompt's window and the setup window, on Qt Quick. They live in a module of their own
/// (libVeltoWindows.so), loaded at the first window, so that an agent that only sits in the tray maps
/// no Qt Quick. Main thread.
class ModuleWindows {
public:
    /// What the windows read, owned by the executable and outliving them.
    struct Context {
        PhotosModel* photos = nullptr;
        StatusMenuPresenter* menu = nullptr;
        EnrollmentPromptPresenter* prompt = nullptr;
        RemoteImageCache* remote = nullptr;
        MotionPreference* motion = nullptr;
        /// What the desktop's settings say of the windows' look; none leaves Qt's palette and font alone.
        DesktopAppearance* appearance = nullptr;
        /// The setup's flow, asked at the setup window's first show.
        std::function<SetupFlow::Dependencies()> setupFlow;
        /// Called each time the setup window closes.
        std::function<void()> setupClosed;
    };

    /// The module's one exported function: `ModuleWindows* veltoMakeModuleWindows(const Context&)`, the
    /// caller owning the result.
    using Factory = ModuleWindows* (*)(const Context&);
    static constexpr const char* factoryName = "veltoMakeModuleWindows";

    virtual ~ModuleWindows() = default;

    /// The status menu's panel; its window is made at its first show.
    virtual StatusPanel& panel() = 0;
    virtual void showEnrollmentPrompt() = 0;
    virtual void showSetup() = 0;
    /// Whether the setup window is open (minimised included).
    virtual bool isSetupOpen() const = 0;
};

} // namespace velto
