// What a low-vision user gets from the panel and the prompt: every text reads over what is drawn under
// it with a margin over 4.5:1 (7:1 where the desktop asks for more contrast) on light, dark and
// high-contrast desktops and in each state and hover; the texts follow a larger application font and
// the windows stay whole on the screen's work area, their content scrolling; and a palette chosen
// while they are open is followed at once.
#include "VeltoDesktop/Views/ColorContrast.hpp"

#include <boost/url/parse.hpp>

#include <QQuickItem>
#include <map>

#include "ApplicationLook.hpp"
#include "PanelFixture.hpp"
#include "PanelStates.hpp"
#include "PromptFixture.hpp"
#include "ReadableText.hpp"
#include "SetupWindowFixture.hpp"
#include "TextContrast.hpp"

namespace velto::testing {
namespace {

/// A desktop's palette and wish, and the least contrast its texts must reach.
struct Look {
    // Passed to SCOPED_TRACE, so a failing check names the look it ran under.
    const char* name;
    QPalette palette;
    ViewPalette::Wish wish;
    // The contrast ratio expectContrast must find for every text: withMargin in ordinary looks,
    // ViewPalette::highContrastText in the two that ask for more contrast.
    double minimum;
};

/// Small text reads at 4.5:1 with a margin; at 7:1 where the desktop asks for more contrast.
constexpr double withMargin = 4.8;

// Five looks, rebuilt on each call from the application's current palette. Three keep that light
// palette and differ only in the wish passed with it. One swaps in darkDesktopPalette() with an
// empty wish. The last two raise the minimum to ViewPalette::highContrastText.
std::vector<Look> looks() {
    const auto light = QGuiApplication::palette();
    return {
        {"light", light, {}, withMargin},
        {"a dark scheme", light, {true, false}, withMargin},
        {"a dark desktop", darkDesktopPalette(), {}, withMargin},
        {"more contrast", light, {std::nullopt, true}, ViewPalette::highContrastText},
        {"more contrast, dark", light, {true, true}, ViewPalette::highContrastText},
    };
}

/// The laid-out size of every text under `root`, by item.
std::map<QQuickItem*, double> textSizesUnder(QQuickItem* root) {
    // Keyed by item, so a later walk can be compared with an earlier one item by item, or as a
    // whole with operator==.
    std::map<QQuickItem*, double> sizes;
    // A depth-first walk with an explicit stack. The order does not matter, because the result is
    // a map.
    std::vector<QQuickItem*> pending{root};
    while (!pending.empty()) {
        auto* next = pending.back();
        pending.pop_back();
        // An invisible item is skipped together with its whole subtree, since its children are
        // never pushed.
        if (!next->isVisible())
            continue;
        // Texts of one character or none are left out, so initials and monograms drawn as text do
        // not count. The size kept is the laid-out one, which can differ from the font's.
        if (detail::drawsText(*next) && next->property("text").toString().size() > 1)
            sizes[next] = laidOutTextSize(*next);
        const auto children = next->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return sizes;
}

class PanelLowVisionTest : public PanelFixture {
protected:
    // Done before the base SetUp, so the services already show every row when the fixture's own
    // setup runs.
    void SetUp() override {
        showEveryServiceRow(*services);
        PanelFixture::SetUp();
    }
    void TearDown() override {
        // Puts back the application palette with an empty wish, so a look set by a test does not
        // outlast it.
        views->palette().set(QGuiApplication::palette(), {});
        PanelFixture::TearDown();
    }

    /// Two organizations (one retrying), the harnesses (one signed out, one not installed) and a refused
    /// install of the command, in an open panel.
    void openFull() {
        model->organizations().addAndConnect(enrollment("dev-1", "Acme Robotics"),
                                             std::make_shared<FixedSigningKey>());
        model->organizations().addAndConnect(enrollment("dev-2", "Globex"),
                                             std::make_shared<FixedSigningKey>());
        // The loop is drained after both additions, and only then are the states set: dev-1
        // connected, dev-2 retrying with a message.
        loop.drain();
        model->organizations().setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
        model->organizations().setConnectionState(
            ConnectionState::retrying(2500, "Velto could not be reached."), "dev-2");
        // Set before the refresh runs, so the refresh finds these three statuses.
        services->detected = {
            HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "2.1.4", LoginState::signedIn),
            HarnessStatus::installed(HarnessKind::codex, "/bin/codex", std::nullopt, LoginState::signedOut),
            HarnessStatus::notInstalled(HarnessKind::muse)};
        loop.run(model->harnesses().refresh());
        loop.run(model->commandLine().installTool());
        makeStatusItem();
        openPanel();
        layOut(panel->window());
    }
    void hover(QQuickItem* over) {
        ASSERT_TRUE(over);
        // The pointer goes to the item's centre, mapped to scene coordinates. settle() then lets
        // the hover state apply before the next contrast check.
        QTest::mouseMove(panel->window(),
                         over->mapToScene(QPointF(over->width() / 2, over->height() / 2)).toPoint());
        settle();
    }
};

TEST_F(PanelLowVisionTest, EveryTextReadsOverWhatIsUnderItInEachLookAndState) {
    openFull();
    for (const auto& look : looks()) {
        SCOPED_TRACE(look.name);
        // The look is applied and the window laid out again before its texts are checked.
        views->palette().set(look.palette, look.wish);
        layOut(panel->window());
        expectContrast(panel->window(), look.minimum, "the panel");
        // Each row is checked while hovered, since a hover can change what lies under a text.
        for (const char* row : {"command-Quit Velto", "command-Pause Reviews", "menuHeader"}) {
            hover(item(row));
            expectContrast(panel->window(), look.minimum, std::string("under the pointer: ") + row);
        }
        // The dev-2 row is hovered before its actions button is clicked. The menu is then checked
        // with one of its entries hovered.
        hover(item("organization-dev-2"));
        click(item("actions-dev-2"));
        ASSERT_TRUE(entry("openInVelto"));
        hover(entry("removeFromThisMac"));
        expectContrast(panel->window(), look.minimum, "the actions menu");
        // Escape closes the menu before the removal question is raised for dev-1.
        QTest::keyClick(panel->window(), Qt::Key_Escape);
        settle();
        menu->organizationList().askToRemove("dev-1");
        layOut(panel->window());
        expectContrast(panel->window(), look.minimum, "the removal");
        // The removal is cancelled and the pointer parked at (2, 2), so no question or hover
        // carries into the next look.
        menu->organizationList().cancel();
        QTest::mouseMove(panel->window(), QPoint(2, 2));
        settle();
    }
}

TEST_F(PanelLowVisionTest, APaletteChosenWhileThePanelIsOpenIsFollowedAtOnce) {
    openFull();
    auto* window = panel->window();
    const auto light = window->color();
    // As a desktop's theme changes: through the application's palette.
    ApplicationPalette dark(darkDesktopPalette());
    // Once the application palette changes, the window colour must equal the views' window colour
    // and differ from the light colour read before.
    settle();
    EXPECT_EQ(window->color(), views->palette().window());
    EXPECT_EQ(window->color(), QColor(0x2a, 0x2e, 0x32));
    EXPECT_NE(window->color(), light);
    // The texts are drawn in the new ink, and the grab shows the new window.
    bool sawInk = false;
    // At least one drawn text must use the palette's current ink.
    for (const auto& text : drawnTexts(*window))
        sawInk = sawInk || text.ink == views->palette().ink();
    EXPECT_TRUE(sawInk);
    const auto image = window->grabWindow();
    // A pixel two in from the bottom-left corner of a fresh grab must match the window colour.
    // This shows that the drawn frame follows the palette, not only the property.
    EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgb(), views->palette().window().rgb());
    expectContrast(window, withMargin, "the panel turned dark");
}

TEST_F(PanelLowVisionTest, TheTextsFollowALargerFontAndThePanelStaysOnASmallScreen) {
    // A single 700 by 500 screen whose work area starts 24 pixels down. The icon is placed near
    // its right end, at x 600.
    screens = std::vector<PanelPlacement::Screen>{{QRect(0, 0, 700, 500), QRect(0, 24, 700, 476), true}};
    openFull();
    host->place = QRect(600, 0, 24, 24);
    auto* window = panel->window();
    // Taken before the font changes, to compare against both the larger font and the restored one.
    const auto before = textSizesUnder(window->contentItem());
    ASSERT_FALSE(before.empty());
    const auto nameRow = item("organization-dev-1")->height();
    {
        // At 19.5, every text is expected at twice its earlier laid-out size, within just over a
        // pixel. Leaving the block ends the scoped font, which must bring the sizes back.
        ApplicationFont larger(19.5);
        // Laid out twice, here and again after the block, so both measurements follow the same
        // number of passes.
        layOut(window);
        layOut(window);
        const auto after = textSizesUnder(window->contentItem());
        for (const auto& [text, size] : before) {
            ASSERT_TRUE(after.count(text)) << text->property("text").toString().toStdString();
            EXPECT_NEAR(after.at(text), 2 * size, 1.01) << text->property("text").toString().toStdString();
        }
        EXPECT_GT(item("organization-dev-1")->height(), nameRow) << "the rows grow with their texts";
        const QRect area(0, 24, 700, 476);
        EXPECT_TRUE(area.contains(window->geometry())) << "whole on the work area";
        // The window fills the 700-pixel width less one edge gap on each side.
        EXPECT_EQ(window->width(), 700 - 2 * PanelPlacement::edgeGap) << "as wide as the area holds";
        auto* card = item("statusMenu");
        ASSERT_TRUE(card);
        EXPECT_GT(card->implicitHeight(), window->height()) << "taller than the area: it scrolls";
        // The scroller must be the card's grandparent, a Flickable that takes input.
        auto* scroller = card->parentItem() ? card->parentItem()->parentItem() : nullptr;
        ASSERT_TRUE(scroller && scroller->inherits("QQuickFlickable"));
        EXPECT_TRUE(scroller->property("interactive").toBool());
        // Scrolled to its end, the last command shows whole.
        scroller->setProperty("contentY",
                              scroller->property("contentHeight").toDouble() - scroller->height());
        // With contentY at contentHeight minus the view's height, the scroller sits at its end,
        // and the Quit row must then lie wholly inside the window.
        settle();
        auto* quit = item("command-Quit Velto");
        ASSERT_TRUE(quit);
        const auto shown = quit->mapRectToScene(QRectF(0, 0, quit->width(), quit->height()));
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), window->height());
        expectContrast(window, withMargin, "at a larger font");
    }
    // With the font back, the sizes must match the first map exactly and the width must return to
    // 360.
    layOut(window);
    layOut(window);
    EXPECT_EQ(textSizesUnder(window->contentItem()), before) << "the font back, the sizes back";
    EXPECT_EQ(window->width(), 360);
}

