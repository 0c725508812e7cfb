// The setup window over a fake model, with real clicks under the offscreen platform.
#include "VeltoDesktop/Desktop/DesktopUrlOpening.hpp"
#include "VeltoDesktop/Presentation/Tint.hpp"
#include "VeltoDesktop/Views/ColorContrast.hpp"
#include "VeltoDesktop/Windows/Setup/SetupWindowGeometry.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <qpa/qwindowsysteminterface.h>
#include <utility>

#include "LinkAppearance.hpp"
#include "ScreenReader.hpp"
#include "SetupWindowFixture.hpp"
#include "ShownFocus.hpp"

namespace velto::testing {
namespace {

// Adds helpers to the fixture: Tab navigation, the step on show, a search for controls in that
// step only, and typing an address. Each helper settles after its input, so layout, focus and
// scrolling have finished before the caller checks anything.
class SetupWindowTest : public SetupWindowFixture {
protected:
    /// Presses Tab until the control has the keys; false when Tab never reaches it.
    bool tabTo(QQuickItem* control) {
        // At most 30 presses, each followed by settle(), so that focus moves and any scroll it
        // causes finish before the next check. A control that Tab never reaches stops the loop
        // after 30 presses, and the function returns false.
        for (int press = 0; press < 30 && !control->hasActiveFocus(); ++press) {
            QTest::keyClick(window->window(), Qt::Key_Tab);
            settle();
        }
        return control->hasActiveFocus();
    }
    /// The view of the step shown now.
    QQuickItem* currentView() {
        // The step area exposes the current step's view as a QObject property. qvariant_cast
        // returns null when that property holds no item.
        return qvariant_cast<QQuickItem*>(item("stepArea")->property("currentView"));
    }
    /// The control of that name in the step shown now (the controls of a stage that went may linger
    /// until their deletion), or null.
    QQuickItem* inStep(const QString& name) {
        // Searches the visual tree depth first from the current step's view, using childItems()
        // rather than findChild(), so items that repeaters made are found too. A null start, as
        // when no view is set, is skipped at the next check.
        std::vector<QQuickItem*> pending{currentView()};
        while (!pending.empty()) {
            auto* next = pending.back();
            pending.pop_back();
            if (!next)
                continue;
            // Only a visible item matches. A hidden control of an earlier stage with the same
            // object name, still waiting for deletion, is passed over and the search goes on.
            if (next->objectName() == name && next->isVisible())
                return next;
            const auto children = next->childItems();
            pending.insert(pending.end(), children.begin(), children.end());
        }
        // The failure is recorded here, and null is returned for the caller's ASSERT. A step
        // without the control therefore fails once, with its name, and the test does not crash.
        ADD_FAILURE() << "no " << name.toStdString() << " in the step shown";
        return nullptr;
    }
    // The click gives the field the keys first. Each character is then sent as its own key click,
    // and settle() runs once after the last one.
    void typeAddress(const std::string& address) {
        click(item("addressField"));
        for (const char key : address)
            QTest::keyClick(window->window(), key);
        settle();
    }
};

// Checks the window in its first state: the title, a width of exactly 800, and a height of at
// least the 560 floor.
TEST_F(SetupWindowTest, OpensInTheDesktopsFrameWithItsTitleCloseAndMinimiseButNoMaximise) {
    auto& view = shown();
    settle();
    EXPECT_EQ(view.title(), "Set Up Velto");
    EXPECT_EQ(view.width(), 800);
    EXPECT_GE(view.height(), 560);
    // The same least and greatest size: the desktop offers neither resizing nor maximise.
    EXPECT_EQ(view.minimumSize(), view.size());
    EXPECT_EQ(view.maximumSize(), view.size());
    const auto flags = view.flags();
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "only the buttons named";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Finds no item named closeBead anywhere in the window, which item() searches through both
    // object children and the visual tree.
    EXPECT_FALSE(item("closeBead")) << "no window controls of its own";
}

// heightFor(wanted, available) takes the wanted height, raised to a floor of 560 and capped at the
// available height. For example, 300 gives 560, 700 stays 700, and 1200 with 1000 available gives
// 1000. The last row, 700 wanted with 500 available, gives 500, so the cap wins over the floor.
TEST(SetupWindowHeightTest, FollowsTheContentFromTheLeastHeightToTheScreens) {
    struct Row {
        int wanted;
        int available;
        int height;
    };
    const Row rows[] = {
        {300, 1000, 560}, {560, 1000, 560}, {700, 1000, 700}, {1200, 1000, 1000}, {700, 500, 500}};
    for (const auto& row : rows)
        EXPECT_EQ(SetupWindowGeometry::heightFor(row.wanted, row.available), row.height)
            << row.wanted << " wanted, " << row.available << " available";
}

// The window's own rectangle with the desktop's frame around it: the whole frame inside the available
// area, centred at first, then kept where it is unless that leaves the area.
TEST(SetupWindowGeometryTest, KeepsTheWholeFrameInsideTheAvailableArea) {
    // The frame is 4 on the left, right and bottom and 30 on top for the title bar, so the frame
    // adds 8 to the width and 34 to the height.
    const QMargins titled(4, 30, 4, 4);
    const QRect fullHd(0, 0, 1920, 1080);
    // 1920 × 1080 at a scale of 2 under a 28-point top panel.
    const QRect doubled(0, 14, 960, 526);
    struct Row {
        const char* what;
        QSize wanted;
        QRect available;
        QMargins frame;
        std::optional<QPoint> placed;
        QRect geometry;
    };
    // Traces of the first rows. Centred with the frame: (1920 − 808) / 2 + 4 = 560 and (1080 −
    // 734) / 2 + 30 = 203. Without a frame: (1920 − 800) / 2 = 560 and (1080 − 700) / 2 = 190. Too
    // tall when doubled: 526 − 34 = 492 high, placed at y 14 + 30 = 44 and x (960 − 808) / 2 + 4 =
    // 80.
    const Row rows[] = {
        {"fits: centred with its frame", {800, 700}, fullHd, titled, std::nullopt, QRect(560, 203, 800, 700)},
        {"without a frame", {800, 700}, fullHd, {}, std::nullopt, QRect(560, 190, 800, 700)},
        {"too tall at a scale of 2: as tall as the area less the frame, title bar at its top",
         {800, 900},
         doubled,
         titled,
         std::nullopt,
         QRect(80, 44, 800, 492)},
        {"the least height is no reason to leave the area",
         {800, 300},
         QRect(0, 0, 1024, 500),
         titled,
         std::nullopt,
         QRect(112, 30, 800, 466)},
        {"a shown window stays where it is",
         {800, 700},
         fullHd,
         titled,
         QPoint(100, 100),
         QRect(100, 100, 800, 700)},
        {"one whose title bar went under the panel comes down",
         {800, 700},
         doubled,
         titled,
         QPoint(80, 0),
         QRect(80, 44, 800, 492)},
        {"one off the bottom right comes back",
         {800, 600},
         fullHd,
         titled,
         QPoint(1500, 900),
         QRect(1116, 476, 800, 600)},
        {"a narrow area: narrower too",
         {800, 600},
         QRect(0, 0, 683, 384),
         titled,
         std::nullopt,
         QRect(4, 30, 675, 350)},
        {"no narrower than 800", {500, 600}, fullHd, titled, std::nullopt, QRect(560, 253, 800, 600)},
        {"wider for a larger font", {1100, 700}, fullHd, titled, std::nullopt, QRect(410, 203, 1100, 700)},
        {"wider, as far as the area goes",
         {1100, 700},
         doubled,
         titled,
         std::nullopt,
         QRect(4, 44, 952, 492)},
    };
    // More traces. Off the bottom right: x is pulled back to 1920 − 4 − 800 = 1116 and y to 1080 −
    // 4 − 600 = 476. For the narrow area the size is 683 − 8 = 675 by 384 − 34 = 350, at (4, 30).
    // A wanted width of 500 is raised to 800, and y is (1080 − 634) / 2 + 30 = 253.
    for (const auto& row : rows) {
        // fit() takes the wanted size, the available area, the frame margins and, for a window
        // already shown, where it stands; std::nullopt means it is placed for the first time.
        const auto geometry = SetupWindowGeometry::fit(row.wanted, row.available, row.frame, row.placed);
        EXPECT_EQ(geometry, row.geometry) << row.what;
        // Beyond the exact rectangle, each row also has to keep the whole frame, window plus
        // margins, inside the available area.
        EXPECT_TRUE(row.available.contains(geometry.marginsAdded(row.frame))) << row.what;
    }
}

// The height is read once after the first settle(). Each later step, reached with advance(), has
// to keep that same height and its fixed minimum and maximum sizes.
TEST_F(SetupWindowTest, EveryStepIsShownAtTheTallestStepsHeight) {
    // A screen that holds the tallest step.
    screenName = QStringLiteral("scale-1");
    // One organization and two installed harnesses give each step content without the long names
    // the scale tests use.
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.harnessList = {installedHarness(HarnessKind::claudeCode), installedHarness(HarnessKind::codex)};
    auto& view = shown();
    settle();
    const int height = view.height();
    // With the model's default tool and login states the flow has five steps. With the tool
    // installed and login unavailable, as in the pairing test below, it has three.
    ASSERT_EQ(window->flow()->steps().size(), 5u);
    double tallest = 0;
    for (std::size_t index = 0; index < window->flow()->steps().size(); ++index) {
        if (index > 0)
            window->flow()->advance();
        settle();
        SCOPED_TRACE(index);
        ASSERT_EQ(window->flow()->step(), window->flow()->steps()[index]);
        EXPECT_EQ(view.height(), height) << "one height for every step";
        EXPECT_EQ(view.minimumSize(), view.size());
        EXPECT_EQ(view.maximumSize(), view.size());
        // Keeps the largest wantedHeight of the steps as they first show. The lend step adds to it
        // before its consents are switched on.
        tallest = std::max(tallest, currentView()->property("wantedHeight").toDouble());
        if (window->flow()->step() == SetupStep::federation) {
            // Measured as it opens, with nothing switched on: the consents shown make the step
            // scroll, not the window grow.
            for (auto scope :
                 {DeviceScope::sreQuestions, DeviceScope::sreInvestigations, DeviceScope::sreReach})
                window->flow()->federation()->setAgreement(scope, true);
            settle();
            EXPECT_EQ(view.height(), height) << "the window keeps its height";
            // With all three agreements on, the lend step wants more than every step measured so
            // far. The window still has not grown, so the extra height is scrolled.
            EXPECT_GT(currentView()->property("wantedHeight").toDouble(), tallest) << "the step scrolls";
        }
    }
    EXPECT_DOUBLE_EQ(view.rootObject()->property("tallestStep").toDouble(), tallest);
    // The window height is the tallest step plus 52 + 48 + 40 + 24 = 164 for the header, footer
    // and margins, rounded up. For example, a tallest step of 420.3 gives ceil(584.3) = 585.
    EXPECT_EQ(height, static_cast<int>(std::ceil(52 + 48 + tallest + 40 + 24)))
        << "the tallest step's, with the header and the footer";
    EXPECT_GT(height, 560) << "the lend step's points, chips and kinds of work want more than 560";
    // Going back a step after the loop must not change the height either.
    window->flow()->goBack();
    settle();
    EXPECT_EQ(view.height(), height);
}

// A window of fixed size keeps its size and its place once shown: pairing with organizations whose
// names make a step want more makes that step scroll, not the window grow under a compositor that
// placed it at its first size.
TEST_F(SetupWindowTest, PairingKeepsTheWindowsSizeAndPlace) {
    // Records the geometry and the root's tallestStep once the window is shown. The window's size
    // then has to hold while the measurement changes.
    screenName = QStringLiteral("scale-1");
    auto& view = shown();
    settle();
    const auto geometry = view.geometry();
    const double measuredBefore = view.rootObject()->property("tallestStep").toDouble();
    std::vector<Enrollment> joined;
    for (const char* name :
         {"Northwind Continental Robotics Holding", "Contoso Pharmaceuticals International",
          "Fabrikam Logistics and Freight Forwarding", "Tailspin Aerospace Engineering"})
        joined.push_back(sampleEnrollment(std::string("d-") + name, name));
    model.setEnrollments(joined);
    settle();
    // The test means something only if the long names really raised the measurement. It stops here
    // if they did not.
    ASSERT_GT(view.rootObject()->property("tallestStep").toDouble(), measuredBefore)
        << "the names make a step want more";
    EXPECT_EQ(view.geometry(), geometry) << "the same size, in the same place";
    EXPECT_EQ(view.minimumSize(), geometry.size());
    EXPECT_EQ(view.maximumSize(), geometry.size());
    // The next step also keeps the geometry.
    window->flow()->advance();
    settle();
    EXPECT_EQ(view.geometry(), geometry);
}

// The steps are measured again once for any number of changes in a turn of the event loop, and not
// for a change of the model that changes nothing they show (an organization's connection).
TEST_F(SetupWindowTest, MeasuresTheStepsOnceForABurstOfChangesAndNotForAConnectionsState) {
    // The spy is attached only after the first show and settle(), so the window's first
    // measurement is not counted.
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    auto& view = shown();
    settle();
    QSignalSpy measured(window.get(), &SetupWindow::measured);
    // Both change signals are emitted with nothing in the model changed, and the steps must not be
    // measured again.
    Q_EMIT model.organizationsChanged();
    Q_EMIT model.harnessesChanged();
    settle();
    EXPECT_EQ(measured.count(), 0) << "nothing the steps show changed";

    // A burst before one settle(): a renamed organization, a second harness, a second
    // organization, an application font change event, and a width change that is undone straight
    // away. All of it has to end in exactly one measured signal.
    model.setEnrollments({sampleEnrollment("d1", "Acme Corporation")});
    model.harnessList.push_back(installedHarness(HarnessKind::codex));
    Q_EMIT model.harnessesChanged();
    model.setEnrollments({sampleEnrollment("d1", "Acme Corporation"), sampleEnrollment("d2", "Contoso")});
    QEvent fontChange(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(QGuiApplication::instance(), &fontChange);
    // Setting 700 and then 800 leaves the width as it was, but it still falls within the burst the
    // single measurement covers.
    view.rootObject()->setWidth(700);
    view.rootObject()->setWidth(800);
    settle();
    EXPECT_EQ(measured.count(), 1);
}

/// The height of each window as it is shown.
class ShownHeights final : public QObject {
public:
    // Installed on the application, the filter sees events for every object. It records the height
    // of each QWindow at its Show event, and it always passes the event on through the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* shown = qobject_cast<QWindow*>(watched))
                heights.push_back(shown->height());
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<int> heights;
};

// Sets up a pair step that wants more than 560 from its first frame, then checks that the window
// showed only once, at its final height.
TEST_F(SetupWindowTest, OpensAtTheHeightOfTheStepItShowsFirst) {
    // A link of ten codes to a server of a long address waits for confirmation: the pair step wants
    // more than 560.
    std::vector<EnrollmentCode> codes;
    // Ten codes that differ in one digit: "7KQ2-MX0D" through "7KQ2-MX9D".
    for (int index = 0; index < 10; ++index)
        codes.push_back(EnrollmentCode::fromTyped("7KQ2-MX" + std::string(1, "0123456789"[index]) + "D"));
    std::string address = "https://velto.example";
    // Twelve "/workspace-N" segments make the server address long enough to wrap.
    for (int segment = 0; segment < 12; ++segment)
        address += "/workspace-" + std::to_string(segment);
    model.setPrompt(EnrollmentPrompt::confirming(
        EnrollmentGate(EnrollmentLink::fromCodes(VeltoServer::fromAddress(address), codes))));
    screenName = QStringLiteral("scale-1");
    ShownHeights shownHeights;
    // The filter is installed only while shown() runs, so it records the shows that opening the
    // window makes and no later ones.
    QGuiApplication::instance()->installEventFilter(&shownHeights);
    auto& view = shown();
    QGuiApplication::instance()->removeEventFilter(&shownHeights);
    settle();
    ASSERT_GT(view.rootObject()->property("wantedHeight").toDouble(), 560);
    // Exactly one Show, at the height the window has after settling. A shorter first frame
    // followed by a taller one would record two heights, or a different one.
    EXPECT_EQ(shownHeights.heights, std::vector<int>{view.height()})
        << "no second, taller frame after the first";
}

// With the tool installed and login unavailable, the flow has three steps: pair, lend and
// monitoring.
TEST_F(SetupWindowTest, PairsLendsAndFinishesWithRealClicks) {
    model.toolState = CommandLineToolState::installed;
    model.loginState = LoginItemState::unavailable;
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    model.joins = {sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
    shown();
    settle();
    ASSERT_EQ(window->flow()->steps().size(), 3u);

    click(item("addressField"));
    for (const char key : std::string("velto.example"))
        QTest::keyClick(window->window(), key);
    settle();
    EXPECT_EQ(window->flow()->pair()->address(), "velto.example");
    click(item("signInAndPair"));
    EXPECT_EQ(opener.opened,
              std::vector<std::string>{"https://velto.example/organization/settings/devices?pair=mac"});
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::waitingForBrowser);

    // The link the page hands over, as the model takes it; held for a moment.
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    hold->fire();
    settle();
    click(item("pairThisMac"));
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::paired);

    // The calls are cleared once pairing is done, so the list checked at the end holds only what
    // the three footer buttons caused.
    model.calls.clear();
    clickFooter("footerPrimary", "Continue");
    EXPECT_EQ(window->flow()->step(), SetupStep::federation);
    clickFooter("footerPrimary", "Lend My Subscriptions");
    EXPECT_EQ(window->flow()->step(), SetupStep::monitoring);
    clickFooter("footerPrimary", "Finish Setup");
    // The exact order: lending is stored and announced, agreements and monitored agents are set,
    // and setup is marked finished before dismissPrompt.
    EXPECT_EQ(model.calls,
              (std::vector<std::string>{"setLendsSubscriptions true", "announceHello", "announced",
                                        "agreeEverywhere ", "agreed", "setMonitoredAgents claude-code",
                                        "reconcileAgents", "setHasFinishedSetup true", "dismissPrompt"}))
        << "stored finished, then the window closes and takes the joined prompt with it";
    // window() is null once the view has closed. The SetupWindow object itself still exists.
    EXPECT_FALSE(window->window()) << "the window closed";
}

// A second link in place of the first says so above its server, and a click meant for the first does
// not pair with the second until the wait has run out.
TEST_F(SetupWindowTest, ALinkThatReplacesTheOneShownSaysSoAndTakesNoClickAtFirst) {
    // Only the model's joins and tool state are set. The notice is then checked across two
    // proposals: a first link, and a second one for another server.
    model.toolState = CommandLineToolState::installed;
    model.joins = {sampleEnrollment("d1", "Acme")};
    shown();
    settle();
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    auto* notice = item("pairReplacedNotice");
    ASSERT_TRUE(notice);
    // The notice item exists from the first link on, but it stays hidden until a link takes the
    // place of another.
    EXPECT_FALSE(notice->isVisible()) << "a first link replaced nothing";
    hold->fire();
    settle();
    EXPECT_TRUE(item("pairThisMac")->property("usable").toBool());

    // A second link, to another server and with another code, arrives while the first is shown and
    // usable.
    model.propose(EnrollmentLink::fromCodes(VeltoServer::fromAddress("https://other.example/"),
                                            {EnrollmentCode::fromTyped("AAAA-1111")}));
    settle();
    notice = item("pairReplacedNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("text").toString(), "A new link replaced the one shown before.");
    // The new link restarts the hold, so the button the user was about to click is held again.
    EXPECT_TRUE(hold->isRunning);
    EXPECT_FALSE(item("pairThisMac")->property("usable").toBool());
    model.calls.clear();
    click(item("pairThisMac"));
    // The click during the hold leaves the stage at confirming and adds no call to the model.
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::confirming) << "held: no pairing";
    EXPECT_TRUE(model.calls.empty());

    // Once this hold runs out, one click makes exactly one confirmEnrollment call.
    hold->fire();
    settle();
    EXPECT_TRUE(item("pairThisMac")->property("usable").toBool());
    click(item("pairThisMac"));
    EXPECT_EQ(model.calls, std::vector<std::string>{"confirmEnrollment"});
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::paired);
}

// Any page can open a link, and the setup window comes to the front with the keys: keys typed into the
// page or a click meant for it must not pair. However the link came to be shown, "Pair This Computer"
// takes nothing (click, Return or Space after Tab from where the keys start, or a screen reader's press)
// until the hold has run out, and then takes each of them.
TEST_F(SetupWindowTest, PairThisComputerTakesNothingForAMomentAfterEveryAppearance) {
    // shownLink is the link every case ends on; its code is checked before each press. earlierLink
    // is used only to build the state before it.
    const auto shownLink = sampleLink({"7KQ2-MX9D"});
    const auto earlierLink = sampleLink({"AAAA-1111"});
    const auto acme = std::vector<Enrollment>{sampleEnrollment("d1", "Acme")};
    // Confirmation is detected by any confirmEnrollment among the model's calls, which are cleared
    // before each press.
    const auto hasConfirmed = [&] {
        return std::count(model.calls.begin(), model.calls.end(), "confirmEnrollment") > 0;
    };
    using Appearance = LinkAppearance;
    // Shows the link in that way, with the keys where the step puts them.
    const auto appear = [&](Appearance appearance) {
        switch (appearance) {
        case Appearance::firstLink:
            break;
        case Appearance::afterClosing:
            model.propose(earlierLink);
            hold->fire();
            settle();
            window->window()->close();
            settle();
            ASSERT_FALSE(window->window());
            shown();
            settle();
            break;
        case Appearance::afterCancel:
            model.propose(earlierLink);
            hold->fire();
            settle();
            click(inStep("cancelPairing"));
            break;
        case Appearance::afterFailure:
            model.joins = {};
            model.propose(earlierLink);
            hold->fire();
            settle();
            click(inStep("pairThisMac"));
            ASSERT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::failed);
            model.joins = acme;
            break;
        // The link is shown and its hold is run out first. Leaving the window and coming back must
        // then start a new hold. The case returns early, so shownLink is not proposed a second
        // time.
        case Appearance::focusRegained:
            model.propose(shownLink);
            hold->fire();
            settle();
            // The focus goes to another application's window and comes back, as the window manager tells Qt.
            QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
            QWindowSystemInterface::flushWindowSystemEvents();
            settle();
            ASSERT_FALSE(window->window()->isActive());
            QWindowSystemInterface::handleWindowActivated(window->window(), Qt::ActiveWindowFocusReason);
            QWindowSystemInterface::flushWindowSystemEvents();
            settle();
            return;
        case Appearance::replacingLink:
            model.propose(earlierLink);
            hold->fire();
            settle();
            break;
        }
        model.propose(shownLink);
        settle();
    };
    enum class Press { click, returnKey, space, screenReader };
    // Four ways to press the button, each with a name for the trace.
    const std::pair<Press, const char*> presses[] = {
        {Press::click, "a click"},
        {Press::returnKey, "Tab, Return"},
        {Press::space, "Tab, Space"},
        {Press::screenReader, "a screen reader's press"},
    };
    // The accessible description of the button named "Pair This Computer", or an empty string when
    // a screen reader finds no such button.
    const auto said = [&] {
        const auto button = ScreenReader(window->window()).find(QAccessible::Button, "Pair This Computer");
        return button ? button->description : QString();
    };
    // Return and Space share one path: a single Tab from Cancel, where the keys start as checked
    // before each press, and then the key.
    const auto pressPair = [&](Press press) {
        switch (press) {
        case Press::click:
            click(inStep("pairThisMac"));
            return;
        case Press::returnKey:
        case Press::space:
            QTest::keyClick(window->window(), Qt::Key_Tab);
            QTest::keyClick(window->window(), press == Press::space ? Qt::Key_Space : Qt::Key_Return);
            settle();
            return;
        case Press::screenReader: {
            const auto button =
                ScreenReader(window->window()).find(QAccessible::Button, "Pair This Computer");
            ASSERT_TRUE(button);
            ScreenReader::act(*button, QAccessibleActionInterface::pressAction());
            settle();
            return;
        }
        }
    };

