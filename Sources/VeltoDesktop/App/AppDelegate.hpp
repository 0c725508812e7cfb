#pragma once

#include "VeltoDesktop/App/AppWindows.hpp"
#include "VeltoDesktop/App/PowerEvents.hpp"
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/System/MemoryTrimmer.hpp"
#include "VeltoDesktop/System/PowerEventSource.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/url/url.hpp>

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

/// Owns the application model and runs the launch sequence; routes enrollment links to the model, and
/// the model's requests for a window to the windows given: the prompt and the setup window once ready,
/// the menu's closing once launched. Without windows, what would show a window writes a log line.
/// Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    /// The longest argument or forwarded line read as a link.
    static constexpr std::size_t maximumLinkLength = 64 * 1024;

    /// `terminate` ends the application (the installed update's relaunch waits for that).
    /// The model is built over `services`; sleep and wake come from `power`.
    AppDelegate(AppModel::Dependencies services, std::shared_ptr<PowerEventSource> power,
                std::function<void()> terminate);
    ~AppDelegate() override;

    AppModel& model() const { return *model_; }
    /// Which window shows the enrollment prompt.
    PromptPlacement& placement() const { return *placement_; }
    bool isReady() const { return isReady_; }
    bool hasFinishedLaunching() const { return hasFinishedLaunching_; }
    const std::optional<boost::urls::url>& launchLink() const { return launchLink_; }
    PowerEvents* powerEvents() const { return powerEvents_.get(); }

    /// The windows to show (before `willFinishLaunching`); none by default.
    void setWindows(std::shared_ptr<AppWindows> windows);
    /// Links forwarded by a later start: none brings the application's window forward.
    void forwarded(const std::vector<std::string>& links);

    /// Before the event loop runs: restores the saved organizations and becomes ready, in a task; a link
    /// that came before is proposed then.
    void willFinishLaunching();
    /// On the loop's first turn: the long-running work starts once the delegate is ready.
    void didFinishLaunching();
    /// Links to open (arguments or a later start's forwarded links): an argument that is not a link is
    /// logged and ignored; of the links, only the first is used, as it was read here.
    void open(const std::vector<std::string>& arguments);
    /// When the application is about to quit: ends the sleep and wake observation.
    void willTerminate();

    /// The text as a link to hand to the model, read once here: an absolute URL of the links' scheme;
    /// nothing for any other text.
    static std::optional<boost::urls::url> link(std::string_view argument);

Q_SIGNALS:
    /// Ready: restore has read every key, and the model's prompt and setup window are shown from now on.
    void ready();
    /// The launch sequence has finished.
    void launched();

private:
    boost::asio::awaitable<void> prepare();
    void finishLaunching();
    /// The enrollment prompt in the window the placement picked.
    void presentPrompt(PromptPlacement::Window window);
    /// Launch while setup is unfinished, the menu's setup, a first enrollment link.
    void showSetup();
    void closeMenu();
    /// Calls the windows, or says in the log what they would have shown.
    void throughWindows(void (AppWindows::*call)(), std::string_view withoutThem);

    boost::asio::any_io_executor main_;
    std::shared_ptr<PowerEventSource> power_;
    std::function<void()> terminate_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<PromptPlacement> placement_;
    std::unique_ptr<PowerEvents> powerEvents_;
    std::shared_ptr<AppWindows> windows_;
    /// Trims the heap once the organizations' connections have been still for a while.
    MemoryTrimmer trimmer_;
    bool isReady_ = false;
    bool wantsFinishLaunching_ = false;
    bool hasFinishedLaunching_ = false;
    std::optional<boost::urls::url> launchLink_;
};

} // namespace velto