class PromptLowVisionTest : public PromptFixture {
protected:
    void TearDown() override {
        views->palette().set(QGuiApplication::palette(), {});
        PromptFixture::TearDown();
    }
    void propose(const char* query) {
        // Builds an enroll link from the query and proposes it. value() throws if the URI does not
        // parse, which fails the test.
        model->enrollment().propose(boost::urls::parse_uri(std::string("velto://enroll?") + query).value());
        settle();
        layOut(window->window());
    }
};

TEST_F(PromptLowVisionTest, EveryTextReadsOverWhatIsUnderItInEachLookAndStage) {
    propose("server=http://localhost:3000&code=7KQ2-MX9D&code=AAAA-BBBB");
    hold->fire();
    for (const auto& look : looks()) {
        SCOPED_TRACE(look.name);
        views->palette().set(look.palette, look.wish);
        layOut(window->window());
        // The prompt window's colour must follow the views' palette in each look.
        EXPECT_EQ(window->window()->color(), views->palette().window());
        expectContrast(window->window(), look.minimum, "confirming");
    }
    // The prompt is closed, then a link with an ftp server is proposed; each look is checked in
    // that failed stage.
    window->close();
    propose("server=ftp://velto.example&code=7KQ2-MX9D");
    for (const auto& look : looks()) {
        SCOPED_TRACE(look.name);
        views->palette().set(look.palette, look.wish);
        layOut(window->window());
        expectContrast(window->window(), look.minimum, "failed");
    }
}

