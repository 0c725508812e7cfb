/*
 * Golden-image tests that grab the panel and the enrollment prompt in each of their states and
 * compare each grab with the named golden through expectMatchesGolden. The panel tests fill the
 * model, build the status item and open the panel, then call grabPanel. That settles and lays the
 * window out, checks every text against the readable-size floor, and only then grabs. The prompt
 * tests drive the enrollment model from stage to stage through a routed transport, with the
 * animation clock advanced by hand so that each stage is drawn at the same moment on every run.
 */
#include <boost/url/parse.hpp>

#include "Goldens.hpp"
#include "PanelFixture.hpp"
#include "PanelStates.hpp"
#include "PromptFixture.hpp"
#include "ReadableText.hpp"
#include "ShownProposal.hpp"

namespace velto::testing {
namespace {

/// One grab per state of the panel and the prompt, over the window's opaque colour, in the pinned
/// font, checked against the goldens.
class ScreenshotTest : public PanelFixture {
protected:
    // Called ahead of PanelFixture::SetUp, so that whatever that setup builds already finds the
    // services set to show every row.
    void SetUp() override {
        showEveryServiceRow(*services);
        PanelFixture::SetUp();
    }

    // The text check runs on the laid-out window, so a text that shrank itself to fit is measured
    // at the size it is drawn. A text under the floor fails the test, but the grab is still taken
    // and compared.
    QImage grabPanel() {
        settle();
        layOut(panel->window());
        expectReadableText(panel->window()->contentItem(), "the panel");
        return panel->window()->grabWindow();
    }

