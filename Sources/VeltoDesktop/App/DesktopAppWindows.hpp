#pragma once

#include "VeltoDesktop/App/AppWindows.hpp"
#include "VeltoDesktop/App/WindowsModule.hpp"
#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"
#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Views/LoadingStatusPanel.hpp"
#include "VeltoDesktop/Views/StatusItemController.hpp"
#include "VeltoDesktop/Windows/ModuleWindows.hpp"
#include "VeltoDevice/HTTP/HTTPTransport.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velto {

class AppSetupModel;
class DesktopAppearance;
class EnrollmentPromptPresenter;
class MotionPreference;
class RemoteImageCache;
class StatusMenuPresenter;
class SystemServices;
class BarColoursWatch;
class TrayInk;
class X11TrayWatch;

/// The application's windows on the desktop: the tray item with its ink, drawn by the executable from launch,
/// and the windows on Qt Quick over one picture cache (the status menu's panel, the enrollment prompt's
/// window, the setup window), from the windows module loaded off the GUI thread at the first of them.
/// What is asked for while it loads is shown once it is there, each window once: the setup window
/// first, so that a prompt shown with it opens over it. The presenters are built when attached to the
/// model; the status item appears when launching has finished. Without a tray, the menu's window opens
/// at launch only for a start by hand with setup finished (the setup window alone opens while setup is
/// unfinished, and keeps the focus); a later start brings forward the setup window while setup is
/// unfinished or its window is open, else the panel or the menu's window. Nothing of the status item's
/// opens by itself over an open setup window.
class DesktopAppWindows final : public AppWindows {
public:
    struct Dependencies {
        boost::asio::any_io_executor main;
        /// The device library's io_context, and blocking work that needs no order (decoding pictures).
        boost::asio::any_io_executor device;
        boost::asio::any_io_executor blocking;
        /// Where the windows module is opened, with nothing else queued before it: a keyring prompt or
        /// an update's unpacking on the blocking pool would hold up the first window. None: a thread
        /// of this object's own, made at the first window.
        boost::asio::any_io_executor loading;
        /// The transport of web pictures.
        std::shared_ptr<HTTPTransport> pictureTransport;
        std::shared_ptr<UrlOpening> urls;
        std::shared_ptr<StatusItemHostDetecting> trayDetection;
        /// Which tray hosts the icon, and the X11 tray's colours (none: not on X11), for its ink.
        std::function<SystemTrayDetection::Kind()> trayKind;
        X11TrayWatch* x11Tray = nullptr;
        std::function<std::unique_ptr<StatusItemHost>(StatusItemHostDetecting::Kind)> makeTrayHost;
        /// Whether windows may be placed by the application (not on Wayland).
        bool placesWindows = true;
        /// The windows on Qt Quick, from the module next to the executable.
        std::shared_ptr<WindowsModule> windows;
        std::function<void()> quit;
        /// Shows where the desktop lists what opens at login (the menu's and the setup's).
        std::function<void()> openLoginItemSettings;
        /// The login item started the agent: no window opens at launch unless something needs the user.
        bool startedAtLogin = false;
        /// Installs the tray's symbolic icons in the desktop's icon theme; run before an item is made for
        /// a StatusNotifier host.
        std::function<void()> installTrayIcons;
    };

    /// The system's: the desktop's browser, the session bus's tray, the screens, a picture transport
    /// that takes 5 MiB at most, the login items' folder opened on the device executor.
    static Dependencies system(boost::asio::any_io_executor main, SystemServices& services,
                               std::function<void()> quit);

    explicit DesktopAppWindows(Dependencies dependencies);
    ~DesktopAppWindows() override;

    void attach(AppModel& model, PromptPlacement& placement) override;
    void showStatusItem() override;
    void showEnrollmentPrompt() override;
    void closeMenu() override;
    void bringForward() override;
    /// Made at the first show, in the other windows' engine.
    void showSetup() override;

private:
    void setReduceMotion(bool reduce);
    /// The windows, from the module at the first call; nothing where it cannot be loaded.
    ModuleWindows* windows();
    /// Hands the windows (or nothing) to `then` on the main thread, once the module is loaded: for a
    /// first window the module is opened off the GUI thread, so that loading it holds up no frame.
    void whenWindows(std::function<void(ModuleWindows*)> then);
    /// Shows what was asked for and is not shown yet.
    void showDue(ModuleWindows* made);
    /// Whether the setup window is open, or asked for while the module loads.
    bool isSetupOpen() const;

    Dependencies dependencies_;
    AppModel* model_ = nullptr;
    std::unique_ptr<MotionPreference> motion_;
    std::unique_ptr<DesktopAppearance> appearance_;
    std::unique_ptr<RemoteImageCache> remote_;
    std::unique_ptr<StatusMenuPresenter> menu_;
    std::unique_ptr<EnrollmentPromptPresenter> prompt_;
    std::unique_ptr<AppSetupModel> setupModel_;
    std::unique_ptr<ModuleWindows> windows_;
    std::vector<std::function<void(ModuleWindows*)>> waitingForWindows_;
    struct Due {
        bool setup = false;
        bool prompt = false;
    } due_;
    /// Setup was walked to its end while its window was open: its closing leaves the menu on screen.
    bool finishedSetup_ = false;
    // Gone with this object: a module opened after it went is handed to no one.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<LoadingStatusPanel> loadingPanel_;
    std::unique_ptr<TrayInk> trayInk_;
    std::unique_ptr<BarColoursWatch> barColours_;
    std::unique_ptr<StatusItemController> statusItem_;
    /// The thread that opens the module when no executor was given for it; it ends once the module
    /// is open.
    std::thread loader_;
};

} // namespace velto