    shown();
    // Every appearance from LinkAppearance.hpp is tried with each of the four presses, once within
    // the hold and once after it has been fired.
    for (const auto& [appearance, appearanceName] : linkAppearances) {
        for (const auto& [press, pressName] : presses) {
            for (const bool elapsed : {false, true}) {
                SCOPED_TRACE(std::string(appearanceName) + ", " + pressName +
                             (elapsed ? ", once the hold ran out" : ", within the hold"));
                // Resets before each case: joins restored so a confirmation can succeed, no prompt
                // and no enrollments, so the pair step starts again from its address stage.
                model.joins = acme;
                model.setPrompt(std::nullopt);
                model.setEnrollments({});
                settle();
                appear(appearance);
                ASSERT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::confirming);
                ASSERT_EQ(window->flow()->pair()->confirmation().value("tileCode").toString(), "7KQ2-MX9D");
                // Each case has to leave the window active and the keys on Cancel before the
                // button is pressed.
                ASSERT_TRUE(window->window()->isActive());
                auto* cancel = inStep("cancelPairing");
                ASSERT_TRUE(cancel && cancel->hasActiveFocus()) << "the keys start on Cancel";
                auto* pairButton = inStep("pairThisMac");
                ASSERT_TRUE(pairButton);
                ASSERT_TRUE(hold->isRunning);
                // The hold's duration is 1000 ms in every case. It never runs out by itself,
                // because the timer is the fixture's manual one.
                EXPECT_EQ(hold->duration, std::chrono::milliseconds(1000));
                model.calls.clear();
                if (elapsed) {
                    hold->fire();
                    settle();
                    EXPECT_TRUE(pairButton->property("usable").toBool());
                    // Once the hold has run out, the screen reader hears the flow's announcement,
                    // not the held message.
                    EXPECT_EQ(said(), window->flow()->announcement());
                } else {
                    EXPECT_FALSE(pairButton->property("usable").toBool()) << "held: it looks held";
                    EXPECT_EQ(said(), "Held for a moment, so that a key or click meant for another window "
                                      "cannot confirm it.")
                        << "a screen reader hears why";
                }
                // One press. After it, pairing must have happened only when the hold had already
                // been fired.
                pressPair(press);
                if (elapsed) {
                    EXPECT_TRUE(hasConfirmed());
                    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::paired);
                } else {
                    EXPECT_FALSE(hasConfirmed()) << "nothing paired";
                    EXPECT_NE(window->flow()->pair()->stage().kind(), PairStage::Case::paired);
                }
            }
        }
    }
}

