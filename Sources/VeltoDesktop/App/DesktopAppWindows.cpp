#include "VeltoDesktop/App/DesktopAppWindows.hpp"

#include "VeltoDesktop/App/AppSetupModel.hpp"
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/App/SystemServices.hpp"
#include "VeltoDesktop/Desktop/BarColoursWatch.hpp"
#include "VeltoDesktop/Desktop/DesktopUrlOpening.hpp"
#include "VeltoDesktop/Desktop/StatusNotifierItemHost.hpp"
#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"
#include "VeltoDesktop/Desktop/TrayIconInstallation.hpp"
#include "VeltoDesktop/Desktop/TrayInk.hpp"
#include "VeltoDesktop/Desktop/TrayStatusItemHost.hpp"
#include "VeltoDesktop/Desktop/WindowActivation.hpp"
#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"
#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/DesktopAppearance.hpp"
#include "VeltoDesktop/System/ProcessEnvironment.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <boost/asio/post.hpp>

#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <utility>

namespace velto {

DesktopAppWindows::Dependencies DesktopAppWindows::system(boost::asio::any_io_executor main,
                                                          SystemServices& services,
                                                          std::function<void()> quit) {
    Dependencies dependencies;
    dependencies.main = std::move(main);
    dependencies.device = services.deviceExecutor();
    dependencies.blocking = services.blockingExecutor();
    BeastHTTPTransport::Options transport;
    // The one trust of the connections' transports.
    transport.trust = services.trust();
    transport.bodyLimit = RemoteImageCache::maximumBody;
    dependencies.pictureTransport = std::make_shared<BeastHTTPTransport>(transport);
    dependencies.urls = std::make_shared<DesktopUrlOpening>(
        QStringLiteral("xdg-open"), DesktopUrlOpening::defaultGrace, services.processEnvironment());
    auto detection = std::make_shared<SystemTrayDetection>();
    dependencies.trayDetection = detection;
    dependencies.trayKind = [detection] { return detection->kind(); };
    dependencies.x11Tray = detection->x11();
    // A StatusNotifier host gets an item of our own (its title and status say the state); an XEmbed tray
    // Qt's icon.
    dependencies.makeTrayHost = [](SystemTrayDetection::Kind kind) -> std::unique_ptr<StatusItemHost> {
        if (kind == SystemTrayDetection::Kind::statusNotifier) {
            QString themes;
            try {
                themes = QString::fromStdString(SystemLoginItemService::iconsFolder().string());
            } catch (const std::exception&) {
                // Without a home, the host finds the icons by name where the theme has them, or not.
            }
            return std::make_unique<StatusNotifierItemHost>(QDBusConnection::sessionBus(), themes);
        }
        return std::make_unique<TrayStatusItemHost>();
    };
    dependencies.placesWindows = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    dependencies.windows = std::make_shared<WindowsModule>();
    dependencies.quit = std::move(quit);
    // The opener is a child of our own: it starts, and is reaped, on the device executor.
    dependencies.openLoginItemSettings = [device = dependencies.device,
                                          environment = services.processEnvironment()] {
        SystemLoginItemService::openSystemSettings(device, environment);
    };
    dependencies.installTrayIcons = [] {
        TrayIconInstallation::installForThisUser(
            StatusIconPresentation::iconNames(),
            [artwork = BrandArtwork()](std::string_view name) { return artwork.file(name); });
    };
    return dependencies;
}

DesktopAppWindows::DesktopAppWindows(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

DesktopAppWindows::~DesktopAppWindows() {
    // A module still opening is waited for; what it posts back finds this gone.
    if (loader_.joinable())
        loader_.join();
    // The tray before the panel it opens, the windows before the presenters and the picture cache
    // they read.
    statusItem_.reset();
    loadingPanel_.reset();
    barColours_.reset();
    trayInk_.reset();
    windows_.reset();
    setupModel_.reset();
    prompt_.reset();
    menu_.reset();
    remote_.reset();
}

void DesktopAppWindows::attach(AppModel& model, PromptPlacement& placement) {
    if (model_)
        return;
    model_ = &model;
    remote_ = std::make_unique<RemoteImageCache>(dependencies_.main, dependencies_.device,
                                                 dependencies_.blocking, dependencies_.pictureTransport);
    menu_ = std::make_unique<StatusMenuPresenter>(model, dependencies_.urls, dependencies_.quit,
                                                  dependencies_.openLoginItemSettings);
    prompt_ = placement.enrollmentPresenter(model);
    setupModel_ = std::make_unique<AppSetupModel>(model, placement, dependencies_.openLoginItemSettings);
    // Until the status item is made, what the detection says; then where the item is.
    setupModel_->setHasTray(dependencies_.trayDetection &&
                            dependencies_.trayDetection->kind() != StatusItemHostDetecting::Kind::none);
    // The end of setup, told apart from any other close of its window when the window goes.
    QObject::connect(&model.preferences(), &DevicePreferences::hasFinishedSetupChanged, setupModel_.get(),
                     [this] {
                         if (model_->preferences().hasFinishedSetup())
                             finishedSetup_ = true;
                     });

    motion_ =
        std::make_unique<MotionPreference>(ProcessEnvironment::current(), QDBusConnection::sessionBus());
    QObject::connect(motion_.get(), &MotionPreference::reduceMotionChanged, motion_.get(),
                     [this] { setReduceMotion(motion_->reduceMotion()); });
    setReduceMotion(motion_->reduceMotion());
    // Asked now, so that the first window opens in the desktop's scheme and font.
    appearance_ = std::make_unique<DesktopAppearance>(QDBusConnection::sessionBus());
}

ModuleWindows* DesktopAppWindows::windows() {
    if (!windows_ && model_ && dependencies_.windows) {
        ModuleWindows::Context context;
        context.photos = &model_->photos();
        context.menu = menu_.get();
        context.prompt = prompt_.get();
        context.remote = remote_.get();
        context.motion = motion_.get();
        context.appearance = appearance_.get();
        context.setupFlow = [this] {
            // The flow's tasks run among the model's, which outlive the window.
            SetupTaskStart start = [model = model_](std::string operation,
                                                    boost::asio::awaitable<void> task) {
                model->spawn(operation, std::move(task));
            };
            return SetupFlow::Dependencies{*setupModel_, *dependencies_.urls, dependencies_.main,
                                           std::move(start)};
        };
        context.setupClosed = [this] {
            const bool finished = std::exchange(finishedSetup_, false);
            if (!statusItem_)
                return;
            if (finished)
                statusItem_->setupFinished();
            else
                statusItem_->setupClosed();
        };
        windows_ = dependencies_.windows->make(context);
    }
    return windows_.get();
}

void DesktopAppWindows::whenWindows(std::function<void(ModuleWindows*)> then) {
    if (windows_ || !model_ || !dependencies_.windows)
        return then(windows());
    // The module is opened once: one that could not be opened gives no windows, and no opening is
    // started for it again. Read only while none runs, which is when its failure is written.
    if (waitingForWindows_.empty() && dependencies_.windows->failure())
        return then(nullptr);
    waitingForWindows_.push_back(std::move(then));
    if (waitingForWindows_.size() > 1)
        return;
    std::weak_ptr<bool> alive = alive_;
    auto open = [module = dependencies_.windows, main = dependencies_.main, alive, this] {
        module->open();
        boost::asio::post(main, [alive, this] {
            if (alive.expired())
                return;
            auto* made = windows();
            for (auto& waiting : std::exchange(waitingForWindows_, {}))
                waiting(made);
        });
    };
    if (dependencies_.loading) {
        boost::asio::post(dependencies_.loading, std::move(open));
        return;
    }
    // A module whose windows did not come is asked again by the next window: the thread before has
    // posted its end.
    if (loader_.joinable())
        loader_.join();
    loader_ = std::thread(std::move(open));
}

void DesktopAppWindows::showSetup() {
    WindowActivation::promise();
    due_.setup = true;
    whenWindows([this](ModuleWindows* made) { showDue(made); });
}

void DesktopAppWindows::showEnrollmentPrompt() {
    WindowActivation::promise();
    due_.prompt = true;
    whenWindows([this](ModuleWindows* made) { showDue(made); });
}

void DesktopAppWindows::showDue(ModuleWindows* made) {
    const auto due = std::exchange(due_, {});
    if (!made) {
        if (due.setup && statusItem_)
            statusItem_->setupClosed();
        return;
    }
    // The setup window first: a prompt that opens while it is open opens over it.
    if (due.setup)
        made->showSetup();
    if (due.prompt)
        made->showEnrollmentPrompt();
    // A setup window asked for that did not come holds nothing back.
    if (due.setup && !made->isSetupOpen() && statusItem_)
        statusItem_->setupClosed();
}

bool DesktopAppWindows::isSetupOpen() const {
    return due_.setup || (windows_ && windows_->isSetupOpen());
}

void DesktopAppWindows::showStatusItem() {
    if (!model_ || statusItem_)
        return;
    StatusItemController::Dependencies dependencies;
    dependencies.detection = dependencies_.trayDetection;
    // The icons are installed before a StatusNotifier host can look the icon's name up: one that finds
    // the name draws the file (recoloured or not), one that does not our pixmaps, and the look would
    // change from the first icon to the next. A few small files, compared before they are written.
    dependencies.makeHost = [make = dependencies_.makeTrayHost,
                             install = dependencies_.installTrayIcons](StatusItemHostDetecting::Kind kind) {
        if (kind == StatusItemHostDetecting::Kind::statusNotifier && install)
            install();
        return make ? make(kind) : nullptr;
    };
    const bool knowsPointer = dependencies_.placesWindows;
    dependencies.pointer = [knowsPointer]() -> std::optional<QPoint> {
        if (!knowsPointer)
            return std::nullopt;
        return QCursor::pos();
    };
    dependencies.now = [] { return std::chrono::steady_clock::now(); };
    trayInk_ = std::make_unique<TrayInk>(dependencies_.trayKind, dependencies_.x11Tray);
    dependencies.ink = [ink = trayInk_.get()] { return ink->ink(); };
    dependencies.isPaused = [model = model_] { return model->isPaused(); };
    dependencies.isSetupOpen = [this] { return isSetupOpen(); };
    auto panel = [this]() -> StatusPanel* {
        loadingPanel_ = std::make_unique<LoadingStatusPanel>([this](std::function<void(StatusPanel*)> take) {
            whenWindows(
                [take = std::move(take)](ModuleWindows* made) { take(made ? &made->panel() : nullptr); });
        });
        return loadingPanel_.get();
    };
    // Setup's own window opens at launch while setup is unfinished: nothing of ours covers it.
    dependencies.opensWindowAtLaunch =
        !dependencies_.startedAtLogin && model_->setupProgress() == SetupProgress::finished;
    statusItem_ = std::make_unique<StatusItemController>(model_->organizations(), *menu_, std::move(panel),
                                                         std::move(dependencies));
    QObject::connect(trayInk_.get(), &TrayInk::changed, statusItem_.get(), &StatusItemController::redrawIcon);
    barColours_ = std::make_unique<BarColoursWatch>(QDBusConnection::sessionBus());
    QObject::connect(barColours_.get(), &BarColoursWatch::changing, statusItem_.get(),
                     &StatusItemController::barColoursChanging);
    QObject::connect(barColours_.get(), &BarColoursWatch::settled, statusItem_.get(),
                     &StatusItemController::barColoursSettled);
    QObject::connect(model_, &AppModel::isPausedChanged, statusItem_.get(),
                     &StatusItemController::redrawIcon);
    QObject::connect(statusItem_.get(), &StatusItemController::trayTaken, statusItem_.get(), [this] {
        setupModel_->setHasTray(true);
        appLog().info("the status item is in the tray");
    });
    QObject::connect(statusItem_.get(), &StatusItemController::trayLeft, statusItem_.get(), [this] {
        setupModel_->setHasTray(false);
        appLog().info("the tray went away: the menu opens as a window when Velto is started again");
    });
    setupModel_->setHasTray(statusItem_->hasTray());
    if (statusItem_->hasTray())
        appLog().info("the status item is in the tray");
    else if (statusItem_->isLookingForTray())
        appLog().info("no tray: the menu opens as a window");
    else
        appLog().info("no tray: the menu opens as a window when Velto is started again");
}

void DesktopAppWindows::setReduceMotion(bool reduce) {
    // The setup window reads the preference itself.
    prompt_->setReduceMotion(reduce);
}

void DesktopAppWindows::closeMenu() {
    if (statusItem_)
        statusItem_->closeMenu();
}

void DesktopAppWindows::bringForward() {
    // Until setup is finished, its window is the agent's: the menu would only point to it. An open setup
    // window stays in front, uncovered.
    if (model_ && (model_->setupProgress() != SetupProgress::finished || isSetupOpen())) {
        showSetup();
        return;
    }
    if (statusItem_)
        statusItem_->bringForward();
}

} // namespace velto
