/*
 * Checks how AppDelegate handles enrollment links from its arguments and from later opens: which
 * window asks about each link, depending on whether an organization is stored and whether setup is
 * finished, and what it logs when there are no windows. CountedWindows binds the real setup and
 * prompt presenters to the placement, counts each show, and its asking() reports a window only
 * when it was shown and its presenter is confirming a link. LaunchLinksTest creates the delegate
 * on the fixture's services; launchWithWindows sets the windows, then calls willFinishLaunching,
 * didFinishLaunching and drains the loop in that order, so windows are there before launch asks
 * for any. A test also checks that sleep observation ends at willTerminate.
 */
#include "VeltoDesktop/App/AppDelegate.hpp"
#include "VeltoDesktop/App/AppSetupModel.hpp"
#include "VeltoDesktop/Setup/PairPresenter.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresenter.hpp"

#include "ModelFixture.hpp"
#include "RecordingUrlOpening.hpp"
#include "ShownProposal.hpp"

namespace velto {
namespace {

using testing::ModelFixture;
using testing::shownProposal;

/// The windows the delegate shows, counted, with what each shows of the prompt: the setup window's
/// pair step and the enrollment window, over the presenters the real windows bind to.
class CountedWindows final : public AppWindows {
public:
    // The presenters are built over the same model and placement the delegate uses, so their
    // stages follow the delegate's prompt as real windows would.
    void attach(AppModel& model, PromptPlacement& placement) override {
        setupModel = std::make_unique<AppSetupModel>(model, placement, [] {});
        // The pair presenter opens URLs through the recording opener, and the callback it takes is
        // given one that does nothing.
        pair = std::make_unique<PairPresenter>(*setupModel, opener, [](std::string, auto) {});
        prompt = placement.enrollmentPresenter(model);
    }
    void showStatusItem() override {}
    void showEnrollmentPrompt() override { ++prompts; }
    void showSetup() override { ++setups; }
    void closeMenu() override {}
    void bringForward() override {}

    /// The shown windows that ask whether to enroll with a link, each with the codes it shows.
    std::vector<std::pair<std::string, std::vector<std::string>>> asking() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> found;
        // The setup window counts as asking only if it was shown at least once and its pair step
        // is confirming a link.
        if (const auto* confirming = pair->stage().as<PairStage::Confirming>(); confirming && setups > 0)
            found.emplace_back("setup", confirming->gate.proposal().displayCodes());
        // The enrollment window counts only if it was shown and its presenter's stage is
        // "confirming".
        if (prompts > 0 && prompt->stage() == QStringLiteral("confirming")) {
            std::vector<std::string> codes;
            for (const auto& code : prompt->codes())
                codes.push_back(code.toStdString());
            found.emplace_back("enrollment", codes);
        }
        return found;
    }

    int prompts = 0;
    int setups = 0;
    testing::RecordingUrlOpening opener;
    std::unique_ptr<AppSetupModel> setupModel;
    std::unique_ptr<PairPresenter> pair;
    std::unique_ptr<EnrollmentPromptPresenter> prompt;
};

class LaunchLinksTest : public ModelFixture {
protected:
    void SetUp() override {
        // The delegate builds its own model from the services' dependencies; the callback counts
        // terminations so a test can check none was asked for.
        delegate = std::make_unique<AppDelegate>(services->dependencies(loop.mainExecutor()), services->power,
                                                 [this] { ++terminations; });
    }
    void TearDown() override {
        // The loop is drained after the delegate goes, so work it posted runs before the fixture's
        // own teardown.
        delegate.reset();
        loop.drain();
    }

    /// Launches with counted windows.
    std::shared_ptr<CountedWindows> launchWithWindows() {
        auto windows = std::make_shared<CountedWindows>();
        // The windows are set before launch so the setup window that launch may open is counted.
        delegate->setWindows(windows);
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        loop.drain();
        return windows;
    }