// Runs the desktop opener against a shell script in a temporary folder. The script first exits
// with 3 and then with 0.
TEST_F(SetupWindowTest, APageTheDesktopsOpenerRefusesIsShownNotWaitedFor) {
    // A stand-in for xdg-open that has no method for the page ("exit 3"), then one that takes it.
    QTemporaryDir folder;
    const auto script = folder.filePath("xdg-open");
    const auto standIn = [&](const char* body) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        // The script is given owner read, write and execute permission, so that it can be run
        // directly by path.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    standIn("exit 3");
    // desktop is a local and is destroyed when the test body ends, before TearDown resets the
    // window. That is why the window is reset at the end of the body.
    DesktopUrlOpening desktop(script, std::chrono::minutes(1));
    // Set before shown(), since makeWindow() reads pageOpener when it builds the flow's
    // dependencies.
    pageOpener = &desktop;
    shown();
    settle();
    const auto page = std::string("https://velto.example/organization/settings/devices?pair=mac");

    click(item("addressField"));
    for (const char key : std::string("velto.example"))
        QTest::keyClick(window->window(), key);
    click(item("signInAndPair"));
    // qWaitFor processes events while it polls, for up to ten seconds. The refusal from the script
    // comes back through the event loop, not during the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->flow()->pair()->unopenedPage().has_value(); }, 10'000));
    settle();
    EXPECT_EQ(window->flow()->pair()->unopenedPage(), page);
    // A refused page leaves the stage at address rather than waiting for a browser that was never
    // opened.
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::address) << "nothing to wait for";
    auto* shownPage = item("unopenedPage");
    ASSERT_TRUE(shownPage);
    EXPECT_TRUE(shownPage->isVisible());
    EXPECT_EQ(shownPage->property("text").toString().toStdString(), page);

    // The script is rewritten in place with "exit 0", so the same opener now reports success.
    standIn("exit 0");
    click(item("signInAndPair"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->flow()->pair()->isWaitingForBrowser(); }, 10'000));
    settle();
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::waitingForBrowser);
    // After a successful open, unopenedPage is cleared again.
    EXPECT_FALSE(window->flow()->pair()->unopenedPage());
    window.reset(); // before the opener it uses
}

