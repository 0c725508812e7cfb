/*
 * Tests of the tray menu panel, run through PanelFixture: each test makes the status item, opens
 * the panel by a tray click or a bring-forward, lets the event loop settle, and then checks QML
 * items found by their objectName. The fixture's fake tray host, tray detection, URL opener and
 * clock `now` stand in for the desktop, so the tests can move the pointer, take trays away, refuse
 * pages and advance time by hand. Keyboard tests use PanelKeysTest, whose helpers press keys and
 * report which object holds the active focus. The add-on tests prepare agent resources with
 * offerAddOns before the fixture's own SetUp runs, and a refused install is set up by swapping in
 * a link service whose every way of linking throws.
 */
#include "VeltoDesktop/Views/OrganizationRows.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineToolError.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlIncubationController>
#include <QQuickView>
#include <QSignalSpy>
#include <QWindow>
#include <filesystem>

#include "Goldens.hpp"
#include "PanelFixture.hpp"
#include "ScreenReader.hpp"
#include "ShownFocus.hpp"

namespace velto::testing {
namespace {

// Builds the JSON body a scopes request answers with: four scopes, each allowed, where only
// "sre-reach" can be held and only when reachHeld is true. The order matters: the Allow test below
// picks the actions menu's "scope-3" and expects the PUT for "sre-reach", the fourth name here.
std::string scopesBody(const std::string& deviceId, bool reachHeld) {
    Json scopes = Json::array();
    for (auto name : {"reviews", "sre-questions", "sre-investigations", "sre-reach"})
        scopes.push_back({{"scope", name},
                          {"isHeld", std::string(name) == "sre-reach" && reachHeld},
                          {"isAllowed", true}});
    return Json{{"deviceId", deviceId}, {"scopes", scopes}}.dump();
}

/// A copy whose own agent resources can be used, so installed tools offer the add-on.
void offerAddOns(TestServices& services) {
    // The bundle sits under services.folder, so each test gets its own copy and nothing outside
    // that folder is touched.
    const auto bundle = services.folder.path() / "Velto.app";
    // create_directories makes every missing level, so the agents folder exists on disk and not
    // only as a path stored in the environment.
    std::filesystem::create_directories(bundle / "Contents" / "Resources" / "agents");
    services.deviceEnvironment.bundle = bundle;
    services.deviceEnvironment.agentResources = bundle / "Contents" / "Resources" / "agents";
}

using PanelTest = PanelFixture;

// Without a compositor the card has no shadow margin, so the window width is the card's own 360
// and its centre can be checked directly against the icon.
TEST_F(PanelTest, ATrayClickOpensThePanelAtTheIconAndASecondClosesIt) {
    makeStatusItem();
    ASSERT_TRUE(statusItem->hasTray());
    // With no organization adopted, the tray label reports that the device is not enrolled.
    EXPECT_EQ(host->label, "Velto, not enrolled");
    openPanel();
    const auto& placed = panel->placement();
    ASSERT_TRUE(placed);
    // opensAbove false means the card hangs below the icon rather than above it.
    EXPECT_FALSE(placed->opensAbove);
    EXPECT_EQ(placed->frame.width(), 360) << "no compositor: an opaque card without the shadow's margin";
    // Half of the 360-pixel width is 180, so this checks that the card's horizontal centre sits at
    // x 1012, the same centre the XEmbed tray case below gives for a 24-pixel icon at x 1000.
    EXPECT_EQ(placed->frame.left() + 180, 1012);
    EXPECT_EQ(item("panelContent")->opacity(), 1.0);
    // A click on the icon of a shown panel closes it at once, so no settle is needed; reopening
    // needs settle() because the content is shown over the loop's turns.
    host->click();
    EXPECT_FALSE(panel->isVisible());
    host->click();
    settle();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PanelTest, FocusElsewhereClosesAndTheClosingClickDoesNotReopen) {
    makeStatusItem();
    openPanel();
    // Taking the focus away is what closes the panel here, not a click on the icon.
    focusAnotherApplication();
    // Wait until no window of this process has the focus before checking that the panel followed
    // it.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
    EXPECT_FALSE(panel->isVisible());
    // 200 ms after the focus loss, the click on the icon is taken as the same gesture that moved
    // the focus, so it must not reopen the panel.
    now += std::chrono::milliseconds(200);
    host->click();
    settle();
    EXPECT_FALSE(panel->isVisible()) << "the click that took the focus was the closing click";
    // At 600 ms in all the click is a fresh one and opens the panel, so the closing-click window
    // lies between 200 and 600 ms on the fake clock.
    now += std::chrono::milliseconds(400);
    host->click();
    settle();
    EXPECT_TRUE(panel->isVisible());
}

/// A window of ours with a button, as the setup and enrollment windows are.
std::unique_ptr<QQuickView> ownWindow(QQmlEngine& engine) {
    // The view is owned by the returned unique_ptr and has no parent window, so it lives only as
    // long as the test keeps it.
    auto window = std::make_unique<QQuickView>(&engine, nullptr);
    // SizeViewToRootObject gives the view the rectangle's 200 by 120, so a click at (100, 60) is
    // its centre and lands on the MouseArea.
    window->setResizeMode(QQuickView::SizeViewToRootObject);
    // Inline QML from a data URL: a rectangle whose MouseArea counts clicks in the `clicks`
    // property, read back after the click to prove our window got it.
    window->setSource(QUrl("data:text/plain,import QtQuick; Rectangle { width: 200; height: 120; "
                           "property int clicks: 0; MouseArea { anchors.fill: parent; "
                           "onClicked: parent.clicks++ } }"));
    return window;
}

TEST_F(PanelTest, ClicksInAnyWindowOfOursKeepThePanelOpen) {
    makeStatusItem();
    // Two orders of the same situation: the window shows after the panel is open (as at launch) or
    // is already showing when the panel opens.
    for (bool fromLaunch : {true, false}) {
        SCOPED_TRACE(fromLaunch ? "the setup window takes focus after the tray click"
                                : "a click in a window of ours while the panel is open");
        auto window = ownWindow(views->engine());
        ASSERT_TRUE(window->rootObject());
        if (!fromLaunch)
            window->show();
        openPanel();
        // The panel must hold the focus first, so that the later activation of our window is a
        // real move of the focus away from it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == panel->window(); }));
        // At launch the setup window is still coming up when the tray is clicked; later the window
        // manager gives the clicked window the focus.
        if (fromLaunch)
            window->show();
        // Activation is asked for and then awaited, since the window manager grants it
        // asynchronously.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.get(); }));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(100, 60));
        settle();
        // One click counted proves the press reached our window and was not swallowed by the
        // panel.
        EXPECT_EQ(window->rootObject()->property("clicks").toInt(), 1);
        EXPECT_TRUE(panel->isVisible());
        // Closing by a focus loss leaves each pass starting from a closed panel.
        focusAnotherApplication();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }));
        // Moves the fake clock past the closing-click window, so the next pass's tray click opens
        // the panel instead of being taken as the click that closed it.
        now += std::chrono::seconds(1);
    }
}

TEST_F(PanelTest, AClickOnTheIconBringsACoveredPanelForwardAndClosesOnlyOneInView) {
    makeStatusItem();
    auto window = ownWindow(views->engine());
    ASSERT_TRUE(window->rootObject());
    window->show();
    openPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == panel->window(); }));
    // The covering case runs first; its last step reopens the panel, so the beside case starts
    // with the panel open and in focus.
    for (bool covers : {true, false}) {
        SCOPED_TRACE(covers ? "the window of ours lies over the panel" : "it lies beside the panel");
        const auto placed = panel->window()->geometry();
        // Covering puts our 200 by 120 window 20 pixels in from the panel's top-left corner;
        // beside puts it 40 pixels right of the panel's right edge at the same top.
        window->setGeometry(covers ? QRect(placed.topLeft() + QPoint(20, 20), window->size())
                                   : QRect(placed.right() + 40, placed.top(), 200, 120));
        // Our window takes the focus in both cases, so only whether the panel is in view differs
        // between them.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.get(); }));
        host->click();
        settle();
        if (!covers) {
            EXPECT_FALSE(panel->isVisible()) << "a panel in view closes";
            // The panel is closed now, so the beside case ends the loop.
            break;
        }
        EXPECT_TRUE(panel->isVisible()) << "the click does not close a panel the user cannot see";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == panel->window(); }))
            << "it comes forward with the focus";
        // With the panel forward, a click on the icon behaves as for any panel in view and closes
        // it; the click after that reopens it for the next pass.
        host->click();
        EXPECT_FALSE(panel->isVisible()) << "once in view, the next click closes it";
        host->click();
        settle();
        ASSERT_TRUE(panel->isVisible());
    }
}

