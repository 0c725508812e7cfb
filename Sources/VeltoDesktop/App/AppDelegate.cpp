/*
 * Drives the desktop app from the platform's launch calls to its long-running work.
 * willFinishLaunching starts prepare, which restores the organizations and then marks the delegate
 * ready; didFinishLaunching only records the wish, and finishLaunching runs once both have
 * happened, in either order. Links from the command line or from another instance are parsed, and
 * the first valid one is proposed to enrollment, or held in launchLink_ until ready. Windows are
 * optional: each call to them goes through throughWindows, which logs instead when none are set.
 */
#include "VeltoDesktop/App/AppDelegate.hpp"

#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"

#include <boost/url/parse.hpp>

#include <QPointer>

namespace velto {

AppDelegate::AppDelegate(AppModel::Dependencies services, std::shared_ptr<PowerEventSource> power,
                         std::function<void()> terminate)
    : main_(services.main), power_(std::move(power)), terminate_(std::move(terminate)),
      model_(std::make_unique<AppModel>(std::move(services))),
      // Every window reads the prompt through the placement.
      placement_(std::make_unique<PromptPlacement>(model_->enrollment(), model_->organizations())),
      trimmer_(std::chrono::seconds(2)) {
    // Every connection state the sessions pass through changes the rows: a launch, a wake or a
    // reconnection that settles leaves its handshakes' buffers free to give back.
    QObject::connect(&model_->organizations(), &OrganizationsModel::rowsChanged, &trimmer_,
                     [this] { trimmer_.settle(); });
    QObject::connect(placement_.get(), &PromptPlacement::presented, this, &AppDelegate::presentPrompt);
    QObject::connect(model_.get(), &AppModel::setupRequested, this, &AppDelegate::showSetup);
    QObject::connect(model_.get(), &AppModel::menuCloseRequested, this, &AppDelegate::closeMenu);
}

AppDelegate::~AppDelegate() = default;

std::optional<boost::urls::url> AppDelegate::link(std::string_view argument) {
    // Empty text, or text longer than maximumLinkLength, is refused before parsing; after that
    // only an absolute URI with the enrollment scheme passes.
    if (argument.empty() || argument.size() > maximumLinkLength)
        return std::nullopt;
    auto parsed = boost::urls::parse_uri(argument);
    if (!parsed || !EnrollmentLink::hasScheme(*parsed))
        return std::nullopt;
    return boost::urls::url(*parsed);
}

void AppDelegate::setWindows(std::shared_ptr<AppWindows> windows) {
    windows_ = std::move(windows);
    if (windows_)
        windows_->attach(*model_, *placement_);
}

void AppDelegate::forwarded(const std::vector<std::string>& links) {
    assertOnMainThread();
    // An empty forward is a second launch without a link: it only raises the windows, and only
    // once launch has finished.
    if (links.empty()) {
        if (windows_ && hasFinishedLaunching_)
            windows_->bringForward();
        return;
    }
    open(links);
}

void AppDelegate::willFinishLaunching() {
    assertOnMainThread();
    model_->spawn("prepare the launch", prepare());
}

boost::asio::awaitable<void> AppDelegate::prepare() {
    // The coroutine can resume after the delegate is gone, so the QPointer is checked after
    // restore and before any member is touched.
    QPointer<AppDelegate> self(this);
    co_await model_->organizations().restore();
    if (!self)
        co_return;
    isReady_ = true;
    Q_EMIT ready();
    // A link that came before ready is proposed now, once only, because launchLink_ is reset
    // before the proposal.
    if (launchLink_) {
        auto waiting = std::move(*launchLink_);
        launchLink_.reset();
        model_->enrollment().propose(waiting);
    }
    if (wantsFinishLaunching_)
        finishLaunching();
}

void AppDelegate::presentPrompt(PromptPlacement::Window window) {
    // Before ready, a presented prompt is dropped, not deferred.
    if (!isReady_)
        return;
    if (window == PromptPlacement::Window::setup) {
        appLog().info("the enrollment prompt opens in the setup window");
        showSetup();
        return;
    }
    if (windows_)
        appLog().info("the enrollment prompt opens in the enrollment window");
    throughWindows(&AppWindows::showEnrollmentPrompt,
                   "the enrollment prompt would open in the enrollment window: it waits for confirmation");
}

void AppDelegate::showSetup() {
    if (isReady_)
        throughWindows(&AppWindows::showSetup, "the setup window would open");
}

void AppDelegate::closeMenu() {
    if (hasFinishedLaunching_)
        throughWindows(&AppWindows::closeMenu, "the menu would close");
}

void AppDelegate::throughWindows(void (AppWindows::*call)(), std::string_view withoutThem) {
    if (windows_)
        (windows_.get()->*call)();
    else
        appLog().info(std::string(withoutThem));
}

void AppDelegate::didFinishLaunching() {
    assertOnMainThread();
    // The long-running work needs the restored organizations: it starts once ready.
    wantsFinishLaunching_ = true;
    if (isReady_)
        finishLaunching();
}

void AppDelegate::finishLaunching() {
    // The guard runs the launch work once, since both prepare and didFinishLaunching can reach
    // this.
    if (hasFinishedLaunching_)
        return;
    hasFinishedLaunching_ = true;
    if (windows_)
        windows_->showStatusItem();
    else
        appLog().info("no status item yet: the agent runs without windows");
    powerEvents_ = std::make_unique<PowerEvents>(main_, power_, QPointer<AppModel>(model_.get()));
    powerEvents_->observe();
    model_->startUpdates(terminate_);
    model_->commandLine().keepLogins();
    // Setup is presented on every launch until its progress reaches finished.
    if (model_->setupProgress() != SetupProgress::finished)
        model_->presentSetup();
    model_->spawn("detect the harnesses and reconcile the add-ons",
                  [](QPointer<HarnessesModel> harnesses) -> boost::asio::awaitable<void> {
                      co_await harnesses->refresh();
                      // The QPointer is checked after refresh resumes, because the harnesses model
                      // may be gone by then.
                      if (harnesses)
                          co_await harnesses->reconcileAgents();
                  }(&model_->harnesses()));
    Q_EMIT launched();
}

void AppDelegate::open(const std::vector<std::string>& arguments) {
    assertOnMainThread();
    std::optional<boost::urls::url> first;
    for (const auto& argument : arguments) {
        auto read = link(argument);
        if (!read) {
            appLog().info("ignored an argument that is not a link");
            continue;
        }
        // Only the first valid link is kept; later valid ones are ignored without a log, while
        // each invalid one is logged.
        if (!first)
            first = std::move(read);
    }
    if (!first)
        return;
    if (isReady_) {
        model_->enrollment().propose(*first);
    } else {
        // Before ready, a newer link replaces any link still waiting.
        launchLink_ = std::move(first);
    }
}

void AppDelegate::willTerminate() {
    assertOnMainThread();
    // powerEvents_ exists only after finishLaunching, so terminating earlier skips the
    // cancellation.
    if (powerEvents_)
        powerEvents_->cancel();
}

} // namespace velto