// Switches each scope on in turn, after scrolling it into view with the wheel. Its consent, which
// appears, must then come into view whole, with its switch.
TEST_F(SetupWindowTest, AScopeSwitchedOnBringsItsWholeConsentIntoTheStepsView) {
    // A short screen, so that the lend step scrolls.
    screenName = QStringLiteral("scale-2");
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    shown();
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::federation);
    // The scroller is read once, right after advancing. Every viewport check after that maps its
    // rectangle into scene coordinates again.
    auto* scroller = qvariant_cast<QQuickItem*>(item("stepArea")->property("currentScroller"));
    ASSERT_TRUE(scroller);
    const auto viewport = [&] {
        return scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
    };
    const auto sceneRect = [](QQuickItem* shown) {
        return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
    };

    // Every wheel event gets a timestamp 200 ms later than the last, so each has a time after the
    // one before it.
    quint64 wheelTime = 10'000;
    for (const auto* scope : {"sre-questions", "sre-investigations", "sre-reach"}) {
        const auto switchName = std::string("scope-") + scope;
        const auto consentName = std::string("consent-") + scope;
        auto* toggle = item(switchName.c_str());
        ASSERT_TRUE(toggle) << scope;
        const auto inView = [&] { return viewport().contains(sceneRect(toggle)); };
        // The user scrolls the step down to the switch first, with the wheel.
        for (int turn = 0; turn < 20 && !inView(); ++turn) {
            const auto centre = viewport().center();
            // An angle delta of (0, −40) with no pixel delta rolls the wheel toward the user,
            // scrolling the content toward its end. At most 20 turns are sent.
            QWheelEvent wheel(centre, window->window()->mapToGlobal(centre), QPoint(), QPoint(0, -40),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(wheelTime += 200);
            QGuiApplication::sendEvent(window->window(), &wheel);
            settle();
        }
        ASSERT_TRUE(inView()) << scope << ": its switch is in view before the click";
        click(toggle);
        auto* consent = item(consentName.c_str());
        ASSERT_TRUE(consent && consent->isVisible()) << scope;
        EXPECT_DOUBLE_EQ(consent->height(), consent->property("implicitHeight").toDouble()) << "whole";
        // The viewport is grown by half a pixel at the top and bottom, so fractional scroll
        // positions still count as whole.
        EXPECT_TRUE(viewport().adjusted(0, -0.5, 0, 0.5).contains(sceneRect(consent)))
            << scope << ": its consent comes into view whole";
        EXPECT_TRUE(viewport().contains(sceneRect(toggle))) << scope << ": with its switch";
    }
    // At the end the step's content is taller than its scroller, so the switches really were
    // reached by scrolling.
    EXPECT_GT(scroller->property("contentHeight").toReal(), scroller->height()) << "the step scrolls";
}