TEST_F(PanelTest, WithATrayEveryOpeningGoesToTheIconsLastPlaceNeverToThePointer) {
    // One way a tray host may tell where the icon is; iconX is the centre the card is expected at.
    struct Tray {
        const char* name;
        std::optional<QRect> geometry;
        std::optional<QPoint> clickedAt;
        int iconX;
    };
    // XEmbed gives the icon's rectangle, so 1000 plus half of 24 is 1012; a StatusNotifier host
    // gives its click point, so 900; a silent host leaves the pointer at the click, x 700 as set
    // before openPanel.
    const Tray trays[] = {
        {"an XEmbed tray gives the icon's geometry", QRect(1000, 0, 24, 24), std::nullopt, 1012},
        {"a StatusNotifier host says where its click was", std::nullopt, QPoint(900, 12), 900},
        {"a host that says nothing: the pointer on the icon at its click", std::nullopt, std::nullopt, 700},
    };
    // Refused URLs make "Add Organizations…" reopen the panel, which is the reopening checked
    // below.
    urls->refuses = true;
    adopt("dev-1", "Acme");
    // The card's horizontal centre: for a frame from x 832 to 1192, 832 plus 180 gives 1012.
    const auto middle = [this] {
        return panel->placement()->frame.left() + panel->placement()->frame.width() / 2;
    };
    for (const auto& tray : trays) {
        SCOPED_TRACE(tray.name);
        // The pointer is on the icon when the status item is made, as it would be at a tray click.
        pointer = QPoint(700, 10);
        makeStatusItem();
        // The host's answers are set after the item is made, so they only affect placements made
        // from now on.
        host->place = tray.geometry;
        host->clickedAt = tray.clickedAt;
        // Started from the menu's entry before any click: not at the pointer.
        pointer = QPoint(200, 500);
        statusItem->bringForward();
        settle();
        ASSERT_TRUE(panel->isVisible());
        if (!tray.geometry) {
            // With no geometry and no click yet, the card is expected right of x 400 even though
            // the pointer is at x 200.
            EXPECT_GT(middle(), 400) << "before the tray said anything, where trays mostly are";
        }
        // Closing here leaves the next opening to come from a real tray click.
        statusItem->close();

        // For the silent host this pointer position is where the icon is taken to be at the click.
        pointer = QPoint(700, 10);
        openPanel();
        EXPECT_EQ(middle(), tray.iconX);
        EXPECT_FALSE(panel->placement()->opensAbove);
        // The pointer goes to the bottom edge; "Add Organizations…" reopens the panel, as a start from the
        // menu's entry does.
        pointer = QPoint(200, 790);
        click(item("command-Add Organizations\u2026"));
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(middle(), tray.iconX) << "reopened for the page no browser took";
        EXPECT_FALSE(panel->placement()->opensAbove);
        statusItem->close();
        // After a close, a bring-forward keeps the place the last click gave, not the pointer's
        // new place near the bottom edge.
        statusItem->bringForward();
        settle();
        EXPECT_EQ(middle(), tray.iconX) << "a start from the menu's entry";
        statusItem->close();
        // Reset at the end of each pass, so every kind of tray starts with a new status item and
        // no remembered place.
        statusItem.reset();
    }
}

TEST_F(PanelTest, TheCardIsOpaqueOverWhatShowsThroughTheWindow) {
    // With a compositor the window gets a transparent margin for the shadow, which the assertion
    // below relies on.
    compositing = true;
    makeStatusItem();
    openPanel();
    // Layout is forced before reading geometry, so the sizes checked are the laid-out ones.
    layOut(panel->window());
    auto* card = item("statusMenu");
    ASSERT_TRUE(card);
    ASSERT_GT(panel->window()->width(), card->width()) << "a transparent window with the shadow's margin";
    // The grab has no alpha: what shows through the window is black, and the card must hide it.
    const auto image = panel->window()->grabWindow();
    // The grab is in device pixels, so scene points are scaled by the ratio: at a ratio of 2, the
    // scene point (4, 100) is pixel (8, 200).
    const auto ratio = image.devicePixelRatio();
    // A point 4 pixels in from the card's left edge at half its height: inside the card, clear of
    // the corners and of the shadow margin.
    const auto inCard = card->mapToScene(QPointF(4, card->height() / 2));
    const auto shown = image.pixelColor((inCard * ratio).toPoint());
    const auto window = views->palette().window();
    // A tolerance of 1 per channel allows for rounding in the grab; black showing through would
    // miss the window colour by far more.
    EXPECT_NEAR(shown.red(), window.red(), 1);
    EXPECT_NEAR(shown.green(), window.green(), 1);
    EXPECT_NEAR(shown.blue(), window.blue(), 1);
}

TEST_F(PanelTest, EscapeCancelsAConfirmationFirstAndASecondEscapeRunsEveryClosingStep) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    // Escape must cancel the confirmation whether the keys are on the panel or on the
    // confirmation's Cancel button.
    for (bool fromCancel : {false, true}) {
        SCOPED_TRACE(fromCancel ? "the keys at the confirmation's Cancel" : "the keys at the panel");
        click(item("actions-dev-1"));
        // Choosing the removal in the row's actions menu brings up the confirmation instead of
        // removing at once.
        click(entry("removeFromThisMac"));
        ASSERT_TRUE(item("confirmation"));
        if (fromCancel) {
            // TabFocusReason gives Cancel the keys as the keyboard would, the situation a user
            // reaches by tabbing.
            item("confirmationCancel")->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(item("confirmationCancel")->hasActiveFocus());
        }
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(panel->isVisible()) << "Escape is the confirmation's Cancel";
        EXPECT_TRUE(menu->organizationList().confirmation().isEmpty());
        EXPECT_TRUE(item("organizationRows")->isVisible());
        // A single row left means the Escape did not act as the confirmation's Remove.
        EXPECT_EQ(model->organizations().rows().size(), 1u) << "no removal";
    }
    // With no confirmation left, this Escape goes to the panel itself and closes it.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(panel->isVisible()) << "a second Escape closes the panel";

    // The closing steps clear a confirmation that Escape did not reach.
    openPanel();
    // The confirmation is asked for through the presenter and the panel closed through the status
    // item, so no key ever reaches the confirmation.
    menu->organizationList().askToRemove("dev-1");
    statusItem->close();
    EXPECT_TRUE(menu->organizationList().confirmation().isEmpty());
}

TEST_F(PanelTest, CloseMenuBeforeThePanelExistsMakesNoWindow) {
    makeStatusItem();
    // Closing a menu that was never opened must not create the panel's window as a side effect.
    model->closeMenu();
    EXPECT_FALSE(panel->exists());
}

TEST_F(PanelTest, TheFirstShowTakesEffectOnceTheContentIsMadeAndAClosingBeforeThenHolds) {
    makeStatusItem();
    // The tray click starts making the QML content; the window is shown only once that finishes.
    host->click();
    // Until then the panel reports itself visible, so a second click is taken as closing it, as
    // the next test checks.
    EXPECT_TRUE(panel->isLoading()) << "the content is made over the loop's turns, not in the click";
    EXPECT_FALSE(panel->window()->isVisible());
    EXPECT_TRUE(panel->isVisible()) << "as good as shown while its content is made";
    // A close while loading must win over the pending show once the content is finished.
    statusItem->close();
    settle();
    EXPECT_FALSE(panel->isLoading());
    EXPECT_FALSE(panel->isVisible()) << "closed before its content was made";
    host->click();
    settle();
    EXPECT_TRUE(panel->isVisible());
}

// The tray's second click while the content is still being made closes what the first asked for,
// rather than asking for it again: the panel does not show once its content is made.
TEST_F(PanelTest, ASecondClickWhileTheContentIsMadeClosesThePanel) {
    // Steps taken by hand, so that the content is still being made at the second click.
    QQmlIncubationController byHand;
    // A controller that is never driven by the engine: objects only incubate when incubateFor is
    // called below, so the panel stays loading across the second click.
    views->engine().setIncubationController(&byHand);
    makeStatusItem();
    host->click();
    ASSERT_TRUE(panel->isLoading());
    // This click lands while loading and closes what the first click asked for.
    host->click();
    EXPECT_FALSE(panel->isVisible()) << "the second click closed it";
    // The loop is bounded at 30 seconds so a content that never finishes fails the assertion below
    // instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (panel->isLoading() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        // Each turn delivers pending events and then incubates for up to 50 ms.
        byHand.incubateFor(50);
    }
    ASSERT_FALSE(panel->isLoading());
    settle();
    // The checked window is the real one, which must stay hidden even though its content finished
    // after the close.
    EXPECT_FALSE(panel->window()->isVisible()) << "the content came after the panel was closed";
}

TEST_F(PanelTest, APanelGoneWhileItsContentIsMadeLeavesNothingBoundToThePresenters) {
    // Steps taken by hand, so that the content is caught part-made whatever the machine's speed.
    QQmlIncubationController byHand;
    views->engine().setIncubationController(&byHand);
    makeStatusItem();
    host->click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Spins until the engine has handed at least one object to the controller, bounded by the same
    // 30-second deadline.
    while (byHand.incubatingObjectCount() == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    // A zero-length step does the least incubation possible, so the content is left part-made on
    // any machine.
    byHand.incubateFor(0);
    // If everything finished in that one step the case under test never arose, so the test stops
    // instead of passing vacuously.
    ASSERT_GT(byHand.incubatingObjectCount(), 0) << "the content was made in one step";
    ASSERT_TRUE(panel->isLoading());

    // The order of a quit: the windows and their engine, then the presenters they were bound to.
    statusItem.reset();
    panel.reset();
    views.reset();
    menu.reset();
}

TEST_F(PanelTest, NoTrayShowsTheContentAsAWindowUntilATrayAppears) {
    // With no tray detected, the status item falls back to showing the menu in a window of its
    // own.
    detection->present = false;
    makeStatusItem();
    settle();
    EXPECT_FALSE(statusItem->hasTray());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    // A recheck while no tray is present changes nothing.
    statusItem->recheck();
    EXPECT_FALSE(statusItem->hasTray());
    detection->present = true;
    statusItem->recheck();
    ASSERT_TRUE(statusItem->hasTray());
    EXPECT_FALSE(panel->isVisible()) << "the tray takes over from the window";
    // The tray icon is drawn once, when it takes over.
    EXPECT_EQ(host->shows, 1);
}

TEST_F(PanelTest, WithoutATrayNothingTicksOnceTheWindowIsClosedAndItsNextShowingLooksFirst) {
    detection->present = false;
    makeStatusItem();
    EXPECT_TRUE(statusItem->isLookingForTray());
    statusItem->close();
    statusItem->recheck(); // the timer's next tick
    EXPECT_FALSE(statusItem->isLookingForTray());
    EXPECT_FALSE(panel->isVisible());

    // Bringing the window back starts the looking again, in window mode since there is still no
    // tray.
    statusItem->bringForward();
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    EXPECT_TRUE(statusItem->isLookingForTray());
    statusItem->close();
    statusItem->recheck();

    detection->present = true;
    // The tray appeared while nothing was looking, so bringForward itself checks first and opens
    // the panel at the tray.
    statusItem->bringForward();
    ASSERT_TRUE(statusItem->hasTray()) << "a tray that came while no window was open";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::panel);
    EXPECT_FALSE(statusItem->isLookingForTray());
}

