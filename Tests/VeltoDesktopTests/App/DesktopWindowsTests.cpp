// The windows asked for while their module loads off the GUI thread: each is shown once it is there,
// with what is due then, the setup window before a prompt that opens over it.
#include "VeltoDesktop/App/DesktopWindows.hpp"
#include "VeltoDesktop/App/PromptPlacement.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/url/parse.hpp>

#include <string>
#include <vector>

#include "ModelFixture.hpp"
#include "RecordingUrlOpening.hpp"

namespace velto {
namespace {

using testing::ModelFixture;

/// The windows as they are shown: each show says which window and the codes it asks about.
class RecordedWindows final : public ViewWindows {
public:
    // The context is kept by value while `shown_` refers to the fixture's vector, so every show
    // lands in the list the test compares.
    RecordedWindows(const Context& context, std::vector<std::string>& shown)
        : context_(context), shown_(shown) {}

    // A call to panel aborts the whole run, so a path that reaches the status panel cannot pass
    // unnoticed.
    StatusPanel& panel() override { std::abort(); }
    // Records the stage and the comma-joined codes, e.g. "prompt confirming AAAA-1111" for a
    // prompt confirming one link.
    void showEnrollmentPrompt() override {
        shown_.push_back("prompt " + context_.prompt->stage().toStdString() + " " +
                         context_.prompt->codes().join(",").toStdString());
    }
    void showSetup() override {
        // The setup window is described from the setup flow's model, not from the enrollment
        // prompt presenter.
        const auto& prompt = context_.setupFlow().model.enrollmentPrompt();
        // Only a Confirming prompt yields codes; no prompt or any other case records "setup idle".
        const auto* confirming = prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
        std::string codes;
        for (const auto& code :
             confirming ? confirming->gate.proposal().displayCodes() : std::vector<std::string>{})
            codes += code;
        shown_.push_back("setup " + (confirming ? codes : std::string("idle")));
    }

private:
    Context context_;
    std::vector<std::string>& shown_;
};

// Drives DesktopWindows with a module factory that records what it shows instead of opening real
// windows.
class DesktopWindowsTest : public ModelFixture {
protected:
    void SetUp() override {
        // build() must run first: the placement below reads the model's enrollment and
        // organizations.
        build();
        placement = std::make_unique<PromptPlacement>(model->enrollment(), model->organizations());
        DesktopWindows::Dependencies dependencies;
        dependencies.main = loop.mainExecutor();
        dependencies.device = loop.deviceExecutor();
        // Module loading is posted to this separate io_context, which only runs when load() polls
        // it, so a test can act while the module is still loading.
        dependencies.blocking = blocking.get_executor();
        dependencies.pictureTransport = services->transport;
        dependencies.urls = std::make_shared<testing::RecordingUrlOpening>();
        // Each factory call is counted in `made`, even one that returns nothing, so a test can
        // check the windows were made exactly once or never.
        dependencies.windows = std::make_shared<WindowsModule>([this](const ViewWindows::Context& context) {
            ++made;
            // With `fails` set the factory returns null, which is how these tests give
            // DesktopWindows a module with no windows.
            return fails ? nullptr : new RecordedWindows(context, shown);
        });
        dependencies.quit = [] {};
        dependencies.openLoginItemSettings = [] {};
        surfaces = std::make_unique<DesktopWindows>(std::move(dependencies));
        // Attached before the signal is connected below, so presentations reach windows that
        // already know the model and the placement.
        surfaces->attach(*model, *placement);
        // As the delegate routes them.
        QObject::connect(placement.get(), &PromptPlacement::presented,
                         [this](PromptPlacement::Window window) {
                             // Every window other than setup goes to the enrollment prompt.
                             if (window == PromptPlacement::Window::setup)
                                 surfaces->showSetup();
                             else
                                 surfaces->showEnrollmentPrompt();
                         });
    }
    void TearDown() override {
        // The windows go before the placement they were attached to, the reverse of the order
        // SetUp made them.
        surfaces.reset();
        placement.reset();
        ModelFixture::TearDown();
    }