TEST_F(SetupWindowTest, TabReachesAScopeSwitchWithItsRingAndSpaceSwitchesItOn) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    shown();
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::federation);
    auto* toggle = item("scope-sre-questions");
    ASSERT_TRUE(toggle);
    // The same loop as tabTo(): at most 30 Tab presses, settling after each.
    for (int press = 0; press < 30 && !toggle->hasActiveFocus(); ++press) {
        QTest::keyClick(window->window(), Qt::Key_Tab);
        settle();
    }
    ASSERT_TRUE(toggle->hasActiveFocus()) << "Tab reaches the switch";
    auto* ring = toggle->findChild<QQuickItem*>("focusRing");
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible()) << "the switch Tab moved to shows its ring";
    // The switch starts off, so the checked state after Space comes from that key.
    EXPECT_FALSE(toggle->property("checked").toBool());
    QTest::keyClick(window->window(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(toggle->property("checked").toBool()) << "Space switches it on";
    auto* consent = item("consent-sre-questions");
    EXPECT_TRUE(consent && consent->isVisible());
}

TEST_F(SetupWindowTest, TabReachesThePairingCodeLinkWhereSpaceAndReturnPressIt) {
    shown();
    settle();
    // Typing the address first is expected to put the pairing code link in the Tab order.
    typeAddress("velto.example");
    auto* link = item("codeEntryToggle");
    ASSERT_TRUE(link);
    ASSERT_TRUE(tabTo(link)) << "Tab reaches \"Have a pairing code?\"";
    auto* ring = link->findChild<QQuickItem*>("focusRing");
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    QTest::keyClick(window->window(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(window->flow()->pair()->showsCodeEntry()) << "Space presses the link";
    EXPECT_TRUE(item("codeField")->isVisible());
    // The link keeps the keys after Space, so the Return that follows goes to it.
    ASSERT_TRUE(link->hasActiveFocus());
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    // Return on the link toggles code entry off again and opens no page. One more Return turns it
    // back on.
    EXPECT_TRUE(opener.opened.empty()) << "Return presses the focused link, not \"Sign In and Pair\"";
    EXPECT_FALSE(window->flow()->pair()->showsCodeEntry());
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(window->flow()->pair()->showsCodeEntry());
    // With the keys forced into the address field, Return now opens the page once, moving the
    // stage on to waiting.
    item("addressField")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(opener.opened.size(), 1u) << "in the field, Return signs in";

    // The waiting stage's link takes the keys too.
    auto* again = item("changeAddress");
    ASSERT_TRUE(again && again->isVisible());
    ASSERT_TRUE(tabTo(again));
    QTest::keyClick(window->window(), Qt::Key_Space);
    settle();
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::address);
}

// For each blue button, its focus ring's ink has to reach the symbol contrast against both the
// button's fill and the window colour, since the ring borders both.
TEST_F(SetupWindowTest, TheFocusRingOfABlueButtonReadsOnTheButtonAndOnTheWindow) {
    const auto windowColour = views->palette().window();
    const auto expectRing = [&](const char* name) {
        SCOPED_TRACE(name);
        auto* button = item(name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(tabTo(button));
        auto* ring = button->findChild<QQuickItem*>("focusRing");
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible());
        const auto ink = ring->property("ink").value<QColor>();
        const auto fill = button->property("fill").value<QColor>();
        EXPECT_EQ(fill, views->palette().accentFill()) << "a blue button";
        EXPECT_GE(ColorContrast::against(ink, fill), ColorContrast::symbol);
        EXPECT_GE(ColorContrast::against(ink, windowColour), ColorContrast::symbol);
    };
    // The join lets the confirmation succeed, so the footer's Continue is reached after pairing.
    model.joins = {sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
    shown();
    settle();
    typeAddress("velto.example");
    expectRing("signInAndPair");
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    hold->fire();
    settle();
    expectRing("pairThisMac");
    // expectRing() has just tabbed onto pairThisMac, so Space presses it.
    QTest::keyClick(window->window(), Qt::Key_Space);
    settle();
    ASSERT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::paired) << "Space pairs";
    expectRing("footerPrimary");
    EXPECT_EQ(item("footerPrimary")->property("text").toString(), "Continue");
}

// On short-1 the lend step scrolls, and Tab has to bring a switch outside the view into it, ring
// and all.
TEST_F(SetupWindowTest, TabOntoASwitchOutOfViewScrollsItIntoViewWithItsRing) {
    // A short screen, where the step scrolls.
    screenName = QStringLiteral("short-1");
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    shown();
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::federation);
    auto* investigations = item("scope-sre-investigations");
    auto* data = item("scope-sre-reach");
    ASSERT_TRUE(investigations && data);
    // The first kind of work on: its consent above makes the step taller than its room.
    window->flow()->federation()->setAgreement(DeviceScope::sreQuestions, true);
    settle();
    ASSERT_TRUE(tabTo(investigations));
    expectShowsFocus(investigations, "Background Investigations");
    QTest::keyClick(window->window(), Qt::Key_Space);
    // Its consent scrolls to the top of the list; Tab comes before that scroll has ended.
    loop.drain();
    animations.advanceBy(100);
    ASSERT_TRUE(investigations->property("checked").toBool());
    ASSERT_TRUE(data->property("usable").toBool());
    // drawnWhole() must report Production Data as not drawn whole at this point, so the Tab that
    // follows has to scroll it in.
    ASSERT_FALSE(drawnWhole(data, sceneRectOf(data))) << "Production Data is out of the list's view";
    QTest::keyClick(window->window(), Qt::Key_Tab);
    settle();
    expectShowsFocus(data, "Production Data, after Tab");
    QTest::keyClick(window->window(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(data->property("checked").toBool());
    expectShowsFocus(data, "Production Data, switched on");
    EXPECT_TRUE(item("consent-sre-reach")->isVisible());
}

TEST_F(SetupWindowTest, EveryScreenOpensWithTheKeysOnItsDefaultControlAndReturnActsWithoutATab) {
    model.toolState = CommandLineToolState::installed;
    model.loginState = LoginItemState::unavailable;
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    model.joins = {sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
    shown();
    settle();
    // Sends one key to the window, then settles.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(window->window(), key);
        settle();
    };
    // The pair step's current stage kind, read again on each call.
    const auto stage = [&] { return window->flow()->pair()->stage().kind(); };

    // The address field, with its ring on its box: the keys type into it, and Return opens the page.
    expectShowsFocus(item("addressField"), "address");
    for (const char key : std::string("velto.example"))
        QTest::keyClick(window->window(), key);
    // Return in the address field opens the page through the recording opener and moves to
    // waiting, with the keys on openAtLogin's sibling openAgain.
    press(Qt::Key_Return);
    EXPECT_EQ(opener.opened.size(), 1u);
    ASSERT_EQ(stage(), PairStage::Case::waitingForBrowser);
    expectShowsFocus(item("openAgain"), "waiting");

    // A link: Cancel, which Return presses; "Pair This Computer" is reached only with Tab.
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    expectShowsFocus(item("cancelPairing"), "confirming");
    press(Qt::Key_Return);
    EXPECT_EQ(stage(), PairStage::Case::address);
    expectShowsFocus(item("addressField"), "address again");

    // A failed prompt puts the keys on Try Again, and Return on it returns to the address stage.
    model.setPrompt(EnrollmentPrompt::failed("Velto did not accept that code."));
    settle();
    expectShowsFocus(item("tryAgain"), "failed");
    press(Qt::Key_Return);
    EXPECT_EQ(stage(), PairStage::Case::address) << "Try Again";

    // This time the hold is fired first. One Tab moves the keys from Cancel to Pair This Computer,
    // and Return pairs.
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    hold->fire();
    settle();
    press(Qt::Key_Tab);
    expectShowsFocus(item("pairThisMac"), "Pair after a Tab");
    press(Qt::Key_Return);
    ASSERT_EQ(stage(), PairStage::Case::paired);

    // Then each step's primary button.
    for (const auto& [step, title] :
         {std::pair{SetupStep::pair, "Continue"}, std::pair{SetupStep::federation, "Lend My Subscriptions"},
          std::pair{SetupStep::monitoring, "Finish Setup"}}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(window->flow()->step(), step);
        auto* primary = item("footerPrimary");
        ASSERT_TRUE(primary);
        EXPECT_EQ(primary->property("text").toString(), title);
        expectShowsFocus(primary, title);
        press(Qt::Key_Return);
    }
    // Only setHasFinishedSetup true is looked for here; the full order of calls is checked in the
    // click test.
    EXPECT_FALSE(window->window()) << "Finish Setup closed the window";
    EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "setHasFinishedSetup true"),
              model.calls.end());
}

TEST_F(SetupWindowTest, TheCodeFieldShowsItsRingOnItsBoxWhenClicked) {
    shown();
    settle();
    // The toggle shows the code field, and a click gives it the keys.
    click(item("codeEntryToggle"));
    auto* field = item("codeField");
    ASSERT_TRUE(field && field->isVisible());
    click(field);
    expectShowsFocus(field, "code");
    auto* ring = field->findChild<QQuickItem*>("focusRing");
    ASSERT_TRUE(ring);
    // The ring is wider than the field itself, so it is drawn around the field's box.
    EXPECT_GT(ring->width(), field->width()) << "around the box the field sits in";
}

TEST_F(SetupWindowTest, TheFramesCloseLeavesSetupUnfinishedAndDropsAWaitingLink) {
    auto& view = shown();
    settle();
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    model.calls.clear();
    // As the desktop's close button asks.
    QCloseEvent asked;
    QGuiApplication::sendEvent(&view, &asked);
    settle();
    EXPECT_FALSE(window->window());
    // Closing dismisses the waiting link's prompt and makes no other call, so setup is not stored
    // as finished.
    EXPECT_EQ(model.calls, std::vector<std::string>{"dismissPrompt"});

    // window still holds the SetupWindow, so shown() shows it again without makeWindow(). The flow
    // then starts at pair.
    shown();
    settle();
    EXPECT_EQ(window->flow()->step(), SetupStep::pair) << "a new window starts again";
}

// A switch that cannot be used looks apart from one that is off and says why: the kind of work that
// widens others under its title, a harness that is not installed when the pointer is over its row; a
// harness chip's orange mark says what it means; and a failed add-on shows under its harness's row.
TEST_F(SetupWindowTest, DisabledControlsLookDisabledAndSayWhy) {
    // harnessOfEveryLook() supplies the signed-out Codex chip and the not-installed Muse row used
    // below.
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.harnessList = harnessOfEveryLook();
    auto& view = shown();
    window->flow()->advance();
    settle();
    const auto trackOf = [&](const char* name) {
        auto* control = item(name);
        return control ? control->findChild<QQuickItem*>("switchTrack") : nullptr;
    };
    // Moves the pointer to the item's centre in scene coordinates, then settles so any hover
    // tooltip can react.
    const auto hoverOver = [&](QQuickItem* target) {
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(&view, centre);
        settle();
    };
    // The tooltip of the item of that name, set to show without the pointer's wait.
    const auto tooltip = [&](const char* owner, const char* name) -> QObject* {
        auto* found = item(owner);
        auto* tip = found ? found->findChild<QObject*>(name) : nullptr;
        if (tip)
            tip->setProperty("delay", 0);
        return tip;
    };

    auto* reach = item("scope-sre-reach");
    auto* questions = item("scope-sre-questions");
    ASSERT_TRUE(reach && questions);
    EXPECT_FALSE(reach->property("usable").toBool());
    // The disabled track colour is compared with an off one and with the palette's disabledFill.
    const auto disabledFill = trackOf("scope-sre-reach")->property("color").value<QColor>();
    const auto offFill = trackOf("scope-sre-questions")->property("color").value<QColor>();
    EXPECT_NE(disabledFill, offFill) << "disabled is not off";
    EXPECT_EQ(disabledFill, views->palette().disabledFill());
    auto* reason = item("reason-sre-reach");
    ASSERT_TRUE(reason && reason->isVisible());
    EXPECT_EQ(reason->property("text").toString(),
              "Turn on Production Questions or Background Investigations first.");
    // Turning Production Questions on makes Production Data usable and hides the reason under its
    // title.
    click(questions);
    EXPECT_TRUE(reach->property("usable").toBool());
    EXPECT_FALSE(reason->isVisible());

    // The Codex chip's signedOutTip stays hidden until the pointer is over that chip; hovering the
    // signed-in Claude Code chip shows neither tip.
    auto* mark = tooltip("chip-codex", "signedOutTip");
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->property("visible").toBool());
    hoverOver(item("chip-claude-code"));
    EXPECT_FALSE(mark->property("visible").toBool()) << "a signed-in harness's chip";
    EXPECT_FALSE(tooltip("chip-claude-code", "signedOutTip")->property("visible").toBool());
    hoverOver(item("chip-codex"));
    EXPECT_TRUE(mark->property("visible").toBool());
    EXPECT_EQ(mark->property("text").toString(), "Signed out: sign in to lend it");
    // Moving the pointer to (2, 2), away from every row, lets the tooltip hide before the next
    // step.
    QTest::mouseMove(&view, QPoint(2, 2));
    settle();

    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::monitoring);
    auto* museSwitch = item("agent-muse");
    ASSERT_TRUE(museSwitch);
    EXPECT_FALSE(museSwitch->property("usable").toBool());
    EXPECT_EQ(trackOf("agent-muse")->property("color").value<QColor>(), views->palette().disabledFill());
    auto* why = tooltip("agentRow-muse", "agentReason-muse");
    ASSERT_TRUE(why);
    hoverOver(museSwitch);
    EXPECT_TRUE(why->property("visible").toBool()) << "over the disabled switch";
    EXPECT_EQ(why->property("text").toString(),
              "Muse is not installed on this computer. Install it, then turn it on here.");
    QTest::mouseMove(&view, QPoint(2, 2));
    settle();
    EXPECT_FALSE(why->property("visible").toBool());

    // Continue, and Claude Code's plugin fails: the step stays and says so under the row. While the
    // add-ons are added the footer's buttons are disabled, each still reading at 3:1.
    model.outcomesAfterPass = std::map<HarnessKind, AgentIntegrationOutcome>{
        {HarnessKind::claudeCode, AgentIntegrationOutcome::failed("claude exited with status 1.")},
        {HarnessKind::codex, AgentIntegrationOutcome::installed()}};
    model.holdsPasses = true;
    clickFooter("footerPrimary", "Continue");
    for (const char* name : {"footerBack", "footerSecondary", "footerPrimary"}) {
        auto* button = item(name);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled()) << name;
        // The disabled buttons are not faded. Each is drawn at full opacity, with its ink still
        // reaching the symbol contrast against the window.
        EXPECT_DOUBLE_EQ(button->opacity(), 1.0) << name;
        EXPECT_GE(ColorContrast::against(button->property("ink").value<QColor>(), views->palette().window()),
                  ColorContrast::symbol)
            << name;
    }
    // Releasing the held pass lets the outcomes arrive. The failure keeps the flow on the
    // monitoring step.
    model.release();
    settle();
    EXPECT_EQ(window->flow()->step(), SetupStep::monitoring);
    auto* failure = item("agentFailure-claude-code");
    ASSERT_TRUE(failure && failure->isVisible());
    EXPECT_EQ(failure->property("text").toString(),
              "Velto could not be added to Claude Code. claude exited with status 1.");
    // Codex installed, so its failure text stays hidden.
    EXPECT_FALSE(item("agentFailure-codex")->isVisible());
}