TEST_F(PanelTest, WithoutATrayAStartAtLoginOpensNoWindowUntilAnOrganizationNeedsAttention) {
    adopt("dev-1", "Acme");
    detection->present = false;
    // As in the other start-at-login tests here, the second argument is false; without a tray such
    // a start opens nothing, not even a made window.
    makeStatusItem(nullptr, false);
    settle();
    EXPECT_FALSE(statusItem->hasTray());
    EXPECT_FALSE(panel->exists()) << "no window, not even made";
    EXPECT_FALSE(statusItem->isLookingForTray());

    auto& organizations = model->organizations();
    // A connected organization needs nothing from the user, so the panel is still not made.
    organizations.setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
    EXPECT_FALSE(panel->exists());
    organizations.setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    settle();
    ASSERT_TRUE(panel->isVisible()) << "an organization needs attention";
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);

    // The user's close holds while the same need lasts: a second stopped state with another
    // message opens nothing.
    statusItem->close();
    organizations.setConnectionState(ConnectionState::stopped("Revoked again."), "dev-1");
    settle();
    EXPECT_FALSE(panel->isVisible()) << "closed while the same need lasts: it stays closed";
    // Connecting and stopping again ends the first need and starts a new one, which opens the
    // window again.
    organizations.setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
    organizations.setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    settle();
    EXPECT_TRUE(panel->isVisible()) << "a new need opens it again";
}

TEST_F(PanelTest, AStartWithoutATrayOpensTheWindowAtOnceWhenAnOrganizationNeedsAttention) {
    adopt("dev-1", "Acme");
    // The need exists before the status item is made, so the start finds it at once.
    model->organizations().setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    detection->present = false;
    makeStatusItem(nullptr, false);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
}

TEST_F(PanelTest, ATrayThatGoesLeavesTheAgentAsWithoutOneAndATrayThatComesTakesItBack) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    // The spies count each signal, so a repeated change of the same kind can be seen to emit once.
    QSignalSpy left(statusItem.get(), &StatusItemController::trayLeft);
    QSignalSpy taken(statusItem.get(), &StatusItemController::trayTaken);
    openPanel();

    // The tray goes while the panel is open: the panel closes and nothing starts looking for a
    // tray or opening a window.
    detection->change(false);
    EXPECT_FALSE(statusItem->hasTray());
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(panel->isVisible()) << "the panel goes with its tray";
    EXPECT_FALSE(statusItem->isLookingForTray()) << "nothing opens by itself, nothing ticks";
    // A second report of no tray emits no second trayLeft.
    detection->change(false);
    EXPECT_EQ(left.count(), 1) << "gone once";

    // Reachable as without a tray: brought forward, the menu opens as a window.
    statusItem->bringForward();
    settle();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    // Remembered so that the redraw for the returning tray can be counted as exactly one more.
    const int shows = host->shows;
    detection->change(true);
    EXPECT_TRUE(statusItem->hasTray());
    EXPECT_EQ(taken.count(), 1);
    EXPECT_FALSE(panel->isVisible()) << "the tray takes over from the window";
    // hostsMade stays at 1: the tray item made first is reused for the tray that came back.
    EXPECT_EQ(hostsMade, 1) << "the icon made for the first tray goes back into the next";
    EXPECT_EQ(host->shows, shows + 1) << "drawn again for the tray that came";

    // A tray that goes while an organization needs attention leaves the window open.
    model->organizations().setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    EXPECT_FALSE(panel->isVisible()) << "with a tray, the icon says it";
    detection->change(false);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
}

TEST_F(PanelTest, NothingOpensByItselfOverTheSetupWindowAndANeedThatLastsOpensTheWindowWhenItCloses) {
    adopt("dev-1", "Acme");
    auto& organizations = model->organizations();
    detection->present = false;
    // A start by hand while the setup window is open must not put anything over it.
    setupOpen = true;
    makeStatusItem();
    settle();
    EXPECT_FALSE(panel->exists()) << "a start by hand opens nothing over the setup window";
    statusItem->setupClosed();
    settle();
    EXPECT_FALSE(panel->exists()) << "nothing needs the user once it closed";

    setupOpen = true;
    // The need arises while the setup window is open, so it is held until the setup window closes.
    organizations.setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    settle();
    EXPECT_FALSE(panel->exists()) << "an organization that needs attention waits for the setup window";
    setupOpen = false;
    statusItem->setupClosed();
    settle();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
    statusItem->close();

    setupOpen = true;
    // The need starts and ends while the setup window is open, so nothing is left to open when it
    // closes.
    organizations.setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
    organizations.setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    organizations.setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
    setupOpen = false;
    statusItem->setupClosed();
    settle();
    EXPECT_FALSE(panel->isVisible()) << "a need that ended while the setup window was open";

    // A tray that goes while the user is needed: the window waits for the setup window too.
    detection->change(true);
    ASSERT_TRUE(statusItem->hasTray());
    organizations.setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    setupOpen = true;
    detection->change(false);
    settle();
    EXPECT_FALSE(panel->isVisible());
    // Only the close of the setup window lets the window open for the need that lasted.
    setupOpen = false;
    statusItem->setupClosed();
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
}

TEST_F(PanelTest, AStartAtLoginThatFindsTheSetupWindowOpenWaitsForItToClose) {
    adopt("dev-1", "Acme");
    model->organizations().setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    detection->present = false;
    setupOpen = true;
    makeStatusItem(nullptr, false);
    settle();
    EXPECT_FALSE(panel->exists());
    setupOpen = false;
    // The need was there at the start and still is, so the window opens when the setup window
    // closes.
    statusItem->setupClosed();
    settle();
    EXPECT_TRUE(panel->isVisible()) << "the organization still needs attention";
    // Later setupClosed calls, before and after the user's close, must not reopen it: the held
    // opening is spent after one use.
    statusItem->setupClosed();
    statusItem->close();
    statusItem->setupClosed();
    settle();
    EXPECT_FALSE(panel->isVisible()) << "what was held back opens once";
}

TEST_F(PanelTest, ATrayOfAnotherKindGetsAnItemMadeForIt) {
    using Kind = StatusItemHostDetecting::Kind;
    adopt("dev-1", "Acme");
    makeStatusItem();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->kind, Kind::xembed);
    // A QPointer turns null when the object is deleted, which shows whether the first host was
    // destroyed.
    QPointer<FakeTrayHost> first = host;
    openPanel();

    // A tray of another kind replaces the host: the XEmbed item is deleted and a StatusNotifier
    // one made and drawn once.
    detection->replace(Kind::statusNotifier);
    EXPECT_TRUE(first.isNull()) << "the XEmbed item goes: the StatusNotifier host never shows it";
    EXPECT_EQ(hostsMade, 2);
    EXPECT_EQ(host->kind, Kind::statusNotifier);
    EXPECT_EQ(host->shows, 1) << "drawn for the new host";
    EXPECT_TRUE(statusItem->hasTray());
    EXPECT_FALSE(panel->isVisible()) << "the panel goes with the icon it opened at";
    // A change to a tray of the same kind keeps the current host, so hostsMade stays at 2.
    detection->change(true);
    EXPECT_EQ(hostsMade, 2) << "the same kind keeps its item";
    openPanel();
    EXPECT_EQ(panel->mode(), MenuPanel::Mode::panel) << "the new item opens the panel";
    statusItem->close();

    // Gone, then back as the other kind.
    detection->change(false);
    EXPECT_FALSE(statusItem->hasTray());
    detection->replace(Kind::xembed);
    EXPECT_EQ(hostsMade, 3);
    EXPECT_EQ(host->kind, Kind::xembed);
    EXPECT_EQ(host->shows, 1);
    EXPECT_TRUE(statusItem->hasTray());
}

TEST_F(PanelTest, ThePanelAndTheWindowAreOfFixedSize) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    ASSERT_TRUE(window);
    // Minimum, maximum and current size all equal, so the window cannot be resized by the user.
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());
    // Qt::Tool keeps the panel a tool window rather than a normal top-level window.
    EXPECT_TRUE(window->flags().testFlag(Qt::Tool));

    // It grows with its content, still of fixed size.
    const auto before = window->size();
    // A second organization makes the content taller; the window grows and its size is pinned
    // again at the new height.
    adopt("dev-2", "Globex");
    layOut(window);
    EXPECT_GT(window->height(), before.height());
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());

    statusItem->close();
    detection->change(false);
    statusItem->bringForward();
    settle();
    ASSERT_EQ(panel->mode(), MenuPanel::Mode::window);
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());
    // No maximize hint, since a fixed-size window has nothing to maximize to.
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(PanelTest, TheIconAndItsLabelFollowTheConnectionsInThePanelsWords) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    // An adopted organization starts out connecting; the label and icon name follow each change of
    // its state.
    EXPECT_EQ(host->label, "Velto, connecting\u2026");
    EXPECT_EQ(host->icon.name(), "velto-connecting-symbolic");
    model->organizations().setConnectionState(ConnectionState::connected("dev-1"), "dev-1");
    EXPECT_EQ(host->label, "Velto, connected");
    EXPECT_EQ(host->icon.name(), "velto-connected-symbolic");
    // Retrying with a 2000 ms wait reads as retrying in the label.
    model->organizations().setConnectionState(ConnectionState::retrying(2000, "Unreachable."), "dev-1");
    EXPECT_EQ(host->label, "Velto, retrying");
    model->organizations().setConnectionState(ConnectionState::offline(), "dev-1");
    EXPECT_EQ(host->label, "Velto, offline");
    EXPECT_EQ(host->icon.name(), "velto-offline-symbolic");
    // Pausing runs as a coroutine through spawn; settle lets it finish before the label is read.
    model->spawn("pause", model->setPaused(true));
    settle();
    ASSERT_TRUE(model->isPaused());
    EXPECT_EQ(host->label, "Velto, paused") << "the pause alone draws the icon again";
    EXPECT_EQ(host->icon.name(), "velto-paused-symbolic");
    // While paused, the needs-attention flag stays off.
    EXPECT_FALSE(host->needsAttention);
    // A stopped organization still shows as needing attention while paused and raises the flag.
    model->organizations().setConnectionState(ConnectionState::stopped("Revoked."), "dev-1");
    EXPECT_EQ(host->label, "Velto, needs attention");
    EXPECT_TRUE(host->needsAttention);
    // The count of draws is kept so a second stopped state with another message can be shown to
    // draw nothing.
    const int shows = host->shows;
    model->organizations().setConnectionState(ConnectionState::stopped("Revoked again."), "dev-1");
    EXPECT_EQ(host->shows, shows) << "the same overall state draws nothing again";
}