    /// The module's loading ends, and its windows reach the main thread.
    void load() {
        // restart is needed because an io_context that ran out of work stays stopped; without it a
        // second load() would run nothing.
        blocking.restart();
        // poll runs only the handlers already ready and returns at once; the drain then delivers
        // the results posted to the main executor.
        blocking.poll();
        loop.drain();
    }
    void link(const std::string& code) {
        // value() throws if the text does not parse, so a code that breaks the URI fails the test
        // loudly.
        model->enrollment().propose(
            boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=" + code).value());
        // Draining lets the proposal's effects, including any presentation, reach the windows
        // before the next step.
        loop.drain();
    }

    boost::asio::io_context blocking;
    std::unique_ptr<PromptPlacement> placement;
    std::unique_ptr<DesktopWindows> surfaces;
    std::vector<std::string> shown;
    int made = 0;
    bool fails = false;
};

TEST_F(DesktopWindowsTest, WhatIsAskedForWhileTheModuleLoadsIsShownOnceItIsThere) {
    // One scenario: whether an organization exists, the steps before and after loading, and the
    // lines expected in `shown`.
    struct Case {
        std::string why;
        bool hasOrganization;
        /// Steps before and after the module is there: "setup" asks for the setup window, a code is
        /// a link's.
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::vector<std::string> shown;
    };
    // Steps before loading are held until the module is there, and only the last link counts, e.g.
    // "setup", AAAA-1111, BBBB-2222 show one "setup BBBB-2222".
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
        // Each case rebuilds the fixture on new services so windows and counters from the case
        // before do not leak in.
        TearDown();
        services = std::make_shared<testing::TestServices>(loop);
        if (c.hasOrganization)
            services->save({enrollment("dev-a", "org-a", "Acme")});
        SetUp();
        // Organizations are restored before any step, since whether one exists decides between the
        // setup window and the prompt.
        loop.run(model->organizations().restore());
        shown.clear();
        // Cleared after SetUp and restore, so only the case's own steps count.
        made = 0;
        const auto step = [this](const std::string& what) {
            if (what == "setup")
                surfaces->showSetup();
            else
                link(what);
        };
        for (const auto& what : c.before)
            step(what);
        // Nothing is shown while the module loads, whatever was asked for.
        EXPECT_TRUE(shown.empty()) << "nothing before the module is there";
        load();
        for (const auto& what : c.after)
            step(what);
        EXPECT_EQ(shown, c.shown);
        // However many shows were asked for before loading, the factory runs once.
        EXPECT_EQ(made, 1);
    }
}

TEST_F(DesktopWindowsTest, ALaterStartBringsTheSetupWindowForwardWhileSetupIsUnfinished) {
    // The case only means something while setup is unfinished.
    ASSERT_NE(model->setupProgress(), SetupProgress::finished);
    surfaces->bringForward();
    load();
    // A bring-forward asked for before loading ends as the setup window once the module is there.
    EXPECT_EQ(shown, (std::vector<std::string>{"setup idle"}));
}

TEST_F(DesktopWindowsTest, WithoutWindowsNothingIsShownAndNothingWaits) {
    fails = true;
    surfaces->showSetup();
    link("AAAA-1111");
    // Loading twice checks that a request made after the first load, with no windows, does not
    // wait for a later one either.
    load();
    surfaces->showEnrollmentPrompt();
    load();
    EXPECT_TRUE(shown.empty());

    // Gone while the module loads: nothing reaches it.
    fails = false;
    // SetUp below builds the fixture again on these services.
    services = std::make_shared<testing::TestServices>(loop);
    TearDown();
    SetUp();
    made = 0;
    surfaces->showSetup();
    // The windows are destroyed while loading is still pending, so the load that follows must not
    // call the factory.
    surfaces.reset();
    load();
    EXPECT_EQ(made, 0);
}

} // namespace
} // namespace velto