// An install refused for want of a way to an administrator stays on its step with the refusal and the
// command the user can run in a terminal, which can be selected to copy.
TEST_F(SetupWindowTest, AFailedInstallShowsTheCommandToRunByHand) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.toolState = CommandLineToolState::notInstalled;
    // The install is refused with a reason, and byHand is the command shown for the user to run.
    model.installOutcome = CommandLineToolInstall::refused("pkexec is not installed.");
    model.byHand = "sudo ln -s /opt/velto/bin/velto /usr/local/bin/velto";
    shown();
    // advanceTo() stops at the command line tool step, settling each step on the way.
    advanceTo(SetupStep::commandLineTool);
    auto* byHand = item("byHand");
    ASSERT_TRUE(byHand);
    EXPECT_FALSE(byHand->isVisible()) << "before an install";
    clickFooter("footerPrimary", "Install");
    EXPECT_EQ(window->flow()->step(), SetupStep::commandLineTool);
    // The byHand item is looked up again after the install, and is now expected to be visible.
    byHand = item("byHand");
    ASSERT_TRUE(byHand && byHand->isVisible());
    auto* command = item("byHandCommand");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->property("text").toString(), "sudo ln -s /opt/velto/bin/velto /usr/local/bin/velto");
    // Selectable by mouse but read-only, so the command can be copied and not edited.
    EXPECT_TRUE(command->property("selectByMouse").toBool());
    EXPECT_TRUE(command->property("readOnly").toBool());
}