TEST_F(PromptLowVisionTest, ALargerFontScrollsThePromptInsideTheWorkAreaAndTheKeysBringTheirButtonIntoView) {
    // 29.25 is three times the usual size, by the expected width: 420 × 3 = 1260.
    ApplicationFont larger(29.25);
    std::string query = "server=https://velto.example";
    // Ten codes that differ in one digit make the prompt taller than the work area.
    for (int index = 0; index < 10; ++index)
        query += "&code=7KQ2-MX" + std::to_string(index) + "D";
    propose(query.c_str());
    hold->fire();
    auto* shown = window->window();
    settle();
    layOut(shown);
    // The window with its frame must fit the screen's available geometry and, being too tall, take
    // its full height.
    const auto area = shown->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(shown->frameGeometry()));
    EXPECT_EQ(shown->width(), 1260) << "420 at three times the font";
    auto* scroller = find(shown->contentItem(), "promptScroller");
    ASSERT_TRUE(scroller);
    EXPECT_TRUE(scroller->property("interactive").toBool()) << "taller than the work area";
    EXPECT_EQ(shown->frameGeometry().height(), area.height()) << "as tall as the area, with its frame";
    // The keys on Enroll, at the end: it comes into view.
    auto* enroll = find(shown->contentItem(), "promptEnroll");
    ASSERT_TRUE(enroll);
    // Tab focus on Enroll, the last control, must scroll it into the window.
    enroll->forceActiveFocus(Qt::TabFocusReason);
    settle();
    const auto at = enroll->mapRectToScene(QRectF(0, 0, enroll->width(), enroll->height()));
    EXPECT_GE(at.top(), 0);
    EXPECT_LE(at.bottom(), shown->height());
    expectReadableText(shown->contentItem(), "the prompt at a larger font");
}

