// The windows asked for while their module loads off the GUI thread: each is shown once it is there,
// with what is due then, the setup window before a prompt that opens over it.
#include "VeltoDesktop/App/AppDelegate.hpp"
#include "VeltoDesktop/App/DesktopAppWindows.hpp"
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ModelFixture.hpp"
#include "RecordingUrlOpening.hpp"

namespace velto {
namespace {

using testing::ModelFixture;

/// The status item's panel: each show says how it shows.
class RecordedPanel final : public StatusPanel {
public:
    explicit RecordedPanel(std::vector<std::string>& shown) : shown_(shown) {}

    void show(Mode mode, std::optional<QRect>) override {
        mode_ = mode;
        isVisible_ = true;
        shown_.push_back(mode == Mode::window ? "menu window" : "menu panel");
    }
    void hide() override { isVisible_ = false; }
    bool isVisible() const override { return isVisible_; }
    bool exists() const override { return true; }
    Mode mode() const override { return mode_; }

private:
    std::vector<std::string>& shown_;
    Mode mode_ = Mode::panel;
    bool isVisible_ = false;
};

/// The windows as they are shown: each show says which window and the codes it asks about.
class RecordedWindows final : public ModuleWindows {
public:
    RecordedWindows(const Context& context, std::vector<std::string>& shown)
        : context_(context), shown_(shown), panel_(shown) {}

    StatusPanel& panel() override { return panel_; }
    void showEnrollmentPrompt() override {
        shown_.push_back("prompt " + context_.prompt->stage().toStdString() + " " +
                         context_.prompt->codes().join(",").toStdString());
    }
    void showSetup() override {
        const auto& prompt = context_.setupFlow().model.enrollmentPrompt();
        const auto* confirming = prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
        std::string codes;
        for (const auto& code :
             confirming ? confirming->gate.proposal().displayCodes() : std::vector<std::string>{})
            codes += code;
        shown_.push_back("setup " + (confirming ? codes : std::string("idle")));
        isSetupOpen_ = true;
    }
    bool isSetupOpen() const override { return isSetupOpen_; }
    /// The setup flow is walked to its end, as its last step does before the window closes.
    void finishSetup() { context_.setupFlow().model.setHasFinishedSetup(true); }
    /// The user closes the setup window.
    void closeSetup() {
        isSetupOpen_ = false;
        if (context_.setupClosed)
            context_.setupClosed();
    }

private:
    Context context_;
    std::vector<std::string>& shown_;
    RecordedPanel panel_;
    bool isSetupOpen_ = false;
};

class DesktopAppWindowsTest : public ModelFixture {
protected:
    /// The delegate over the test's services, routing to the application's windows, made
    /// ready (the saved organizations restored). The module opens on `loading`, unless told to open it
    /// on a thread of its own.
    void launch(bool hasLoadingExecutor = true) {
        delegate = std::make_unique<AppDelegate>(services->dependencies(loop.mainExecutor()), services->power,
                                                 [] {});
        DesktopAppWindows::Dependencies dependencies;
        dependencies.main = loop.mainExecutor();
        dependencies.device = loop.deviceExecutor();
        dependencies.blocking = blocking.get_executor();
        if (hasLoadingExecutor)
            dependencies.loading = loading.get_executor();
        dependencies.pictureTransport = services->transport;
        dependencies.urls = std::make_shared<testing::RecordingUrlOpening>();
        dependencies.windows =
            module ? module : std::make_shared<WindowsModule>([this](const ModuleWindows::Context& context) {
                ++made;
                recorded = fails ? nullptr : new RecordedWindows(context, shown);
                return recorded;
            });
        dependencies.quit = [] {};
        dependencies.openLoginItemSettings = [] {};
        windows = std::make_shared<DesktopAppWindows>(std::move(dependencies));
        delegate->setWindows(windows);
        delegate->willFinishLaunching();
        loop.drain();
        ASSERT_TRUE(delegate->isReady());
    }
    void TearDown() override {
        if (delegate)
            delegate->setWindows(nullptr);
        windows.reset();
        delegate.reset();
        ModelFixture::TearDown();
    }