TEST_F(PanelTest, PauseClosesTheMenuAndAsksTheModel) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    // Pause closes the panel before it reaches the model.
    click(item("command-Pause Reviews"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(model->isPaused());
    openPanel();
    // The command row reads Resume once the model is paused.
    EXPECT_TRUE(item("command-Resume Reviews"));
}

TEST_F(PanelTest, AnOrganizationAddedWhileOpenGrowsThePanelUnderTheSameAnchor) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    // The frame before the change; top and left must stay put while only the height grows.
    const auto before = panel->placement()->frame;
    adopt("dev-2", "Zeta");
    settle();
    const auto after = panel->placement()->frame;
    EXPECT_GT(after.height(), before.height());
    EXPECT_EQ(after.top(), before.top());
    EXPECT_EQ(after.left(), before.left());
    // The window takes the new frame's height, so placement and window agree.
    EXPECT_EQ(panel->window()->height(), after.height());
}

TEST_F(PanelTest, EightOrganizationsScrollAndRemovingShrinksTheList) {
    // Eight organizations are more than the list shows without scrolling.
    for (int index = 0; index < 8; ++index)
        adopt("dev-" + std::to_string(index), "Organization " + std::to_string(index));
    makeStatusItem();
    openPanel();
    // The rows are capped at the presenter's maximum height.
    EXPECT_EQ(item("organizationRows")->height(), OrganizationListPresenter::maximumRowsHeight);
    // Six removals from the end, from eight down to two; loop.run waits for each removal to
    // finish.
    for (int left = 8; left > 2; --left)
        loop.run(model->organizations().remove(model->organizations().rows().back()));
    settle();
    const auto two = item("organizationRows")->height();
    EXPECT_GT(two, 0);
    // Two rows fit under the cap, so the list shrinks below it but not to nothing.
    EXPECT_LT(two, OrganizationListPresenter::maximumRowsHeight);
}

TEST_F(PanelTest, ACappedPanelShowsItScrollsAndEachOpeningStartsAtTheTop) {
    for (int index = 0; index < 8; ++index)
        adopt("dev-" + std::to_string(index), "Organization " + std::to_string(index));
    // A screen only 400 pixels tall, so even the panel itself must be capped.
    screens = std::vector<PanelPlacement::Screen>{{QRect(0, 0, 1280, 400), QRect(0, 0, 1280, 400), true}};
    makeStatusItem();
    // The icon sits at the top of that screen, 24 pixels high from y 2.
    host->place = QRect(1000, 2, 24, 24);
    openPanel();
    layOut(panel->window());
    auto* content = item("panelContent");
    auto* rows = qobject_cast<QQuickItem*>(item("organizationRows"));
    ASSERT_TRUE(content && rows);
    const auto& placed = panel->placement();
    ASSERT_TRUE(placed);
    EXPECT_FALSE(placed->frame.intersects(*host->place)) << "the card keeps off the icon";
    // 400 minus 8: the capped card keeps at least 8 pixels from the screen's bottom edge.
    EXPECT_LE(placed->frame.bottom(), 400 - 8);
    // The panel's content has its own scroll mark, separate from the one in the organization rows.
    auto* frameScroller = find(content, "scrollMark");
    ASSERT_TRUE(frameScroller);
    EXPECT_TRUE(frameScroller->isVisible()) << "the capped card says it scrolls";
    auto* rowsMark = find(rows, "scrollMark");
    ASSERT_TRUE(rowsMark);
    EXPECT_TRUE(rowsMark->isVisible()) << "eight organizations scroll in their card";

    // Scrolling the rows by 60 must move the mark down along with the part in view.
    rows->setProperty("contentY", 60);
    settle();
    EXPECT_GT(rowsMark->y(), 0) << "the mark follows the part in view";
    // A close and reopen must scroll the rows back to the top.
    host->click();
    EXPECT_FALSE(panel->isVisible());
    host->click();
    settle();
    EXPECT_EQ(rows->property("contentY").toDouble(), 0.0) << "the next opening starts at the first";

    // Seven removals leave one organization, which fits without scrolling.
    for (int left = 8; left > 1; --left)
        loop.run(model->organizations().remove(model->organizations().rows().back()));
    settle();
    layOut(panel->window());
    EXPECT_FALSE(rowsMark->isVisible()) << "one organization does not scroll";
}

TEST_F(PanelTest, TheHarnessCardSaysWhetherALookIsUnderWay) {
    makeStatusItem();
    openPanel();
    // Before any look for harnesses, the placeholder reports that none were checked.
    EXPECT_EQ(menu->harnessPlaceholder(), "Harnesses not checked yet");
    model->spawn("detect the harnesses", model->harnesses().refresh());
    // The main thread's half only: the detection waits on the device side.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(menu->harnessPlaceholder(), "Looking for harnesses\u2026");
    settle();
    // The fixture detects no harnesses, so after the look the placeholder returns to the unchecked
    // text.
    EXPECT_EQ(menu->harnessPlaceholder(), "Harnesses not checked yet") << "nothing was found";
}

TEST_F(PanelTest, CtrlPPausesAndCloses) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    // Ctrl+P is sent to the panel window directly, as the keyboard would.
    QTest::keyClick(panel->window(), Qt::Key_P, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(model->isPaused());
}

TEST_F(PanelTest, CtrlQAndTheLoginSwitchLeaveThePanelOpen) {
    makeStatusItem();
    openPanel();
    // The switch must start off, or the two clicks below would check the opposite states.
    ASSERT_EQ(model->loginItem().state(), LoginItemState::off);
    click(item("command-Open at Login"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(model->loginItem().state(), LoginItemState::on);
    QTest::keyClick(panel->window(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    // Ctrl+Q asks to quit once and leaves the panel as it was.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(panel->isVisible()) << "quitting does not close the menu first";
    click(item("command-Open at Login"));
    EXPECT_EQ(model->loginItem().state(), LoginItemState::off);
    // Switching the login item from the panel never shows the system's login settings.
    EXPECT_EQ(loginSettingsShown, 0);
}

TEST_F(PanelTest, TabReachesEveryControlWithARingAndSpaceOrReturnPressesIt) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    layOut(window);
    // Tab from the top: the focused control shows its ring; the names in the order Tab meets them.
    QStringList reached;
    // At most 12 Tab presses; the loop stops early when the focus comes back to a control already
    // reached.
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        auto* focused = window->activeFocusItem();
        ASSERT_TRUE(focused);
        // A name met a second time means Tab has gone round once.
        if (reached.contains(focused->objectName()))
            break;
        reached.push_back(focused->objectName());
        // Each control Tab reaches must have a visible focus ring child named "focusRing".
        auto* ring = find(focused, "focusRing");
        ASSERT_TRUE(ring) << focused->objectName().toStdString();
        EXPECT_TRUE(ring->isVisible()) << focused->objectName().toStdString();
    }
    // The header, the row's actions button and two of the command rows must all be among the
    // controls reached.
    for (auto name : {"menuHeader", "actions-dev-1", "command-Open at Login", "command-Quit Velto"})
        EXPECT_TRUE(reached.contains(name)) << name << " in " << reached.join(", ").toStdString();

    // A click gives no ring.
    click(item("command-Open at Login"));
    // A focus taken by a click shows no ring, although the click did turn the switch on.
    EXPECT_FALSE(find(item("command-Open at Login"), "focusRing")->isVisible());
    EXPECT_EQ(model->loginItem().state(), LoginItemState::on);

    // TabFocusReason makes the focus a keyboard focus, so the Space below acts on the switch and
    // its ring shows.
    item("command-Open at Login")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    settle();
    EXPECT_EQ(model->loginItem().state(), LoginItemState::off) << "Space";
    // The row is kept through the change of its state, and the keys with it.
    expectShowsFocus(item("command-Open at Login"), "the switch after Space");
    // Return toggles the switch the same way Space did.
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(model->loginItem().state(), LoginItemState::on) << "Return";

    item("actions-dev-1")->forceActiveFocus(Qt::TabFocusReason);
    // Return on the row's actions button opens its menu, whose first entry is then found.
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_TRUE(entry("openInVelto")) << "Return opens the actions menu";
}

/// The panel with Tab pressed until `control` has the keys.
class PanelKeysTest : public PanelTest {
protected:
    // Checks before each press, so a control that already holds the keys takes no Tab; returns
    // false if 20 presses do not reach it.
    bool tabTo(const QString& name) {
        for (int press = 0; press < 20; ++press) {
            if (auto* control = item(name); control && control->hasActiveFocus())
                return true;
            QTest::keyClick(panel->window(), Qt::Key_Tab);
            settle();
        }
        return false;
    }
    // Each press is followed by settle, so the state after the key is ready to read.
    void press(Qt::Key key) {
        QTest::keyClick(panel->window(), key);
        settle();
    }
    // An empty string when nothing holds the keys, so comparisons just fail instead of
    // dereferencing null.
    std::string focused() const {
        auto* holder = panel->window()->activeFocusItem();
        return holder ? holder->objectName().toStdString() : std::string();
    }
};

TEST_F(PanelKeysTest, EscapeOnAnActionsMenuGivesTheKeysBackToTheButtonThatOpenedIt) {
    adopt("dev-1", "Acme");
    adopt("dev-2", "Zeta");
    makeStatusItem();
    openPanel();
    layOut(panel->window());
    // Reaching the button by Tab makes the later focus a keyboard one, with the ring.
    ASSERT_TRUE(tabTo("actions-dev-1"));
    press(Qt::Key_Return);
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    // Escape closes the actions menu only, not the panel.
    press(Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible()) << "Escape closed the menu only";
    EXPECT_FALSE(entry("openInVelto") && entry("openInVelto")->isVisible());
    expectShowsFocus(item("actions-dev-1"), "the button that opened the menu");
    // Tab continues from the button that opened the menu, so it lands on the next row's button.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "actions-dev-2") << "Tab goes on from there, not from the top";

    // Opened with a click, the keys come back without the ring, and Tab goes on from there too.
    click(item("actions-dev-1"));
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), "actions-dev-1");
    EXPECT_FALSE(find(item("actions-dev-1"), "focusRing")->isVisible());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "actions-dev-2");
}