    // Fills each kind of panel row: two organizations, the first connected and the second retrying
    // and named with markup and an ampersand; three agents (signed in, signed out, not installed);
    // and the command-line tool installed.
    void fillMenu() {
        auto acme = enrollment("dev-1", "Acme Robotics");
        model->organizations().addAndConnect(acme, std::make_shared<FixedSigningKey>());
        model->organizations().addAndConnect(enrollment("dev-2", "<b>Bold</b> & Co"),
                                             std::make_shared<FixedSigningKey>());
        loop.drain();
        model->organizations().setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
        model->organizations().setConnectionState(
            ConnectionState::retrying(2500, "Velto could not be reached."), "dev-2");
        services->detected = {
            HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "2.1.4 (Claude Code)",
                                     LoginState::signedIn),
            HarnessStatus::installed(HarnessKind::codex, "/bin/codex", std::nullopt, LoginState::signedOut),
            HarnessStatus::notInstalled(HarnessKind::muse)};
        // The agent rows come from this refresh, which runs after the detected list above is set.
        loop.run(model->harnesses().refresh());
        loop.run(model->commandLine().installTool());
    }
};

// Nothing added: the panel is grabbed with no organization.
TEST_F(ScreenshotTest, NotEnrolled) {
    makeStatusItem();
    openPanel();
    expectMatchesGolden(grabPanel(), "panel-not-enrolled");
}

TEST_F(ScreenshotTest, OrganizationsHarnessesAndCommands) {
    fillMenu();
    makeStatusItem();
    openPanel();
    expectMatchesGolden(grabPanel(), "panel-organizations");
}

TEST_F(ScreenshotTest, RemovalConfirmation) {
    fillMenu();
    makeStatusItem();
    openPanel();
    // The row is put into its removal confirmation before the grab.
    menu->organizationList().askToRemove("dev-1");
    expectMatchesGolden(grabPanel(), "panel-removal");
}

TEST_F(ScreenshotTest, RemovalOfAnOrganizationWithAFortyCharacterName) {
    fillMenu();
    // This name is exactly 40 characters long, as the test's name says.
    model->organizations().addAndConnect(enrollment("dev-3", "Northwind Continental Robotics Holding X"),
                                         std::make_shared<FixedSigningKey>());
    loop.drain();
    makeStatusItem();
    openPanel();
    menu->organizationList().askToRemove("dev-3");
    expectMatchesGolden(grabPanel(), "panel-removal-long");
}

TEST_F(ScreenshotTest, SharpScreen) {
    fillMenu();
    makeStatusItem();
    host->place = QRect(1800, 0, 24, 24);
    openPanel();
    // The test expects the status item's place at x 1800 to open the panel at a device pixel ratio
    // of 2.
    EXPECT_EQ(panel->window()->devicePixelRatio(), 2.0);
    const auto image = grabPanel();
    // The grab is in device pixels: 720 at ratio 2 is a panel 360 logical pixels wide.
    EXPECT_EQ(image.width(), 720);
    expectMatchesGolden(image, "panel-organizations-dpr2");
}

TEST_F(ScreenshotTest, ACappedPanelOnAShortScreen) {
    fillMenu();
    // Indexes 3 to 8 add six organizations to fillMenu's two, eight in all.
    for (int index = 3; index <= 8; ++index)
        model->organizations().addAndConnect(
            enrollment("dev-" + std::to_string(index), "Organization " + std::to_string(index)),
            std::make_shared<FixedSigningKey>());
    loop.drain();
    // A single screen only 400 pixels high, given for both rectangles, so the eight rows cannot
    // all fit in the panel's height.
    screens = std::vector<PanelPlacement::Screen>{{QRect(0, 0, 1280, 400), QRect(0, 0, 1280, 400), true}};
    makeStatusItem();
    openPanel();
    expectMatchesGolden(grabPanel(), "panel-capped");
}

TEST_F(ScreenshotTest, TheActionsMenuAndAnOrganizationsTooltip) {
    fillMenu();
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    layOut(window);
    // The tooltip is taken before the pointer moves, and the test stops here if the row has none.
    auto* tip = immediateTooltip("organization-dev-1");
    ASSERT_TRUE(tip);
    auto* row = item("organization-dev-1");
    // The point is in the row's own coordinates, mapped into the scene and then to whole window
    // pixels.
    QTest::mouseMove(window, row->mapToScene(QPointF(120, 12)).toPoint());
    settle();
    ASSERT_TRUE(tip->property("visible").toBool());
    expectMatchesGolden(grabPanel(), "panel-tooltip");

    // The pointer leaves the row for the window's corner before the actions button is clicked for
    // the second grab.
    QTest::mouseMove(window, QPoint(2, 2));
    settle();
    click(item("actions-dev-1"));
    ASSERT_TRUE(entry("openInVelto"));
    expectMatchesGolden(grabPanel(), "panel-actions-menu");
}

class PromptScreenshotTest : public PromptFixture {
protected:
    // Does the same as grabPanel for the prompt's window: settle, lay out, check the text sizes,
    // then grab.
    QImage grab() {
        settle();
        layOut(window->window());
        expectReadableText(window->window()->contentItem(), "the prompt");
        return window->window()->grabWindow();
    }
    /// As it stands now, the device side not run: the codes are still being spent.
    QImage grabNow() {
        // The first grab lays out; the window then takes the content's new size.
        window->window()->grabWindow();
        // Five passes let the resize that the first grab caused take effect. The loop is not
        // drained, so the pending enrollment request does not finish.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        return window->window()->grabWindow();
    }
};

TEST_F(PromptScreenshotTest, EveryStage) {
    // A link with three codes, so that the prompt shows several.
    model->enrollment().propose(
        boost::urls::parse_uri(
            "velto://enroll?server=http://localhost:3000&code=7KQ2-MX9D&code=AAAA-BBBB&code=CCCC-DDDD")
            .value());
    // Once Enroll is no longer held: after the window took the focus, which holds it again. (The
    // animations' time is left as it was, so that the sweep below is drawn where it always was.)
    loop.drain();
    ASSERT_TRUE(window->window()->isActive());
    // Firing the hold releases the delay the prompt starts with as a link arrives, so this grab
    // shows it no longer held.
    hold->fire();
    expectMatchesGolden(grab(), "prompt-confirming");

    Json body{{"deviceId", "dev-9"},
              {"organization", {{"id", "org-9"}, {"name", "Zeta"}}},
              {"user", {{"login", "ana"}}}};
    // The first enroll POST is answered with 201 and the body above, a second one with 400 and
    // code_used.
    services->transport->route("POST", "/api/devices/enroll",
                               {RoutedTransport::reply(201, body.dump()),
                                RoutedTransport::reply(400, Json{{"code", "code_used"}}.dump())});
    model->spawn("confirm the enrollment",
                 model->enrollment().confirm(shownProposal(model->enrollment().prompt())));
    // Five passes are enough for the confirm to send its request and the stage to switch to
    // enrolling, without the reply being taken in.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(prompt->stage(), "enrolling");
    // The sweep at a driven time, a third of the way across.
    animations.advanceBy(700);
    expectMatchesGolden(grabNow(), "prompt-enrolling");
    // The stage still reads enrolling after the grab, so grabNow did not let the request finish.
    EXPECT_EQ(prompt->stage(), "enrolling");
    // Draining lets the routed reply arrive, and the prompt moves on to the joined stage.
    loop.drain();
    expectMatchesGolden(grab(), "prompt-joined");

    window->close();
    // A link whose server uses ftp, proposed after the window closed; its grab is expected to show
    // the failed stage.
    model->enrollment().propose(
        boost::urls::parse_uri("velto://enroll?server=ftp://velto.example&code=7KQ2-MX9D").value());
    expectMatchesGolden(grab(), "prompt-failed");
}

// Enroll held as a link appears: drawn as a button that takes nothing.
TEST_F(PromptScreenshotTest, EnrollHeldAsALinkAppears) {
    model->enrollment().propose(
        boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=7KQ2-MX9D").value());
    // The hold is still running at the moment of the grab, so the button is drawn held.
    ASSERT_TRUE(hold->isRunning);
    expectMatchesGolden(grab(), "prompt-confirming-held");
}

} // namespace
} // namespace velto::testing