    std::unique_ptr<AppDelegate> delegate;
    int terminations = 0;
};

TEST_F(LaunchLinksTest, LinksBeforeReadyLeaveTheLastOneProposedOnceAfterRestore) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    delegate->open({"velto://enroll?server=https://velto.example&code=AAAA-1111"});
    // The argument that is not a link is skipped; across calls the later one replaces AAAA-1111,
    // and within this call BBBB-2222 is kept rather than CCCC-3333.
    delegate->open({"not a link", "velto://enroll?server=https://velto.example&code=BBBB-2222",
                    "velto://enroll?server=https://velto.example&code=CCCC-3333"});
    ASSERT_TRUE(delegate->launchLink());
    EXPECT_EQ(delegate->launchLink()->buffer(), "velto://enroll?server=https://velto.example&code=BBBB-2222");
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    // Launching is not enough: the delegate is ready only after the loop runs the restore.
    EXPECT_FALSE(delegate->isReady()) << "ready only once restore has read every key";
    loop.drain();

    EXPECT_TRUE(delegate->isReady());
    EXPECT_TRUE(delegate->hasFinishedLaunching());
    // Once ready, the stored launch link has been used for the proposal and is cleared.
    EXPECT_FALSE(delegate->launchLink());
    ASSERT_TRUE(delegate->model().enrollment().prompt());
    const auto* confirming = delegate->model().enrollment().prompt()->as<EnrollmentPrompt::Confirming>();
    ASSERT_TRUE(confirming);
    EXPECT_EQ(confirming->gate.proposal().displayCodes(), std::vector<std::string>{"BBBB-2222"});
    auto lines = log->messages("app");
    // Exactly one ignored-argument line, for the one argument that was not a link.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ignored an argument that is not a link"), 1);
    // An organization is stored, so the link belongs to the enrollment window; with no windows set
    // the delegate only logs where it would open.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "the enrollment prompt would open in the enrollment window: it waits for confirmation"),
        lines.end());
}

TEST_F(LaunchLinksTest, WithoutOrganizationsThePromptOpensInTheSetupWindow) {
    auto windows = launchWithWindows();
    // With no organization, setup is unfinished and the launch opens the setup window once.
    EXPECT_EQ(windows->setups, 1) << "setup is not finished: the window opens at launch";
    delegate->open({"velto://enroll?server=https://velto.example&code=AAAA-1111"});
    // The link does not open the enrollment window: the setup window is shown again to confirm it.
    EXPECT_EQ(windows->setups, 2) << "the link is confirmed in the setup window";
    EXPECT_EQ(windows->prompts, 0);
    auto lines = log->messages("app");
    EXPECT_EQ(lines.back(), "the enrollment prompt opens in the setup window");

    // Without a window to show, the delegate says so.
    delegate->setWindows(nullptr);
    delegate->model().presentSetup();
    EXPECT_EQ(log->messages("app").back(), "the setup window would open");
}

TEST_F(LaunchLinksTest, AFirstEnrollmentEndsInTheSetupWindowAndALaterLinkOpensTheEnrollmentWindow) {
    // Both confirmations below send their enrollment to this route.
    services->transport->route("POST", "/api/devices/enroll",
                               {joined("dev-a", "org-a", "Acme"), joined("dev-b", "org-b", "Bolt")});
    auto windows = launchWithWindows();
    const auto promptLines = [this] {
        std::vector<std::string> found;
        for (const auto& line : log->messages("app")) {
            if (line.starts_with("the enrollment prompt"))
                found.push_back(line);
        }
        return found;
    };

    delegate->open({"velto://enroll?server=https://velto.example&code=AAAA-1111"});
    // The proposal the prompt shows is confirmed and run to completion before counting.
    loop.run(delegate->model().enrollment().confirm(shownProposal(delegate->model().enrollment().prompt())));
    ASSERT_TRUE(delegate->model().enrollment().prompt()->as<EnrollmentPrompt::Joined>());
    // Three setup shows: one from launch, one for the proposal, one for its outcome.
    EXPECT_EQ(windows->setups, 3) << "the launch, the proposal and its outcome";
    EXPECT_EQ(windows->prompts, 0);
    // The outcome of the first enrollment is still placed in setup, though an organization now
    // exists.
    EXPECT_EQ(promptLines(), std::vector<std::string>(2, "the enrollment prompt opens in the setup window"))
        << "the joined organization is listed by the outcome, which still belongs to setup";

    delegate->open({"velto://enroll?server=https://velto.example&code=BBBB-2222"});
    loop.run(delegate->model().enrollment().confirm(shownProposal(delegate->model().enrollment().prompt())));
    // With org-a joined, the second link no longer touches the setup window.
    EXPECT_EQ(windows->setups, 3);
    EXPECT_EQ(windows->prompts, 2) << "the proposal and its outcome";
    const auto later = promptLines();
    // Two setup lines from the first link, then two enrollment lines for the second link's
    // proposal and outcome.
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[2], "the enrollment prompt opens in the enrollment window");
    EXPECT_EQ(later[3], later[2]);
}