TEST_F(PanelKeysTest, TheRemovalConfirmationOpensOnCancelWhereReturnActsAndTheKeysGoBackToTheRow) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    layOut(panel->window());
    // A fatal assertion inside this lambda only ends the lambda, so the checks after each call
    // still run.
    const auto askToRemove = [&] {
        ASSERT_TRUE(tabTo("actions-dev-1"));
        press(Qt::Key_Return);
        auto* remove = entry("removeFromThisMac");
        ASSERT_TRUE(remove);
        // Down is pressed until the removal entry is highlighted, up to 10 times, so the test does
        // not hang on the entries' order.
        for (int step = 0; step < 10 && !remove->property("highlighted").toBool(); ++step)
            press(Qt::Key_Down);
        ASSERT_TRUE(remove->property("highlighted").toBool()) << "the arrows reach the removal";
        press(Qt::Key_Return);
        ASSERT_TRUE(item("confirmation"));
        layOut(panel->window());
    };
    askToRemove();
    expectShowsFocus(item("confirmationCancel"), "the removal's Cancel");
    // The confirmation opens with Cancel holding the keys, so Return cancels and nothing is
    // removed.
    press(Qt::Key_Return);
    EXPECT_TRUE(menu->organizationList().confirmation().isEmpty()) << "Return pressed Cancel";
    EXPECT_EQ(model->organizations().rows().size(), 1u);
    layOut(panel->window());
    expectShowsFocus(item("actions-dev-1"), "the row's button, after the confirmation");

    // Second pass: one Tab moves from Cancel to Remove, and Return then removes the only
    // organization.
    askToRemove();
    press(Qt::Key_Tab);
    expectShowsFocus(item("confirmationConfirm"), "Remove, after a Tab");
    press(Qt::Key_Return);
    EXPECT_TRUE(model->organizations().rows().empty());
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PanelKeysTest, TabAndShiftTabStayInsideTheRemovalConfirmation) {
    adopt("dev-1", "Acme");
    adopt("dev-2", "Zeta");
    makeStatusItem();
    openPanel();
    layOut(panel->window());
    // Asked through the presenter, so the keys start wherever the confirmation puts them.
    menu->organizationList().askToRemove("dev-1");
    settle();
    layOut(panel->window());
    EXPECT_EQ(focused(), "confirmationCancel") << "the keys start on Cancel";
    // Cancel is left of the removal on screen: Tab goes to it and back, never out to the rows.
    auto* cancel = item("confirmationCancel");
    auto* confirm = item("confirmationConfirm");
    ASSERT_TRUE(cancel && confirm);
    // Cancel is left of Remove, so Tab from Cancel meets Remove first.
    ASSERT_LT(sceneRectOf(cancel).left(), sceneRectOf(confirm).left());
    // Three Tabs alternate between the two buttons and never leave for the rows.
    for (const char* expected : {"confirmationConfirm", "confirmationCancel", "confirmationConfirm"}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), expected) << "Tab";
    }
    for (const char* expected : {"confirmationCancel", "confirmationConfirm", "confirmationCancel"}) {
        // Backtab with Shift is Shift+Tab; three presses alternate the same way in reverse.
        QTest::keyClick(panel->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
        EXPECT_EQ(focused(), expected) << "Shift+Tab";
    }
}

TEST_F(PanelKeysTest, AfterARemovalTheKeysAreOnAShownControlAndOldNotesAreGone) {
    adopt("dev-1", "Acme");
    adopt("dev-2", "Zeta");
    makeStatusItem();
    openPanel();
    // A page no browser took leaves its note in the panel.
    urls->refuses = true;
    click(item("command-Add Organizations\u2026"));
    urls->refuses = false;
    layOut(panel->window());
    ASSERT_TRUE(item("unopenedPageNotice")->isVisible());

    // The keys are put on the first row before the confirmation, the row that is then removed.
    ASSERT_TRUE(tabTo("actions-dev-1"));
    menu->organizationList().askToRemove("dev-1");
    settle();
    layOut(panel->window());
    // From Cancel, one Tab reaches Remove.
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "confirmationConfirm");
    press(Qt::Key_Return);
    settle();
    layOut(panel->window());
    ASSERT_EQ(model->organizations().rows().size(), 1u);
    // The note about the refused page goes with the removal.
    EXPECT_FALSE(item("unopenedPageNotice")->isVisible()) << "the note of before the removal";
    auto* holder = panel->window()->activeFocusItem();
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->isVisible()) << focused();
    // The keys move to the remaining organization's button and show as keyboard focus.
    expectShowsFocus(item("actions-dev-2"), "the organization left");
    press(Qt::Key_Return);
    EXPECT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible()) << "Return acts there";
    // Escape closes the actions menu that Return opened, leaving the panel open for the last
    // removal.
    press(Qt::Key_Escape);

    // The last one removed: the keys go to what the panel shows then.
    menu->organizationList().askToRemove("dev-2");
    settle();
    // Tab to Remove and Return, removing the last organization.
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    settle();
    layOut(panel->window());
    ASSERT_TRUE(model->organizations().rows().empty());
    // With no organizations left, the keys go to the setup card's button.
    expectShowsFocus(item("getStarted"), "the setup card's button");
}

TEST_F(PanelKeysTest, UpAndDownWrapRoundAnActionsMenu) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    layOut(panel->window());
    ASSERT_TRUE(tabTo("actions-dev-1"));
    press(Qt::Key_Return);
    auto* first = entry("openInVelto");
    auto* last = entry("removeFromThisMac");
    ASSERT_TRUE(first && last);
    // A menu opened by the keyboard highlights its first entry.
    ASSERT_TRUE(first->property("highlighted").toBool());
    // Up on the first entry wraps to the last, and Down on the last wraps back to the first.
    press(Qt::Key_Up);
    EXPECT_TRUE(last->property("highlighted").toBool()) << "Up on the first entry goes to the last";
    EXPECT_FALSE(first->property("highlighted").toBool());
    press(Qt::Key_Down);
    EXPECT_TRUE(first->property("highlighted").toBool()) << "Down on the last goes to the first";
    press(Qt::Key_Down);
    EXPECT_FALSE(first->property("highlighted").toBool()) << "within the menu, Down moves on as before";
    press(Qt::Key_Up);
    EXPECT_TRUE(first->property("highlighted").toBool());
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PanelTest, ARetryCountsDownToTheNextAttempt) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    // rows() hands back the rows through a base type; the cast reaches OrganizationRows's clock
    // and tick.
    auto* rows = static_cast<OrganizationRows*>(menu->organizationList().rows());
    // The rows read the fixture's fake clock, so the countdown moves only when the test advances
    // `now`.
    rows->setClock([this] { return now; });
    // A retry 20000 ms away reads as 20s when the panel opens.
    model->organizations().setConnectionState(ConnectionState::retrying(20000, "Unreachable."), "dev-1");
    openPanel();
    layOut(panel->window());
    const auto detail = [&] {
        auto* line = find(item("organization-dev-1"), "detailLine");
        return line ? line->property("text").toString().toStdString() : std::string("no detail");
    };
    EXPECT_EQ(detail(), "Unreachable, trying again in 20s.");
    // After 1000 ms, 19000 ms remain: 19s.
    now += std::chrono::milliseconds(1000);
    rows->tick();
    settle();
    EXPECT_EQ(detail(), "Unreachable, trying again in 19s.");
    // After 15500 ms in all, 4500 ms remain and show as 4s, so part of a second is dropped.
    now += std::chrono::milliseconds(14500);
    rows->tick();
    settle();
    EXPECT_EQ(detail(), "Unreachable, trying again in 4s.");
    // 30 seconds more puts the retry time in the past, yet the countdown shows 1s and no less.
    now += std::chrono::seconds(30);
    rows->tick();
    settle();
    EXPECT_EQ(detail(), "Unreachable, trying again in 1s.") << "never below a second";

    // The next failure waits anew, from when it came.
    model->organizations().setConnectionState(ConnectionState::connecting(), "dev-1");
    model->organizations().setConnectionState(ConnectionState::retrying(20000, "Unreachable."), "dev-1");
    settle();
    EXPECT_EQ(detail(), "Unreachable, trying again in 20s.");
}