// What the steps say of the tray is true of the desktop as it is, tray or none, and the last step says
// where Velto is once setup ends.
TEST_F(SetupWindowTest, WhatTheStepsSayOfTheTrayFollowsTheDesktop) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.toolState = CommandLineToolState::installed;
    shown();
    // Advances one step at a time until openAtLogin. The footer note has to be hidden on every
    // step before it.
    while (window->flow()->step() != SetupStep::openAtLogin) {
        EXPECT_FALSE(item("footerNote")->isVisible()) << "only the last step says where Velto goes";
        window->flow()->advance();
        settle();
    }
    // Reads both texts at once: the step's own line about where Velto is, and the footer note.
    const auto texts = [&] {
        return std::vector<QString>{inStep("openAtLoginWhere")->property("text").toString(),
                                    item("footerNote")->property("text").toString()};
    };
    EXPECT_TRUE(item("footerNote")->isVisible());
    EXPECT_EQ(texts(), (std::vector<QString>{"It stays in the tray, with no window of its own.",
                                             "Velto then stays in the tray: click its icon for the menu."}));
    EXPECT_TRUE(window->flow()->openAtLogin()->message().endsWith("it's in the tray before you need it."));

    // Switching off the tray changes both texts and the step's message in place, without moving
    // steps.
    model.setHasTray(false);
    settle();
    EXPECT_EQ(texts(), (std::vector<QString>{"This desktop has no tray: started at login, Velto opens no "
                                             "window. Start it from your applications to see its menu.",
                                             "Velto's menu then opens in a window."}));
    EXPECT_EQ(window->flow()->openAtLogin()->message(),
              "Velto works only while it's running. Have your desktop start it when you log in, and it's "
              "running before you need it.");
    // The flow's announcement follows the current text, so the tray wording from before is gone
    // from it.
    EXPECT_FALSE(window->flow()->announcement().contains("tray before")) << "said as it is shown";
    const auto note = item("footerNote");
    const auto buttons = item("footerSecondary");
    // The note's right edge is at or left of the secondary buttons' left edge, so they share a
    // row.
    EXPECT_LE(note->mapToScene(QPointF(note->width(), 0)).x(), buttons->mapToScene(QPointF(0, 0)).x())
        << "beside the buttons, not under them";
}