TEST_F(LaunchLinksTest, AfterARestartWithSetupUnfinishedALinkIsAskedAboutInTheEnrollmentWindowOnly) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    auto windows = launchWithWindows();
    ASSERT_EQ(windows->setups, 1) << "setup is not finished: the window opens at launch";
    // A stored organization puts the pair step in its paired stage from launch.
    EXPECT_EQ(windows->pair->stage().kind(), PairStage::Case::paired);

    delegate->open({"velto://enroll?server=https://velto.example&code=BBBB-2222"});
    EXPECT_EQ(windows->prompts, 1);
    // Only the enrollment window asks; the setup window, though shown, is not confirming.
    EXPECT_EQ(windows->asking().size(), 1u);
    EXPECT_EQ(windows->pair->stage().kind(), PairStage::Case::paired)
        << "the setup window goes on showing the organization it is paired with";
}

// Whatever the order of links and launch, exactly one window asks about the last link: setup
// without organizations, enrollment with one.
TEST_F(LaunchLinksTest, EachLinkIsAskedAboutInOneWindowWhateverTheOrder) {
    const std::string first = "velto://enroll?server=https://velto.example&code=AAAA-1111";
    const std::string second = "velto://enroll?server=https://velto.example&code=BBBB-2222";
    struct Case {
        std::string why;
        bool hasOrganization;
        bool hasFinishedSetup;
        /// Opened before the launch, and after it.
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::string window;
        std::string code;
    };
    // E.g. "two before launch": AAAA-1111 then BBBB-2222 with no organization leave the setup
    // window asking about BBBB-2222 only.
    const std::vector<Case> cases{
        {"none, before launch", false, false, {first}, {}, "setup", "AAAA-1111"},
        {"none, after launch", false, false, {}, {first}, "setup", "AAAA-1111"},
        {"none, setup finished and closed", false, true, {}, {first}, "setup", "AAAA-1111"},
        {"two before launch", false, false, {first, second}, {}, "setup", "BBBB-2222"},
        {"two in a row in setup", false, false, {}, {first, second}, "setup", "BBBB-2222"},
        {"some, before launch, setup open", true, false, {first}, {}, "enrollment", "AAAA-1111"},
        {"some, after launch, setup open", true, false, {}, {first}, "enrollment", "AAAA-1111"},
        {"some, setup finished", true, true, {}, {first}, "enrollment", "AAAA-1111"},
        {"two in a row, setup open", true, false, {first}, {second}, "enrollment", "BBBB-2222"},
    };
    for (const auto& c : cases) {
        services = std::make_shared<testing::TestServices>(loop);
        if (c.hasOrganization)
            services->save({enrollment("dev-a", "org-a", "Acme")});
        // Setup completion is read from the standard store, so this flag decides whether launch
        // opens the setup window.
        services->standard->set("hasFinishedSetup", c.hasFinishedSetup);
        // A new delegate per case, on services holding just this case's organization and flag.
        delegate = std::make_unique<AppDelegate>(services->dependencies(loop.mainExecutor()), services->power,
                                                 [] {});
        auto windows = std::make_shared<CountedWindows>();
        delegate->setWindows(windows);
        for (const auto& link : c.before)
            delegate->open({link});
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        loop.drain();
        for (const auto& link : c.after)
            delegate->open({link});
        loop.drain();

        const auto asking = windows->asking();
        // One window asking, never both and never none.
        ASSERT_EQ(asking.size(), 1u) << c.why;
        EXPECT_EQ(asking.front().first, c.window) << c.why;
        EXPECT_EQ(asking.front().second, std::vector<std::string>{c.code}) << c.why;
        // The enrollment window is shown at all only in the cases where it is the one asking.
        EXPECT_EQ(windows->prompts > 0, c.window == "enrollment") << c.why;
        // The delegate is torn down and the loop drained before the next case replaces its
        // services.
        delegate.reset();
        loop.drain();
    }
}