TEST_F(PanelTest, FinishingSetupWithoutATrayLeavesTheMenuOnScreen) {
    adopt("dev-1", "Acme");
    // The same steps with and without a tray; only the end of setup differs.
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "a tray" : "no tray");
        detection->present = tray;
        setupOpen = true;
        makeStatusItem(nullptr, false);
        settle();
        EXPECT_FALSE(panel->isVisible());
        setupOpen = false;
        statusItem->setupClosed();
        settle();
        // A setup window closed before its end opens nothing in either case.
        EXPECT_FALSE(panel->isVisible()) << "a setup window closed before its end";
        statusItem->setupFinished();
        settle();
        // Finishing setup shows the menu only when there is no tray to reach it by.
        EXPECT_EQ(panel->isVisible(), !tray) << "the end of setup";
        if (!tray) {
            EXPECT_EQ(panel->mode(), MenuPanel::Mode::window);
        }
        statusItem->close();
        // A new status item for each pass, so the tray case does not inherit the first pass's
        // window.
        statusItem.reset();
    }
}

TEST_F(PanelKeysTest, UpAndDownMoveBetweenTheOrganizationsRowsAndKeepTheRowInView) {
    // Eight organizations, numbered 1 to 8, are enough to push the last rows out of view.
    for (int index = 1; index <= 8; ++index)
        adopt("dev-" + std::to_string(index), "Organization " + std::to_string(index));
    makeStatusItem();
    openPanel();
    layOut(panel->window());
    QStringList order;
    // The buttons' names in the model's row order, which is the order Up and Down must follow.
    for (const auto& row : model->organizations().rows())
        order.push_back("actions-" + QString::fromStdString(row.enrollment.deviceId));
    ASSERT_EQ(order.size(), 8);
    ASSERT_TRUE(tabTo(order.front()));
    // The last row must start partly or wholly hidden, or the check that the list scrolls to it
    // would prove nothing.
    ASSERT_FALSE(drawnWhole(item(order.back()), sceneRectOf(item(order.back())))) << "the last rows scroll";
    // Down moves one row at a time and keeps the focused row shown with its ring, scrolling when
    // needed.
    for (int index = 1; index < order.size(); ++index) {
        press(Qt::Key_Down);
        expectShowsFocus(item(order[index]), order[index].toStdString());
    }
    // Down on the last row does not wrap to the first.
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), order.back().toStdString()) << "the last row keeps the keys";
    // Back up from the second-to-last row, index 6, to the first, index 0.
    for (auto index = order.size() - 2; index >= 0; --index) {
        press(Qt::Key_Up);
        expectShowsFocus(item(order[index]), order[index].toStdString());
    }
    // Up on the first row also stays put.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), order.front().toStdString());
}

TEST_F(PanelKeysTest, EachOpeningPutsTheKeysOnTheFirstControlWithTheRingUnlessAClickOpenedIt) {
    // True only when the control has a focus ring child and that ring is shown.
    const auto ringShows = [&](const char* name) {
        auto* ring = find(item(name), "focusRing");
        return ring && ring->isVisible();
    };
    // No organization: the setup card's "Get Started…", the card's first control.
    makeStatusItem();
    // Opened by a tray click, so the first control gets the keys without the ring.
    openPanel();
    EXPECT_EQ(focused(), "getStarted");
    EXPECT_FALSE(ringShows("getStarted")) << "a click's keys show no ring";
    host->click();
    ASSERT_FALSE(panel->isVisible());

    adopt("dev-1", "Acme");
    adopt("dev-2", "Zeta");
    openPanel();
    EXPECT_EQ(focused(), "actions-dev-1") << "the first organization's menu button";
    EXPECT_FALSE(ringShows("actions-dev-1"));
    // Return acts without a Tab first.
    press(Qt::Key_Return);
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    EXPECT_TRUE(entry("openInVelto")->hasActiveFocus());
    press(Qt::Key_Escape);
    expectShowsFocus(item("actions-dev-1"), "back from a menu the keys opened");

    // The pointer opens the menu of a button that holds a click's keys: they come back without the ring.
    host->click();
    openPanel();
    ASSERT_EQ(focused(), "actions-dev-1");
    click(item("actions-dev-1"));
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    // A menu opened by a click highlights no entry.
    EXPECT_FALSE(entry("openInVelto")->property("highlighted").toBool());
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), "actions-dev-1");
    EXPECT_FALSE(ringShows("actions-dev-1"));

    // Wherever the keys were at the closing, the next opening starts at the first control again.
    ASSERT_TRUE(tabTo("command-Quit Velto"));
    host->click();
    openPanel();
    EXPECT_EQ(focused(), "actions-dev-1");

    // No click: a launch brings the panel forward with the ring, and so does the window that stands in
    // for a tray.
    host->click();
    statusItem->bringForward();
    settle();
    ASSERT_TRUE(panel->isVisible());
    expectShowsFocus(item("actions-dev-1"), "the panel brought forward");
    statusItem->close();
    detection->change(false);
    statusItem->bringForward();
    settle();
    ASSERT_EQ(panel->mode(), MenuPanel::Mode::window);
    layOut(panel->window());
    expectShowsFocus(item("actions-dev-1"), "the window without a tray");
}

class AddOnPanelKeysTest : public PanelKeysTest {
protected:
    // The agent resources are placed before the fixture's setup runs, so that setup finds them.
    void SetUp() override {
        offerAddOns(*services);
        PanelKeysTest::SetUp();
    }
    /// Whether the context menu of that harness's row is open.
    bool menuShown(const QString& kind) const {
        // Reads the row's "menu" property; missing rows or menus count as not shown.
        auto* row = item("harness-" + kind);
        auto* shown = row ? qvariant_cast<QObject*>(row->property("menu")) : nullptr;
        return shown && shown->property("opened").toBool();
    }
    /// The entry of that name in the menu that is open (each row has its own menu).
    QQuickItem* shownEntry(const QString& name) const {
        // Searches from the window's content item, since each row has its own menu rather than one
        // shared menu.
        return shownIn(panel->window()->contentItem(), name);
    }
    // Depth-first: the item itself first, then each child's subtree in order, returning the first
    // visible item with that name.
    static QQuickItem* shownIn(QQuickItem* root, const QString& name) {
        if (root->objectName() == name && root->isVisible())
            return root;
        for (auto* child : root->childItems()) {
            if (auto* found = shownIn(child, name))
                return found;
        }
        return nullptr;
    }
};

TEST_F(AddOnPanelKeysTest, EachKeyThatOpensAContextMenuOpensAHarnessRowsOnItsFirstEntry) {
    openWithHarnesses();
    ASSERT_TRUE(tabTo("harness-claude-code")) << "Tab reaches the row";
    expectShowsFocus(item("harness-claude-code"), "the row");
    // Each key that should open a row's context menu, with the modifiers it needs.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, {}},
        {"Space", Qt::Key_Space, {}},
        {"the Menu key", Qt::Key_Menu, {}},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.what);
        QTest::keyClick(panel->window(), key.key, key.modifiers);
        settle();
        // Each key opens the menu with its first entry holding the keys and highlighted.
        ASSERT_TRUE(menuShown("claude-code"));
        auto* first = shownEntry("copyVersion");
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->hasActiveFocus()) << "on its first entry";
        EXPECT_TRUE(first->property("highlighted").toBool());
        // Escape closes the menu and gives the keys back to the row, so the next key in the list
        // starts from the same place.
        press(Qt::Key_Escape);
        EXPECT_TRUE(panel->isVisible()) << "Escape closed the menu only";
        EXPECT_FALSE(menuShown("claude-code"));
        expectShowsFocus(item("harness-claude-code"), "the row that opened the menu");
    }
    // F10 alone is no menu key.
    press(Qt::Key_F10);
    EXPECT_FALSE(menuShown("claude-code"));
    // A left click on the row opens nothing: the menu is the row's context menu.
    click(item("harness-claude-code"));
    EXPECT_FALSE(menuShown("claude-code"));
}

TEST_F(AddOnPanelKeysTest, TheKeysCopyTheVersionAndSwitchTheAddOnAndStayOnTheRow) {
    openWithHarnesses();
    ASSERT_TRUE(tabTo("harness-codex"));
    // Something else is put on the clipboard first, so the check below shows the copy replaced it.
    QGuiApplication::clipboard()->setText("something else");
    press(Qt::Key_Return);
    ASSERT_TRUE(menuShown("codex"));
    // The menu opens on Copy Version, so a second Return copies the version line.
    press(Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Codex unknown version, signed out");
    expectShowsFocus(item("harness-codex"), "the row, after Copy Version");

    // Reopened, one Down moves from Copy Version to the add-on switch.
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    auto* addOn = shownEntry("agentSwitch");
    ASSERT_TRUE(addOn);
    ASSERT_TRUE(addOn->property("highlighted").toBool()) << "Down reaches the switch";
    EXPECT_EQ(addOn->property("text").toString(), "Add Velto to Codex");
    press(Qt::Key_Return);
    // Switching on adds the harness kind to the monitored agents once.
    EXPECT_EQ(model->preferences().monitoredAgents().count(HarnessKind::codex), 1u);
    layOut(panel->window());
    // The switch's title changes with its state; the keys stay on the row through that change.
    expectShowsFocus(item("harness-codex"), "the row, after the switch changed its title");

    // Each opening looks for the harnesses again: what it finds keeps the row, and the keys on it.
    loop.run(model->harnesses().refresh());
    settle();
    expectShowsFocus(item("harness-codex"), "the row, after a look for the harnesses");
}

TEST_F(AddOnPanelKeysTest, UpAndDownMoveBetweenTheHarnessRows) {
    openWithHarnesses();
    ASSERT_TRUE(tabTo("harness-claude-code"));
    // Up on the first harness row keeps the keys there; Down moves through the next rows and stops
    // at the last.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "harness-claude-code") << "the first row keeps the keys";
    for (const char* name : {"harness-codex", "harness-muse"}) {
        press(Qt::Key_Down);
        expectShowsFocus(item(name), name);
    }
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "harness-muse") << "the last row keeps the keys";
    press(Qt::Key_Up);
    expectShowsFocus(item("harness-codex"), "back up");

    // A tool that is not installed has a menu too, with Copy Version alone.
    ASSERT_TRUE(tabTo("harness-muse"));
    press(Qt::Key_Return);
    ASSERT_TRUE(menuShown("muse"));
    EXPECT_TRUE(shownEntry("copyVersion"));
    EXPECT_FALSE(shownEntry("agentSwitch"));
}