// Install says it worked and waits to be left: the buttons that installed it give way to the one that
// goes on.
TEST_F(SetupWindowTest, InstallSaysItWorkedBeforeItMovesOn) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.toolState = CommandLineToolState::notInstalled;
    // This time the install succeeds, and the step has to stay to report it.
    model.installOutcome = CommandLineToolInstall::installed();
    shown();
    advanceTo(SetupStep::commandLineTool);
    clickFooter("footerPrimary", "Install");
    EXPECT_EQ(window->flow()->step(), SetupStep::commandLineTool) << "it stays to say so";
    // The notice is a map: its text and a tint stored as Tint's integer value.
    EXPECT_EQ(window->flow()->commandLineTool()->notice().value("text").toString(),
              "The velto command is installed. Try velto review in a terminal.");
    EXPECT_EQ(window->flow()->commandLineTool()->notice().value("tint").toInt(),
              static_cast<int>(Tint::green));
    // After a successful install the secondary button and the by-hand command are both hidden.
    EXPECT_FALSE(item("footerSecondary")->isVisible()) << "nothing left to say no to";
    EXPECT_FALSE(item("byHand")->isVisible());
    // Return on the button that now has the keys goes on, as a click does.
    auto* primary = item("footerPrimary");
    EXPECT_EQ(primary->property("text").toString(), "Continue");
    clickFooter("footerPrimary", "Continue");
    EXPECT_EQ(window->flow()->step(), SetupStep::openAtLogin);
    // Continue after the install moves on without installing again, so installCommandLineTool
    // appears once among the calls.
    EXPECT_EQ(std::count(model.calls.begin(), model.calls.end(), "installCommandLineTool"), 1);
}

// A switch that cannot be turned on says why on its row, where it is seen without a pointer over it.
TEST_F(SetupWindowTest, AnAgentThatIsNotInstalledSaysWhyInItsRow) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    // One harness installed and Muse not, so the two rows have different captions.
    model.harnessList = {installedHarness(HarnessKind::claudeCode),
                         HarnessStatus::notInstalled(HarnessKind::muse)};
    shown();
    advanceTo(SetupStep::monitoring);
    // inStep() finds the caption only among the visible items of the step shown.
    auto* muse = inStep("agentCaption-muse");
    ASSERT_TRUE(muse);
    EXPECT_EQ(muse->property("text").toString(),
              "Muse is not installed on this computer. Install it, then turn it on here.");
    EXPECT_FALSE(muse->property("truncated").toBool()) << "whole";
    auto* row = inStep("agentRow-muse");
    // The caption's bottom edge is at or above its row's bottom edge in scene coordinates.
    EXPECT_LE(muse->mapToScene(QPointF(0, muse->height())).y(),
              row->mapToScene(QPointF(0, row->height())).y())
        << "inside its row";
    // An installed agent's caption describes what is added, not why it is off.
    EXPECT_EQ(inStep("agentCaption-claude-code")->property("text").toString(),
              "Velto's skills and a pull request hook");
    EXPECT_FALSE(item("agent-muse")->property("usable").toBool());
}

} // namespace
} // namespace velto::testing