    /// The module's loading ends, and its windows reach the main thread.
    void load() {
        loading.restart();
        loading.poll();
        loop.drain();
    }
    /// The setup window, asked for as the model asks for it.
    void setup() {
        delegate->model().presentSetup();
        loop.drain();
    }
    /// A link from the browser, as the delegate takes it.
    void link(const std::string& code) {
        delegate->open({"velto://enroll?server=https://velto.example&code=" + code});
        loop.drain();
    }

    boost::asio::io_context loading;
    boost::asio::io_context blocking;
    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<DesktopAppWindows> windows;
    std::vector<std::string> shown;
    int made = 0;
    bool fails = false;
    /// The windows last made.
    RecordedWindows* recorded = nullptr;
    /// The module in place of the stand-in that records its windows, when set.
    std::shared_ptr<WindowsModule> module;
};

TEST_F(DesktopAppWindowsTest, WhatIsAskedForWhileTheModuleLoadsIsShownOnceItIsThere) {
    struct Case {
        std::string why;
        bool hasOrganization;
        /// Steps before and after the module is there: "setup" asks for the setup window, a code is
        /// a link's.
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"a first link before the setup window is asked for",
         false,
         {"AAAA-1111", "setup"},
         {},
         {"setup AAAA-1111"}},
        {"a first link while the setup window is made",
         false,
         {"setup", "AAAA-1111"},
         {},
         {"setup AAAA-1111"}},
        {"a first link once it is shown", false, {"setup"}, {"AAAA-1111"}, {"setup idle", "setup AAAA-1111"}},
        {"two first links while it is made",
         false,
         {"setup", "AAAA-1111", "BBBB-2222"},
         {},
         {"setup BBBB-2222"}},
        {"a later link before the setup window is asked for",
         true,
         {"AAAA-1111", "setup"},
         {},
         {"setup idle", "prompt confirming AAAA-1111"}},
        {"a later link while the setup window is made",
         true,
         {"setup", "AAAA-1111"},
         {},
         {"setup idle", "prompt confirming AAAA-1111"}},
        {"a later link once it is shown",
         true,
         {"setup"},
         {"AAAA-1111"},
         {"setup idle", "prompt confirming AAAA-1111"}},
        {"a later link with setup closed", true, {"AAAA-1111"}, {}, {"prompt confirming AAAA-1111"}},
        {"two later links in a row", true, {"AAAA-1111", "BBBB-2222"}, {}, {"prompt confirming BBBB-2222"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        services = std::make_shared<testing::TestServices>(loop);
        if (c.hasOrganization)
            services->save({enrollment("dev-a", "org-a", "Acme")});
        shown.clear();
        made = 0;
        launch();
        const auto step = [this](const std::string& what) {
            if (what == "setup")
                setup();
            else
                link(what);
        };
        for (const auto& what : c.before)
            step(what);
        EXPECT_TRUE(shown.empty()) << "nothing before the module is there";
        EXPECT_EQ(made, 0);
        load();
        for (const auto& what : c.after)
            step(what);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(made, 1);
    }
}

TEST_F(DesktopAppWindowsTest, ALaterStartBringsTheSetupWindowForwardWhileSetupIsUnfinished) {
    launch();
    ASSERT_NE(delegate->model().setupProgress(), SetupProgress::finished);
    windows->bringForward();
    load();
    EXPECT_EQ(shown, (std::vector<std::string>{"setup idle"}));
}

TEST_F(DesktopAppWindowsTest, ALaterStartBringsAnOpenSetupWindowForwardOnceSetupIsFinishedToo) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    services->standard->set("hasFinishedSetup", true);
    launch();
    ASSERT_EQ(delegate->model().setupProgress(), SetupProgress::finished);
    setup();
    load();
    ASSERT_TRUE(recorded);
    windows->bringForward();
    EXPECT_EQ(shown, (std::vector<std::string>{"setup idle", "setup idle"})) << "nothing covers it";
    recorded->closeSetup();
    windows->bringForward();
    EXPECT_EQ(shown.size(), 2u) << "once closed, a later start is the status item's";
}

// Without a tray, a setup window that closes at the end of setup leaves the menu's window on screen; one
// closed before its end leaves nothing, and the end of setup counts for the one window it ended.
TEST_F(DesktopAppWindowsTest, ASetupWindowClosedAtTheEndOfSetupLeavesTheMenusWindowAndOnlyThen) {
    struct Case {
        std::string why;
        bool finishedBefore;
        /// Once the setup window is open: "finish" walks its flow to the end, "close" closes the window,
        /// "hide" closes the menu's window, "setup" opens the setup window again.
        std::vector<std::string> steps;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"closed at the end of setup", false, {"finish", "close"}, {"menu window"}},
        {"closed before its end", false, {"close"}, {}},
        {"opened again after the end and closed",
         false,
         {"finish", "close", "hide", "setup", "close"},
         {"menu window", "setup idle"}},
        {"setup finished at an earlier run, its window opened again and closed", true, {"close"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        services = std::make_shared<testing::TestServices>(loop);
        services->save({enrollment("dev-a", "org-a", "Acme")});
        if (c.finishedBefore)
            services->standard->set("hasFinishedSetup", true);
        shown.clear();
        launch();
        // The setup window comes first, so that the item opens nothing over it.
        setup();
        load();
        ASSERT_TRUE(recorded);
        windows->showStatusItem();
        ASSERT_EQ(shown, std::vector<std::string>{"setup idle"}) << "nothing covers the setup window";
        shown.clear();
        for (const auto& step : c.steps) {
            if (step == "setup")
                setup();
            else if (step == "finish")
                recorded->finishSetup();
            else if (step == "close")
                recorded->closeSetup();
            else
                recorded->panel().hide();
            loop.drain();
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(DesktopAppWindowsTest, WhatWasAskedForWhenNoWindowsCameIsDroppedAndTheNextAskTriesAgain) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    launch();
    fails = true;
    setup();
    link("AAAA-1111");
    load();
    EXPECT_EQ(made, 1) << "the module was asked for its windows";
    EXPECT_TRUE(shown.empty());

    // Windows come at the next ask, and show only what is asked for then: nothing was kept waiting.
    fails = false;
    link("BBBB-2222");
    EXPECT_TRUE(shown.empty()) << "the module is asked again off the GUI thread";
    load();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"prompt confirming BBBB-2222"});
    setup();
    EXPECT_EQ(shown, (std::vector<std::string>{"prompt confirming BBBB-2222", "setup idle"}));
    EXPECT_EQ(made, 2);
}

// The module is opened once: one that could not be opened is not opened again for a later window.
TEST_F(DesktopAppWindowsTest, AModuleThatCouldNotBeOpenedIsNotOpenedAgainForTheNextWindow) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    module = std::make_shared<WindowsModule>(QStringLiteral("/nonexistent/libVeltoWindows.so"));
    launch();
    setup();
    loading.restart();
    EXPECT_EQ(loading.poll(), 1u) << "the first window opens the module";
    loop.drain();
    ASSERT_TRUE(module->failure());

    setup();
    link("AAAA-1111");
    loading.restart();
    EXPECT_EQ(loading.poll(), 0u) << "no opening is started for a module that failed";
    loop.drain();
    const auto lines = log->messages("app");
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("the windows cannot be shown"); }),
              1)
        << "told once";
}

TEST_F(DesktopAppWindowsTest, GoneWhileTheModuleLoadsNothingReachesIt) {
    launch();
    setup();
    delegate->setWindows(nullptr);
    windows.reset();
    load();
    EXPECT_EQ(made, 0);
}

TEST_F(DesktopAppWindowsTest, WithoutAnExecutorForItTheModuleOpensOnAThreadOfItsOwn) {
    launch(false);
    setup();
    // The blocking pool is never run here: the windows come from elsewhere.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.drain();
    }
    EXPECT_EQ(shown, std::vector<std::string>{"setup idle"});
    EXPECT_EQ(blocking.poll(), 0u) << "nothing was queued on the blocking pool";

    // Gone while a second opening runs: the thread is waited for, and what it posts finds nothing.
    TearDown();
    shown.clear();
    made = 0;
    launch(false);
    setup();
    delegate->setWindows(nullptr);
    windows.reset();
    loop.drain();
    EXPECT_EQ(made, 0) << "no windows were made for what is gone";
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace velto