TEST_F(LaunchLinksTest, ALinkProposedAgainAfterEveryOrganizationWentMovesToSetup) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    auto windows = launchWithWindows();
    const std::string link = "velto://enroll?server=https://velto.example&code=AAAA-1111";
    delegate->open({link});
    ASSERT_EQ(windows->asking().front().first, "enrollment");

    // The only organization is removed before the same link is opened again.
    loop.run(delegate->model().organizations().remove(delegate->model().organizations().rows().front()));
    delegate->open({link});
    const auto asking = windows->asking();
    // The earlier enrollment-window question is gone, not left alongside the new one.
    ASSERT_EQ(asking.size(), 1u) << "the enrollment window no longer asks";
    EXPECT_EQ(asking.front().first, "setup");
}

TEST_F(LaunchLinksTest, WithSetupFinishedLaunchingOpensNoWindowAndTerminatingEndsTheSleepObservation) {
    services->save({enrollment("dev-a", "org-a", "Acme")});
    services->standard->set("hasFinishedSetup", true);
    delegate = std::make_unique<AppDelegate>(services->dependencies(loop.mainExecutor()), services->power,
                                             [this] { ++terminations; });
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    loop.drain();
    ASSERT_TRUE(delegate->hasFinishedLaunching());
    auto lines = log->messages("app");
    // With setup finished and an organization stored, launch does not even log a setup window.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "the setup window would open"), lines.end());

    services->power->sleep();
    loop.drain();
    // A sleep while observing ends the running jobs once.
    EXPECT_EQ(services->runner->cancelAllCount, 1);
    // After willTerminate, power notifications no longer reach the model.
    delegate->willTerminate();
    services->power->sleep();
    services->power->wake();
    loop.drain();
    EXPECT_EQ(services->runner->cancelAllCount, 1) << "no sleep or wake counts after termination";
    // The model stays asleep because the wake after termination was not observed, and
    // willTerminate does not call the termination callback.
    EXPECT_TRUE(delegate->model().isAsleep());
    EXPECT_EQ(terminations, 0);
}

TEST_F(LaunchLinksTest, ArgumentsThatAreLinks) {
    struct Case {
        const char* argument;
        bool isLink;
    };
    // The scheme is matched without regard to case and nothing is needed after its colon, but a
    // bare "velto" or another scheme is not a link.
    for (const auto& c : std::vector<Case>{{"velto://enroll?code=X", true},
                                           {"VELTO://enroll", true},
                                           {"velto:", true},
                                           {"https://velto.example", false},
                                           {"--verbose", false},
                                           {"", false},
                                           {"velto", false}}) {
        EXPECT_EQ(AppDelegate::link(c.argument).has_value(), c.isLink) << c.argument;
    }
    // A link with this scheme is still rejected once it is 70000 characters long.
    EXPECT_FALSE(AppDelegate::link("velto://enroll?code=" + std::string(70000, 'A')));
}

} // namespace
} // namespace velto