class SetupLowVisionTest : public SetupWindowFixture {
protected:
    void SetUp() override {
        // Only the model is prepared here; the window is brought up by shown() in the test.
        model.harnessList = harnessOfEveryLook();
        model.form->setServerAddress("https://velto.example/");
    }
    void TearDown() override {
        views->palette().set(QGuiApplication::palette(), {});
        SetupWindowFixture::TearDown();
    }
    /// The window's texts in every look.
    void expectEveryLook(const std::string& state) {
        // Each look is applied and settled, the window colour compared with the palette's, and
        // every text checked against the look's minimum. The state and look name label each
        // failure.
        for (const auto& look : looks()) {
            views->palette().set(look.palette, look.wish);
            settle();
            EXPECT_EQ(window->window()->color(), views->palette().window()) << look.name;
            expectContrast(window->window(), look.minimum, state + " (" + look.name + ")");
        }
        // The application palette is put back, so the next step starts from the default look.
        views->palette().set(QGuiApplication::palette(), {});
    }
};

// Errors in red, notices in orange, examples, disabled switches and not-installed agents in the softer
// inks, each over the surfaces and fields they sit on.
TEST_F(SetupLowVisionTest, EveryTextReadsOverWhatIsUnderItInEachLookAndStep) {
    shown();
    // An address is set, the page opened, code entry shown and a short code submitted, giving the
    // refused state.
    window->flow()->pair()->setAddress("http://velto.example");
    window->flow()->pair()->openPairingPage();
    window->flow()->pair()->setShowsCodeEntry(true);
    window->flow()->pair()->setCodeText(QStringLiteral("7KQ2"));
    window->flow()->pair()->submitCode();
    expectEveryLook("an address and a code refused");
    // Clearing the code lets its example text show.
    window->flow()->pair()->setCodeText(QString());
    expectEveryLook("the code's example");
    model.setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(EnrollmentLink::fromCodes(
        VeltoServer::fromAddress("http://localhost:3000"), {EnrollmentCode::fromTyped("7KQ2-MX9D")}))));
    expectEveryLook("a link on this computer to confirm, held");
    // The prompt is cleared and one enrollment given; the advances below then walk through the
    // later steps.
    model.setPrompt(std::nullopt);
    model.setEnrollments({sampleEnrollment("d1", "Acme", "ana", "Ana Lima")});
    settle();
    window->flow()->advance();
    settle();
    expectEveryLook("the work to lend, one kind not to be chosen yet");
    window->flow()->advance();
    settle();
    expectEveryLook("the agents, one not installed");
    window->flow()->advance();
    settle();
    model.setCommandLineToolRefusal("Another program is there now. Remove it, then install again.");
    expectEveryLook("the command refused");
    window->flow()->advance();
    settle();
    // The login item is set to answer needsApproval before the switch is turned on.
    model.loginStateAfterChange = LoginItemState::needsApproval;
    window->flow()->chooseOpenAtLogin(true);
    expectEveryLook("opening at login waiting for approval");
}

} // namespace
} // namespace velto::testing