TEST_F(PanelTest, HoverTintsTheRowUnderThePointer) {
    makeStatusItem();
    openPanel();
    auto* row = item("command-Quit Velto");
    ASSERT_TRUE(row);
    auto* window = panel->window();
    layOut(window);
    // The row's hover tint is its background item, hidden until the pointer is over the row.
    auto* background = qvariant_cast<QQuickItem*>(row->property("background"));
    ASSERT_TRUE(background);
    EXPECT_FALSE(background->isVisible());
    // Moved to the row's centre, mapped to scene coordinates for the window.
    QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle();
    EXPECT_TRUE(background->isVisible());
    // A point near the window's corner, away from every row, clears the tint.
    QTest::mouseMove(window, QPoint(2, 2));
    settle();
    EXPECT_FALSE(background->isVisible());
}

TEST_F(PanelTest, TheHoverStaysOnTheLoginSwitchItsClickChanged) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    layOut(window);
    // Lists the command rows whose tint shows, joined by ", ", so a failure names every tinted
    // row.
    const auto hovered = [&] {
        QStringList rows;
        for (const auto* name :
             {"command-Add Organizations\u2026", "command-Pause Reviews", "command-Open at Login",
              "command-Install Command Line Tool\u2026", "command-Quit Velto"}) {
            auto* row = item(QString::fromUtf8(name));
            auto* background = row ? qvariant_cast<QQuickItem*>(row->property("background")) : nullptr;
            if (background && background->isVisible())
                rows.push_back(row->objectName());
        }
        return rows.join(", ").toStdString();
    };
    // The switch starts off, so the first click turns it on and the second turns it off.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        auto* row = item("command-Open at Login");
        ASSERT_TRUE(row);
        const auto centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mouseMove(window, centre);
        settle();
        // The click is at the point the pointer already rests on, so the hover state is not moved
        // by the click itself.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        settle();
        layOut(window);
        ASSERT_EQ(model->loginItem().state(), on ? LoginItemState::on : LoginItemState::off);
        // After the switch's change of state, the tint shows on that row and on no other.
        EXPECT_EQ(hovered(), "command-Open at Login") << "the row under the pointer, and it alone";
    }
}

TEST_F(PanelTest, RemoveAsksFirstAndCancelKeepsTheOrganization) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    click(item("actions-dev-1"));
    click(entry("removeFromThisMac"));
    ASSERT_TRUE(item("confirmation"));
    // While confirming, the rows are hidden behind the confirmation.
    EXPECT_FALSE(item("organizationRows")->isVisible());
    click(item("confirmationCancel"));
    EXPECT_TRUE(item("organizationRows")->isVisible());
    EXPECT_EQ(model->organizations().rows().size(), 1u);

    click(item("actions-dev-1"));
    click(entry("removeFromThisMac"));
    click(item("confirmationConfirm"));
    EXPECT_TRUE(model->organizations().rows().empty());
    EXPECT_TRUE(panel->isVisible()) << "removing happens inside the panel";
}

TEST_F(PanelTest, AConfirmationsButtonsSitSideBySideOrOneAboveTheOtherAndNeverCutTheirTitles) {
    adopt("dev-1", "Acme");
    adopt("dev-2", "Northwind Continental Robotics Holding X");
    // The second organization's name is 40 characters, long enough to force the stacked layout.
    ASSERT_EQ(model->organizations().rows()[1].enrollment.organization.name.size(), 40u);
    makeStatusItem();
    openPanel();
    // An item's whole rectangle in scene coordinates.
    const auto sceneRect = [](QQuickItem* shown) {
        return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
    };
    // The title as the button lays it out: no line of it cut.
    const auto titleOf = [](QQuickItem* button) -> QQuickItem* {
        auto* content = qvariant_cast<QQuickItem*>(button->property("contentItem"));
        for (auto* child : content ? content->childItems() : QList<QQuickItem*>{}) {
            if (child->inherits("QQuickText") && child->isVisible())
                return child;
        }
        return nullptr;
    };
    for (const char* deviceId : {"dev-1", "dev-2"}) {
        SCOPED_TRACE(deviceId);
        menu->organizationList().askToRemove(deviceId);
        layOut(panel->window());
        const auto card = sceneRect(item("organizationList"));
        auto* cancel = item("confirmationCancel");
        auto* confirm = item("confirmationConfirm");
        ASSERT_TRUE(cancel && confirm);
        for (auto* button : {cancel, confirm}) {
            // Each button must lie wholly inside the organization card.
            EXPECT_TRUE(card.contains(sceneRect(button))) << button->objectName().toStdString();
            auto* title = titleOf(button);
            ASSERT_TRUE(title) << button->objectName().toStdString();
            EXPECT_FALSE(title->property("truncated").toBool()) << button->objectName().toStdString();
            // A half-pixel allowance absorbs fractional sizes from layout.
            EXPECT_LE(title->property("contentWidth").toReal(), title->width() + 0.5);
            EXPECT_LE(title->property("contentHeight").toReal(), title->height() + 0.5);
        }
        // The short name's buttons fit side by side; the long name's Remove button goes above
        // Cancel instead of being cut.
        if (std::string(deviceId) == "dev-1") {
            EXPECT_LE(sceneRect(cancel).right(), sceneRect(confirm).left()) << "side by side";
        } else {
            EXPECT_LE(sceneRect(confirm).bottom(), sceneRect(cancel).top()) << "the removal above Cancel";
            EXPECT_EQ(titleOf(confirm)->property("text").toString(),
                      "Remove Northwind Continental Robotics Holding X");
        }
        // Each pass cancels its confirmation, so the next pass asks afresh.
        menu->organizationList().cancel();
    }
    // The long one's button removes.
    menu->organizationList().askToRemove("dev-2");
    layOut(panel->window());
    click(item("confirmationConfirm"));
    ASSERT_EQ(model->organizations().rows().size(), 1u);
    EXPECT_EQ(model->organizations().rows()[0].enrollment.deviceId, "dev-1");
}

TEST_F(PanelTest, WithoutACompositorTheCardIsSquareAndFillsTheWindow) {
    // Each pass builds its own status item, closed and reset at the end, with or without a
    // compositor.
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "a compositor" : "no compositor");
        compositing = compositor;
        makeStatusItem();
        openPanel();
        layOut(panel->window());
        auto* card = item("statusMenu");
        ASSERT_TRUE(card);
        if (compositor) {
            // With a compositor the card has rounded corners of radius 22 and a transparent margin
            // around it.
            EXPECT_EQ(card->property("radius").toDouble(), 22.0);
            EXPECT_GT(panel->window()->width(), card->width()) << "the shadow's transparent margin";
        } else {
            EXPECT_EQ(card->property("radius").toDouble(), 0.0) << "nothing shows through its corners";
            // Without one the card fills the window exactly, from (0, 0) to the window's size.
            EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())),
                      QRectF(0, 0, panel->window()->width(), panel->window()->height()));
        }
        statusItem->close();
        statusItem.reset();
    }
    // The window that stands in for a tray is opaque too.
    detection->present = false;
    makeStatusItem();
    settle();
    ASSERT_EQ(panel->mode(), MenuPanel::Mode::window);
    EXPECT_EQ(item("statusMenu")->property("radius").toDouble(), 0.0);
}

TEST_F(PanelTest, AMenuThatOpensHidesTheRowsTooltip) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* window = panel->window();
    layOut(window);
    // A tooltip that shows without delay, for the row of the first organization.
    auto* tip = immediateTooltip("organization-dev-1");
    ASSERT_TRUE(tip);
    auto* actions = item("actions-dev-1");
    const auto onActions =
        actions->mapToScene(QPointF(actions->width() / 2, actions->height() / 2)).toPoint();
    // Hovering the row's actions button shows the row's tooltip.
    QTest::mouseMove(window, onActions);
    settle();
    ASSERT_TRUE(tip->property("visible").toBool()) << "the row under the pointer shows its tooltip";
    // Clicking it opens the actions menu, which hides the tooltip; Escape closes the menu and the
    // tooltip returns.
    QTest::mouseClick(window, Qt::LeftButton, {}, onActions);
    settle();
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    EXPECT_FALSE(tip->property("visible").toBool()) << "the open menu hides it";
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(panel->isVisible()) << "Escape closed the menu only";
    EXPECT_TRUE(tip->property("visible").toBool()) << "back once the menu is closed";
}

TEST_F(PanelTest, APageNoBrowserOpensBringsThePanelBackWithItsAddress) {
    // The fake URL opener refuses, so the page cannot be opened in a browser.
    urls->refuses = true;
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    auto* notice = item("unopenedPageNotice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    click(item("command-Add Organizations\u2026"));
    // The opener was asked exactly once.
    ASSERT_EQ(urls->opened.size(), 1u);
    EXPECT_TRUE(panel->isVisible()) << "the panel closed for the browser and came back";
    layOut(panel->window());
    EXPECT_TRUE(notice->isVisible());
    // The note shows the same address the opener was asked for, which is checked next.
    EXPECT_EQ(item("unopenedPage")->property("text").toString().toStdString(), urls->opened[0]);
    EXPECT_EQ(urls->opened[0], "https://velto.example/organization/settings/devices?pair=mac");

    // A close and reopen starts without the note.
    host->click();
    EXPECT_FALSE(panel->isVisible());
    host->click();
    settle();
    EXPECT_FALSE(notice->isVisible()) << "the next opening starts without it";

    // With the opener taking URLs again, the header's page opens and the panel stays closed.
    urls->refuses = false;
    click(item("menuHeader"));
    EXPECT_FALSE(panel->isVisible()) << "a page a browser took leaves the panel closed";
}

TEST_F(PanelTest, AConfirmationGoesWithItsOrganizationOnly) {
    adopt("dev-1", "Acme");
    adopt("dev-2", "Zeta");
    makeStatusItem();
    openPanel();
    menu->organizationList().askToRemove("dev-2");
    // Removes the first row, which the assertion below takes to be the organization not being
    // confirmed.
    loop.run(model->organizations().remove(model->organizations().rows()[0]));
    settle();
    ASSERT_FALSE(menu->organizationList().confirmation().isEmpty())
        << "another organization leaving keeps it";
    EXPECT_TRUE(item("confirmation"));
    // Removing the remaining row, the one being confirmed, clears the confirmation.
    loop.run(model->organizations().remove(model->organizations().rows()[0]));
    settle();
    EXPECT_TRUE(menu->organizationList().confirmation().isEmpty());
    EXPECT_FALSE(item("confirmation") && item("confirmation")->isVisible());
}

TEST_F(PanelTest, AllowSendsTheAnswerAndCancelSendsNothing) {
    // The scopes read answers with nothing held; the PUT for "sre-reach" answers with it held.
    services->transport->route("GET", "/api/devices/dev-1/scopes",
                               RoutedTransport::reply(200, scopesBody("dev-1", false)));
    services->transport->route("PUT", "/api/devices/dev-1/scopes/sre-reach",
                               RoutedTransport::reply(200, scopesBody("dev-1", true)));
    adopt("dev-1", "Acme");
    // Scopes are read before the panel opens, so the actions menu has its scope entries.
    loop.run(model->scopes().refreshScopes("dev-1"));
    makeStatusItem();
    openPanel();
    // Counts the PUT requests sent so far.
    const auto puts = [this] { return services->transport->paths("PUT").size(); };
    click(item("actions-dev-1"));
    // "scope-3" is the fourth scope, "sre-reach", and asks for a confirmation before any request.
    click(entry("scope-3"));
    ASSERT_TRUE(item("confirmation"));
    EXPECT_EQ(menu->organizationList().confirmation()["headline"].toString(),
              "Allow Production Data for Acme?");
    // Cancel sends nothing.
    click(item("confirmationCancel"));
    EXPECT_EQ(puts(), 0u);
    click(item("actions-dev-1"));
    click(entry("scope-3"));
    // Confirming sends one PUT to that scope's path, and the reply marks it as held.
    click(item("confirmationConfirm"));
    ASSERT_EQ(puts(), 1u);
    EXPECT_EQ(services->transport->paths("PUT")[0], "/api/devices/dev-1/scopes/sre-reach");
    EXPECT_TRUE(model->scopes().scopes(model->organizations().rows()[0])->holds(DeviceScope::sreReach));
}

TEST_F(PanelTest, TheHeaderOpensTheDashboardAfterClosing) {
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    click(item("menuHeader"));
    EXPECT_FALSE(panel->isVisible());
    // The header opens the dashboard's address once, after the panel has closed.
    EXPECT_EQ(urls->opened, std::vector<std::string>{"https://velto.example"});
}

TEST_F(PanelTest, CopyVersionPutsExactlyTheCopyTextOnTheClipboard) {
    // One installed harness with a version string and a signed-in state.
    services->detected = {
        HarnessStatus::installed(HarnessKind::codex, "/bin/codex", "codex-cli 0.46.0", LoginState::signedIn)};
    loop.run(model->harnesses().refresh());
    makeStatusItem();
    openPanel();
    QGuiApplication::clipboard()->setText("something else");
    // The right button opens the row's context menu.
    click(item("harness-codex"), Qt::RightButton);
    click(entry("copyVersion"));
    // The clipboard holds the harness's display name and version, and nothing more.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Codex codex-cli 0.46.0");
}

class AddOnPanelTest : public PanelFixture {
protected:
    // The agent resources are placed before the fixture's setup runs, so that setup finds them.
    void SetUp() override {
        offerAddOns(*services);
        PanelFixture::SetUp();
    }
};

TEST_F(AddOnPanelTest, TheSwitchIsOfferedForInstalledToolsAndFollowsTheChoice) {
    services->detected = {
        HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "2.1.4", LoginState::signedIn),
        HarnessStatus::notInstalled(HarnessKind::muse)};
    loop.run(model->harnesses().refresh());
    makeStatusItem();
    openPanel();
    click(item("harness-claude-code"), Qt::RightButton);
    auto* addOn = entry("agentSwitch");
    ASSERT_TRUE(addOn);
    EXPECT_EQ(addOn->property("text").toString(), "Add Velto to Claude Code");
    // The entry is no narrower than it needs, so its title is not cut where the menu meets the
    // window's edge.
    EXPECT_GE(addOn->width(), addOn->implicitWidth()) << "the menu is not narrowed at the window's edge";
    click(addOn);
    // Clicking the switch adds the harness kind to the monitored agents; the reopened menu offers
    // removal, and clicking again takes it out.
    EXPECT_EQ(model->preferences().monitoredAgents().count(HarnessKind::claudeCode), 1u);
    click(item("harness-claude-code"), Qt::RightButton);
    EXPECT_EQ(entry("agentSwitch")->property("text").toString(), "Remove Velto from Claude Code");
    click(entry("agentSwitch"));
    EXPECT_EQ(model->preferences().monitoredAgents().count(HarnessKind::claudeCode), 0u);
    click(item("harness-muse"), Qt::RightButton);
    // A tool that is not installed hides the switch.
    EXPECT_FALSE(entry("agentSwitch")->isVisible()) << "nothing to add to a tool that is not there";
}

// This fixture skips offerAddOns, so even an installed tool hides the switch.
TEST_F(PanelTest, WithoutTheCopysAgentResourcesNoToolOffersTheAddOn) {
    services->detected = {
        HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "2.1.4", LoginState::signedIn)};
    loop.run(model->harnesses().refresh());
    makeStatusItem();
    openPanel();
    click(item("harness-claude-code"), Qt::RightButton);
    EXPECT_FALSE(entry("agentSwitch")->isVisible());
}

TEST_F(PanelTest, AScreenThatGoesClosesThePanel) {
    makeStatusItem();
    openPanel();
    // The signal is emitted by hand as if the primary screen had been removed; the panel must
    // close in response.
    Q_EMIT qGuiApp->screenRemoved(QGuiApplication::primaryScreen());
    EXPECT_FALSE(panel->isVisible());
}

/// No link may be made as the user, and no administrator prompt can be started (no pkexec).
class NoAdministrator final : public CommandLineLinks {
public:
    // No link entry exists, so the tool is not already installed.
    bool hasEntry(const std::filesystem::path&) const override { return false; }
    std::optional<std::filesystem::path> destination(const std::filesystem::path&) const override {
        return std::nullopt;
    }
    void link(const std::filesystem::path&, const std::filesystem::path&) override {
        // A link as the user always fails with the error that asks for an administrator.
        throw CommandLineToolError::needsAdministrator();
    }
    boost::asio::awaitable<void> linkAsAdministrator(std::filesystem::path, std::filesystem::path) override {
        // The co_return makes this a coroutine, so the throw happens when the awaitable runs and
        // reaches whoever awaits it.
        throw CommandLineToolError::failed("/usr/bin/pkexec could not be started: No such file or directory");
        co_return;
    }
};

class RefusedInstallPanelTest : public PanelFixture {
protected:
    void SetUp() override {
        // The install path holds an apostrophe and spaces, so the command shown for running by
        // hand must quote them.
        services->commandLineTool = std::make_shared<CommandLineTool>(
            std::make_shared<NoAdministrator>(), "/opt/Velto's apps/Velto.app/Contents/Resources/velto",
            CommandLineTool::standardLink());
        PanelFixture::SetUp();
    }
};

// The menu closes before the install; its refusal brings the menu back at once, with the command the
// user can run instead.
TEST_F(RefusedInstallPanelTest, ARefusedInstallShowsAtOnceWithTheCommandToRunByHand) {
    makeStatusItem();
    openPanel();
    // Under the install's own row.
    auto* byHand = find(item("command-Install Command Line Tool\u2026")->parentItem(), "byHand");
    ASSERT_TRUE(byHand);
    EXPECT_FALSE(byHand->isVisible());
    // Counts the presenter's requests to be shown, which the refusal raises.
    QSignalSpy shown(menu.get(), &StatusMenuPresenter::asksToBeShown);
    HeardEvents heard;
    click(item("command-Install Command Line Tool\u2026"));
    // The install runs asynchronously; waiting for the request to be shown gives it time to fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0; }));
    settle();
    EXPECT_TRUE(panel->isVisible()) << "the menu closed for the install and came back with its refusal";
    EXPECT_EQ(
        model->commandLine().toolRefusal(),
        "Velto could not install the velto command. /usr/bin/pkexec could not be started: No such file or "
        "directory");
    layOut(panel->window());
    EXPECT_TRUE(byHand->isVisible());
    EXPECT_EQ(find(byHand, "byHandCommand")->property("text").toString().toStdString(),
              "sudo ln -s '/opt/Velto'\\''s apps/Velto.app/Contents/Resources/velto' /usr/local/bin/velto");
    // A screen reader hears it as it comes, and finds it on its command.
    const auto refusal = QString::fromStdString(*model->commandLine().toolRefusal());
    // The refusal must be among the announcements heard since the click, with the full listing
    // shown on failure.
    EXPECT_TRUE(heard.heard(refusal)) << heard.listing();
    const auto install =
        ScreenReader(panel->window()).find(QAccessible::Button, "Install Command Line Tool\u2026");
    ASSERT_TRUE(install);
    EXPECT_TRUE(install->description.contains(refusal)) << install->description.toStdString();
}

} // namespace
} // namespace velto::testing
