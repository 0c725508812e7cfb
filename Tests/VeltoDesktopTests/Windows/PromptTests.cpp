#include "VeltoDesktop/Windows/Setup/SetupWindow.hpp"

#include <boost/url/parse.hpp>

#include <QScreen>
#include <cmath>

#include "FakeSetupModel.hpp"
#include "LinkAppearance.hpp"
#include "PromptFixture.hpp"
#include "RecordingUrlOpening.hpp"
#include "ScreenReader.hpp"
#include "ShownFocus.hpp"
#include "ShownProposal.hpp"
#include "ShownSetupWindow.hpp"

namespace velto::testing {
namespace {

class PromptTest : public PromptFixture {
protected:
    // Unlike the screen-reader variant, this helper does not lay the window out; tests that need
    // geometry call layOut themselves.
    void propose(const std::string& query) {
        model->enrollment().propose(boost::urls::parse_uri("velto://enroll?" + query).value());
        settle();
    }

    QQuickItem* promptItem(const QString& name) const { return find(window->window()->contentItem(), name); }

    /// A real click; without `drain`, the device side does not run after it.
    void clickPrompt(const QString& name, bool drain = true) {
        auto* target = promptItem(name);
        ASSERT_TRUE(target) << name.toStdString();
        // With drain, the fixture's click is used; the branch below clicks without running the
        // device side.
        if (drain) {
            click(target);
            return;
        }
        // grabWindow renders the scene first, so the item's mapped centre matches what is drawn
        // when the click lands.
        auto* shown = target->window();
        shown->grabWindow();
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(shown, Qt::LeftButton, {}, centre);
        // Five turns of the event loop deliver the click and its effects on the main side only, so
        // any spawned device work stays pending.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    /// Confirms without letting the device side run: the codes stay being spent.
    void startSpending() {
        // The confirmation of the prompt now shown is spawned as a task, and it is only started by
        // the event turns below.
        model->spawn("confirm the enrollment",
                     model->enrollment().confirm(shownProposal(model->enrollment().prompt())));
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    /// The enroll requests sent, leaving out what the listed organization asks of its own server.
    std::vector<HTTPRequest> enrollRequests() const {
        std::vector<HTTPRequest> sent;
        // Requests are matched by path alone, so an enroll sent to any host counts, while every
        // other path is left out.
        for (const auto& request : services->transport->requests()) {
            if (request.url.path() == "/api/devices/enroll")
                sent.push_back(request);
        }
        return sent;
    }

    void routeJoin() {
        Json body{{"deviceId", "dev-9"},
                  {"organization", {{"id", "org-9"}, {"name", "Zeta"}}},
                  {"user", {{"login", "ana"}}}};
        // The same 201 reply as in the screen-reader tests; the tests read Zeta from the joined
        // headline.
        services->transport->route("POST", "/api/devices/enroll", RoutedTransport::reply(201, body.dump()));
    }

    /// The focus goes to another application's window, then comes back to the prompt's, as the
    /// desktop's window manager tells Qt.
    void focusLeavesAndComesBack() {
        // The window must lose activation first; otherwise the reactivation below would change
        // nothing.
        focusAnotherApplication();
        settle();
        ASSERT_FALSE(window->window()->isActive());
        // Activation is delivered as the window system would deliver it, and the flush processes
        // it synchronously before the settle.
        QWindowSystemInterface::handleWindowActivated(window->window(), Qt::ActiveWindowFocusReason);
        QWindowSystemInterface::flushWindowSystemEvents();
        settle();
        ASSERT_TRUE(window->window()->isActive());
    }
};

TEST_F(PromptTest, TheWindowIsTheDialogEnrollThisComputerNotKeptAboveOtherApplications) {
    propose("server=https://velto.example&code=7KQ2-MX9D");
    ASSERT_TRUE(window->window());
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->window()->title(), "Enroll this computer");
    EXPECT_EQ(window->window()->type(), Qt::Dialog);
    // Without WindowStaysOnTopHint, the prompt stays in the normal window stacking.
    EXPECT_FALSE(window->window()->flags() & Qt::WindowStaysOnTopHint)
        << "a failure that comes a minute later does not stay above every application";
    EXPECT_TRUE(window->window()->isActive()) << "it takes the focus when it opens";
    EXPECT_EQ(window->window()->width(), 420);
    // Equal minimum and maximum sizes are what make the window fixed-size.
    EXPECT_EQ(window->window()->minimumSize(), window->window()->maximumSize()) << "not resizable";
}

TEST_F(PromptTest, EscapeClosesTheConfirmationAndReturnDoesNotEnroll) {
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // Escape in the confirming stage closes the window and drops the prompt.
    QTest::keyClick(window->window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(model->enrollment().prompt()) << "closing outside a spend clears the prompt";

    // It opens with the keys on Cancel: Return cancels, as Enroll has no keyboard shortcut.
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // The window is laid out before the focus check, so the focus ring that is shown can be
    // measured.
    layOut(window->window());
    expectShowsFocus(promptItem("promptCancel"), "Cancel");
    // Return acts on the focused Cancel, so the prompt is cleared and no enroll request is
    // recorded.
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(model->enrollment().prompt());
    EXPECT_TRUE(enrollRequests().empty()) << "nothing enrolled";
}

TEST_F(PromptTest, CancelClosesAndEnrollSpendsToJoinedWhereReturnIsDone) {
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // Cancel closes this first prompt before any join is routed, so nothing can be enrolled from
    // it.
    clickPrompt("promptCancel");
    EXPECT_FALSE(window->window()->isVisible());
    routeJoin();
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // The hold is fired before the click; otherwise the click would fall within the hold and be
    // ignored.
    hold->fire();
    clickPrompt("promptEnroll");
    ASSERT_EQ(prompt->stage(), "joined");
    EXPECT_EQ(prompt->headline(), "This computer joined Zeta");
    layOut(window->window());
    expectShowsFocus(promptItem("promptDone"), "Done");
    // In the joined stage, Escape leaves the summary open, and only Return on the focused Done
    // closes it.
    QTest::keyClick(window->window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(window->window()->isVisible()) << "Escape does not close the summary";
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(model->enrollment().prompt());
}

// A page in another tab swaps its own link in while the first is read: the prompt says so, and a click
// meant for the first does not confirm the second until the wait has run out.
TEST_F(PromptTest, ALinkThatReplacesTheOneShownSaysSoAndTakesNoEnrollAtFirst) {
    routeJoin();
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // The notice is looked up by name; it exists but stays hidden for a link that replaced
    // nothing.
    EXPECT_FALSE(promptItem("promptReplacedNotice")->isVisible()) << "a first link replaced nothing";
    hold->fire();
    settle();

    // The first hold has already run out, yet the replacing link restarts it: the stage stays
    // confirming, the authority becomes the new one, and Enroll is not usable again.
    propose("server=https://other.example&code=AAAA-1111");
    ASSERT_EQ(prompt->stage(), "confirming");
    EXPECT_EQ(prompt->authority(), "other.example");
    auto* notice = promptItem("promptReplacedNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("text").toString(), "A new link replaced the one shown before.");
    // The restarted hold asks the timer for 1000 ms.
    EXPECT_EQ(hold->duration, std::chrono::milliseconds(1000));
    EXPECT_FALSE(promptItem("promptEnroll")->property("usable").toBool());

    clickPrompt("promptEnroll");
    EXPECT_EQ(prompt->stage(), "confirming") << "held: the click does not enroll";
    // Tab still moves the focus from Cancel to the held Enroll, so the held button remains
    // reachable by the keys.
    QTest::keyClick(window->window(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(promptItem("promptEnroll")->hasActiveFocus())
        << "held: Tab reaches Enroll, where a screen reader hears why it is held";
    // Neither Space nor Return on the focused, held Enroll leaves the confirming stage.
    for (auto key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(window->window(), key);
        settle();
        EXPECT_EQ(prompt->stage(), "confirming") << "held: no key enrolls";
    }
    EXPECT_TRUE(enrollRequests().empty());

    // Once the hold is fired, Enroll reports usable, and the same keys now act.
    hold->fire();
    settle();
    EXPECT_TRUE(promptItem("promptEnroll")->property("usable").toBool());
    // Now Tab reaches it from Cancel, where the prompt opened, and Return enrolls.
    promptItem("promptCancel")->forceActiveFocus();
    QTest::keyClick(window->window(), Qt::Key_Tab);
    settle();
    ASSERT_TRUE(promptItem("promptEnroll")->hasActiveFocus());
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    ASSERT_EQ(prompt->stage(), "joined");
    ASSERT_FALSE(enrollRequests().empty());
    // Every enroll request went to other.example, so the link enrolled is the replacing one, not
    // the first.
    for (const auto& request : enrollRequests())
        EXPECT_EQ(request.url.host(), "other.example") << "the link shown is the one enrolled";
}

// Any page can open a link, and the prompt comes to the front with the keys: keys typed into the page
// or a click meant for it must not enroll. However the link came to be shown, Enroll takes nothing
// (click, Return or Space after Tab from where the keys start, or a screen reader's press) until the
// hold has run out, and then takes each of them.
TEST_F(PromptTest, EnrollTakesNothingForAMomentAfterEveryAppearance) {
    // The two links carry different codes, so the codes() check below proves that shownLink is the
    // one on screen.
    const std::string shownLink = "server=https://velto.example&code=7KQ2-MX9D";
    const std::string earlierLink = "server=https://velto.example&code=AAAA-1111";
    using Appearance = LinkAppearance;
    // Shows the link in that way, with the keys where the prompt puts them.
    const auto appear = [&](Appearance appearance) {
        // The join is routed again for each case, because the afterFailure case routes a failing
        // reply first.
        routeJoin();
        switch (appearance) {
        case Appearance::firstLink:
            break;
        case Appearance::afterClosing:
            // The earlier link is shown past its hold and then closed, so the shown link appears
            // in a window that was closed.
            propose(earlierLink);
            hold->fire();
            window->window()->close();
            settle();
            break;
        case Appearance::afterCancel:
            // Cancel on the earlier link closes it before the shown link opens.
            propose(earlierLink);
            hold->fire();
            settle();
            clickPrompt("promptCancel");
            break;
        case Appearance::afterFailure:
            // A 400 reply with code_used makes the earlier link's spend fail; the join is routed
            // again afterwards so that the shown link can succeed.
            services->transport->route("POST", "/api/devices/enroll",
                                       RoutedTransport::reply(400, Json{{"code", "code_used"}}.dump()));
            propose(earlierLink);
            hold->fire();
            settle();
            clickPrompt("promptEnroll");
            ASSERT_EQ(prompt->stage(), "failed");
            routeJoin();
            break;
        case Appearance::focusRegained:
            // The shown link itself is proposed and its hold runs out; losing and regaining the
            // focus must start a new hold, so this case returns without proposing again.
            propose(shownLink);
            hold->fire();
            settle();
            focusLeavesAndComesBack();
            return;
        case Appearance::replacingLink:
            // The earlier link is still on screen past its hold when the shown link replaces it.
            propose(earlierLink);
            hold->fire();
            settle();
            break;
        }
        // Every case except focusRegained ends by proposing the shown link.
        propose(shownLink);
    };
    enum class Press { click, returnKey, space, screenReader };
    const std::pair<Press, const char*> presses[] = {
        {Press::click, "a click"},
        {Press::returnKey, "Tab, Return"},
        {Press::space, "Tab, Space"},
        {Press::screenReader, "a screen reader's press"},
    };
    const auto pressEnroll = [&](Press press) {
        // Each press starts with a layout, so that a click lands at Enroll's current centre.
        layOut(window->window());
        switch (press) {
        case Press::click:
            clickPrompt("promptEnroll");
            return;
        case Press::returnKey:
        case Press::space:
            // A single Tab is enough because each case asserts that the keys start on Cancel, one
            // step before Enroll.
            QTest::keyClick(window->window(), Qt::Key_Tab);
            QTest::keyClick(window->window(), press == Press::space ? Qt::Key_Space : Qt::Key_Return);
            settle();
            return;
        case Press::screenReader: {
            // A new reader is used, so the button found is Enroll as it stands after the layout.
            const auto button = ScreenReader(window->window()).find(QAccessible::Button, "Enroll");
            ASSERT_TRUE(button);
            ScreenReader::act(*button, QAccessibleActionInterface::pressAction());
            settle();
            return;
        }
        }
    };

    // Each appearance is tried with each press, both within the hold and after it, as its own
    // traced case.
    for (const auto& [appearance, appearanceName] : linkAppearances) {
        for (const auto& [press, pressName] : presses) {
            for (const bool elapsed : {false, true}) {
                SCOPED_TRACE(std::string(appearanceName) + ", " + pressName +
                             (elapsed ? ", once the hold ran out" : ", within the hold"));
                // Closing first makes every case start from a hidden window, whatever the previous
                // case left on screen.
                window->close();
                settle();
                appear(appearance);
                ASSERT_EQ(prompt->stage(), "confirming");
                ASSERT_EQ(prompt->codes(), QStringList{"7KQ2-MX9D"});
                ASSERT_TRUE(window->window()->isActive());
                layOut(window->window());
                ASSERT_TRUE(promptItem("promptCancel")->hasActiveFocus()) << "the keys start on Cancel";
                auto* enroll = promptItem("promptEnroll");
                // Returns an empty string when no Enroll button is read, so the comparisons below
                // fail instead of crashing.
                const auto said = [this] {
                    const auto button = ScreenReader(window->window()).find(QAccessible::Button, "Enroll");
                    return button ? button->description : QString();
                };
                ASSERT_TRUE(hold->isRunning);
                EXPECT_EQ(hold->duration, std::chrono::milliseconds(1000));
                // The count is taken before the press, so only a request caused by this press is
                // counted.
                const auto sent = enrollRequests().size();
                if (elapsed) {
                    hold->fire();
                    settle();
                    EXPECT_TRUE(enroll->property("usable").toBool());
                    // After the hold, the button's description is the presenter's announcement and
                    // no longer the reason for the hold.
                    EXPECT_EQ(said(), prompt->announcement());
                } else {
                    EXPECT_FALSE(enroll->property("usable").toBool()) << "held: it looks held";
                    EXPECT_EQ(said(), "Held for a moment, so that a key or click meant for another window "
                                      "cannot confirm it.")
                        << "a screen reader hears why";
                }
                pressEnroll(press);
                if (elapsed) {
                    ASSERT_EQ(prompt->stage(), "joined");
                    ASSERT_EQ(enrollRequests().size(), sent + 1);
                    // The code is searched for without its hyphen, which is the form in which the
                    // request body is checked to carry it.
                    const auto body = enrollRequests().back().body;
                    EXPECT_NE(std::string(body.begin(), body.end()).find("7KQ2MX9D"), std::string::npos)
                        << "the code shown is the one spent";
                } else {
                    // A press within the hold must leave the stage short of both enrolling and
                    // joined, and must send no request.
                    EXPECT_NE(prompt->stage(), "joined");
                    EXPECT_NE(prompt->stage(), "enrolling");
                    EXPECT_EQ(enrollRequests().size(), sent) << "nothing enrolled";
                }
            }
        }
    }
    // The last case's window is closed so the test ends without a prompt on screen.
    window->close();
    settle();
}

TEST_F(PromptTest, TheServersNameAndAddressAreSelectedWithThePointerAndEscapeStillCloses) {
    propose("server=https://velto.example:8443&code=7KQ2-MX9D");
    auto* shown = window->window();
    // The window is rendered before the drag so the mapped points match the drawn text.
    shown->grabWindow();
    for (const auto& [name, expected] : {std::pair<QString, QString>{"promptAuthority", "velto.example:8443"},
                                         {"promptAddress", "https://velto.example:8443"}}) {
        auto* text = promptItem(name);
        ASSERT_TRUE(text) << name.toStdString();
        // A drag across the whole line, as a user selects it to copy.
        const auto left = text->mapToScene(QPointF(1, text->height() / 2)).toPoint();
        const auto right = text->mapToScene(QPointF(text->width() + 4, text->height() / 2)).toPoint();
        QTest::mousePress(shown, Qt::LeftButton, {}, left);
        // A move halfway is sent before the end point, so the drag passes through the text.
        QTest::mouseMove(shown, QPoint((left.x() + right.x()) / 2, left.y()));
        QTest::mouseMove(shown, right);
        QTest::mouseRelease(shown, Qt::LeftButton, {}, right);
        settle();
        EXPECT_EQ(text->property("selectedText").toString(), expected) << name.toStdString();
    }
    // Escape still closes the window after a text item has taken the selection.
    QTest::keyClick(shown, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown->isVisible()) << "the selected text passes Escape on";
}

TEST_F(PromptTest, AFailureClosesOnEscapeOrClose) {
    // An ftp server fails at once, which gives a failed stage without routing any request.
    propose("server=ftp://velto.example&code=7KQ2-MX9D");
    ASSERT_EQ(prompt->stage(), "failed");
    EXPECT_EQ(prompt->headline(), "This computer was not enrolled");
    QTest::keyClick(window->window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    propose("server=ftp://velto.example&code=7KQ2-MX9D");
    // The same window object is reused for the next failure; no new window is made.
    EXPECT_TRUE(window->window()->isVisible()) << "the same window shows again";
    clickPrompt("promptClose");
    EXPECT_FALSE(window->window()->isVisible());
    propose("server=ftp://velto.example&code=7KQ2-MX9D");
    layOut(window->window());
    // The failed stage opens with the keys on Close, so Return presses it.
    expectShowsFocus(promptItem("promptClose"), "Close");
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(window->window()->isVisible()) << "Return presses Close";
}

TEST_F(PromptTest, TheProgressBarSweepsUnlessMotionIsReduced) {
    routeJoin();
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        // The reduced-motion setting is applied before the link is shown, so the bar starts in the
        // chosen mode.
        prompt->setReduceMotion(reduce);
        propose("server=https://velto.example&code=7KQ2-MX9D");
        hold->fire();
        // Without drain, the spend stays pending, so the bar can be sampled while enrolling.
        clickPrompt("promptEnroll", /*drain=*/false);
        ASSERT_EQ(prompt->stage(), "enrolling");
        auto* bar = promptItem("progressBar");
        ASSERT_TRUE(bar);
        std::vector<double> places;
        // Three positions are taken, 350 ms of animation apart.
        for (int step = 0; step < 3; ++step) {
            places.push_back(bar->x());
            animations.advanceBy(350);
            QCoreApplication::processEvents();
        }
        if (reduce) {
            EXPECT_EQ(places[0], places[1]);
            EXPECT_EQ(places[1], places[2]);
            // In reduced motion the bar's x equals its own width; as the message says, that is a
            // still bar one third wide in the middle third.
            EXPECT_NEAR(places[0], bar->width(), 1) << "a still third in the middle";
        } else {
            EXPECT_LT(places[0], places[1]);
            EXPECT_LT(places[1], places[2]);
        }
        // Settling lets the pending spend finish, and the window is closed so that the next round
        // starts fresh.
        settle();
        ASSERT_EQ(prompt->stage(), "joined");
        window->close();
        settle();
    }
}

// Tiling compositors keep a window at the size they placed it at: while the prompt shows one stage it
// keeps its size, a replacing link's notice taking the room kept for it, and whatever outgrows the
// window scrolls with the keys' control in view. A new stage takes its own height.
TEST_F(PromptTest, TheWindowKeepsItsSizeWhileAStageIsShownAndANewStageTakesItsOwn) {
    // True only for a visible item whose scene box lies between the window's top and bottom edges.
    const auto whole = [this](const char* name) {
        auto* item = promptItem(name);
        if (!item || !item->isVisible())
            return false;
        const auto box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.top() >= 0 && box.bottom() <= window->window()->height();
    };
    struct Case {
        const char* what;
        std::string second;
        bool scrolls;
    };
    // The single replacing code fits in the room kept for the notice; the link with two codes
    // outgrows it and makes the content scroll.
    const Case cases[] = {
        {"a replacing link", "server=https://other.example&code=AAAA-1111", false},
        {"a replacing link with more codes", "server=https://other.example&code=AAAA-1111&code=BBBB-2222",
         true},
    };
    routeJoin();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        propose("server=https://velto.example&code=7KQ2-MX9D");
        layOut(window->window());
        const auto shown = window->window()->size();
        // A confirming window opens at its minimum size.
        EXPECT_EQ(shown, window->window()->minimumSize());

        propose(each.second);
        layOut(window->window());
        // The replacement keeps the size and pins both the minimum and maximum sizes to it.
        EXPECT_EQ(window->window()->size(), shown);
        EXPECT_EQ(window->window()->minimumSize(), shown);
        EXPECT_EQ(window->window()->maximumSize(), shown);
        // The scroller is interactive exactly when the content has outgrown the kept size.
        EXPECT_EQ(promptItem("promptScroller")->property("interactive").toBool(), each.scrolls);
        // Cancel and Enroll stay wholly in view even when the content scrolls.
        for (const auto* name : {"promptCancel", "promptEnroll"})
            EXPECT_TRUE(whole(name)) << name;
        if (!each.scrolls) {
            EXPECT_TRUE(whole("promptReplacedNotice"));
        }

        // Spent: the summary is a new stage, at its own height.
        hold->fire();
        // The hold was fired just above, so this click enrolls and moves the prompt to the joined
        // stage.
        clickPrompt("promptEnroll");
        ASSERT_EQ(prompt->stage(), "joined");
        layOut(window->window());
        auto* root = promptItem("enrollmentPrompt");
        // The window's height is the root item's wantedHeight rounded up, for example 311.2
        // becomes 312.
        EXPECT_EQ(window->window()->height(),
                  static_cast<int>(std::ceil(root->property("wantedHeight").toDouble())));
        EXPECT_FALSE(promptItem("promptScroller")->property("interactive").toBool());
        EXPECT_TRUE(whole("promptDone"));
        // The window is closed so the next case opens at its own first size.
        window->close();
        settle();
    }
}

TEST_F(PromptTest, ClosingWhileSpendingKeepsTheProgress) {
    routeJoin();
    // Two codes in one link make the progress title count 2 organizations.
    propose("server=https://velto.example&code=7KQ2-MX9D&code=AAAA-BBBB");
    startSpending();
    ASSERT_EQ(prompt->stage(), "enrolling");
    EXPECT_EQ(prompt->progressTitle(), "Enrolling in 2 organizations on velto.example\u2026");
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // After the extra event turns, the focus is on the root item, since the Cancel that had it is
    // hidden while enrolling.
    EXPECT_EQ(window->window()->activeFocusItem(), promptItem("enrollmentPrompt"))
        << "the hidden Cancel no longer has the keys";
    // None of these keys closes the window or acts while the codes are being spent.
    for (auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(window->window(), key);
    EXPECT_TRUE(window->window()->isVisible()) << "no control acts while the codes are spent";
    // Closing the window hides it but keeps the prompt in its Enrolling state.
    window->close();
    EXPECT_FALSE(window->window()->isVisible());
    ASSERT_TRUE(model->enrollment().prompt());
    EXPECT_TRUE(model->enrollment().prompt()->as<EnrollmentPrompt::Enrolling>());
    // When the spend finishes, the presenter reaches joined and the window shows itself again.
    settle();
    EXPECT_EQ(prompt->stage(), "joined");
    EXPECT_TRUE(window->window()->isVisible()) << "the finished spend shows the prompt again";
}

TEST_F(PromptTest, APromptThatOpensWhileSetupIsOpenIsItsDialogCentredOnItAndDrawnWhole) {
    // The fixture's plain show is removed, so this test decides which window the prompt is shown
    // over.
    QObject::disconnect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(), nullptr);
    FakeSetupModel setupModel(loop.deviceExecutor());
    RecordingUrlOpening opener;
    auto setup = std::make_unique<SetupWindow>(SetupWindow::Dependencies{
        setupModel.flowDependencies(opener, loop.mainExecutor()), &views->engine(), &remote, nullptr});
    auto& setupView = shownSetupWindow(*setup);
    // The setup window is moved away from where it would otherwise be placed, so that centring on
    // it differs from centring on the screen.
    setupView.setPosition(130, 70);
    settle();

    // What the prompt's window holds when it first becomes visible.
    QSize shownSize;
    // Both sizes are filled in by the visibleChanged watcher installed below, at the moment the
    // window becomes visible.
    QSize contentSize;
    QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(),
                     [&] { window->show(&setupView); });
    propose("server=https://velto.example&code=7KQ2-MX9D");
    auto* shownPrompt = window->window();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(shownPrompt->isVisible());
    EXPECT_EQ(shownPrompt->transientParent(), &setupView);
    // The prompt's centre lies within one pixel of the setup window's centre on each axis.
    EXPECT_LE(std::abs(shownPrompt->geometry().center().x() - setupView.geometry().center().x()), 1);
    EXPECT_LE(std::abs(shownPrompt->geometry().center().y() - setupView.geometry().center().y()), 1);

    // Reopened with setup gone: no parent, centred on the screen, and made with its content first.
    QTest::keyClick(shownPrompt, Qt::Key_Escape);
    settle();
    ASSERT_FALSE(shownPrompt->isVisible());
    // The setup window is destroyed while the prompt is hidden, so the next show has no parent to
    // use.
    setup.reset();
    settle();
    // The sizes are taken in the visibility change itself, so they describe the first frame shown
    // and not a later resize.
    const auto watching = QObject::connect(shownPrompt, &QWindow::visibleChanged, [&] {
        shownSize = shownPrompt->size();
        if (auto* root = shownPrompt->rootObject())
            contentSize = QSize(static_cast<int>(root->width()), static_cast<int>(root->height()));
    });
    // The show over setupView captured a setup window that is now gone, so it is replaced by a
    // plain show.
    QObject::disconnect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(), nullptr);
    QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(),
                     [this] { window->show(); });
    propose("server=https://velto.example&code=7KQ2-MX9D");
    ASSERT_TRUE(shownPrompt->isVisible());
    EXPECT_EQ(shownPrompt->transientParent(), nullptr);
    const auto area = shownPrompt->screen()->availableGeometry();
    EXPECT_LE(std::abs(shownPrompt->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(shownPrompt->geometry().center().y() - area.center().y()), 1);
    EXPECT_FALSE(contentSize.isEmpty());
    // The window's size when it first becomes visible equals its root item's size.
    EXPECT_EQ(shownSize, contentSize) << "the window opens at its content's size";
    // The watcher's lambda captures locals by reference, so it is disconnected before they go out
    // of scope.
    QObject::disconnect(watching);
}

// A window manager that hides the dialogs of a minimised window would never show a prompt made the
// dialog of a minimised setup window, and the link would wait unseen.
TEST_F(PromptTest, APromptThatOpensWhileSetupIsMinimisedStandsOnItsOwn) {
    QObject::disconnect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(), nullptr);
    FakeSetupModel setupModel(loop.deviceExecutor());
    RecordingUrlOpening opener;
    auto setup = std::make_unique<SetupWindow>(SetupWindow::Dependencies{
        setupModel.flowDependencies(opener, loop.mainExecutor()), &views->engine(), &remote, nullptr});
    auto& setupView = shownSetupWindow(*setup);
    // The setup window is minimised but still shown, which is the case under test.
    setupView.showMinimized();
    settle();
    // isVisible stays true while minimised, so the visibility state must be checked separately.
    ASSERT_TRUE(setupView.isVisible()) << "a minimised window still answers visible";
    ASSERT_EQ(setupView.visibility(), QWindow::Minimized);

    QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(),
                     [&] { window->show(&setupView); });
    propose("server=https://velto.example&code=7KQ2-MX9D");
    auto* shownPrompt = window->window();
    ASSERT_TRUE(shownPrompt->isVisible());
    // Even though it is shown over setupView, the prompt gets no parent while the setup window is
    // minimised, and is centred on the screen.
    EXPECT_EQ(shownPrompt->transientParent(), nullptr);
    const auto area = shownPrompt->screen()->availableGeometry();
    EXPECT_LE(std::abs(shownPrompt->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(shownPrompt->geometry().center().y() - area.center().y()), 1);
    EXPECT_EQ(setupView.visibility(), QWindow::Minimized) << "the setup window the user put away stays so";

    // The setup window back: a prompt shown again becomes its dialog.
    setupView.showNormal();
    settle();
    propose("server=https://velto.example&code=7KQ2-MX9D");
    EXPECT_EQ(shownPrompt->transientParent(), &setupView);
    window->close();
    settle();
}

TEST_F(PromptTest, AnOpenPromptWhoseLinkMovesToAnotherWindowClosesAndLeavesIt) {
    bool isHere = true;
    // An empty prompt that the source below returns once isHere is false.
    const std::optional<EnrollmentPrompt> none;
    // This presenter reads its prompt through the lambda, which follows isHere; its second
    // callback does nothing.
    EnrollmentPromptPresenter placed(*model, {[&]() -> const std::optional<EnrollmentPrompt>& {
                                                  return isHere ? model->enrollment().prompt() : none;
                                              },
                                              [] {}});
    EnrollmentWindow placedWindow(placed, *views);
    model->enrollment().propose(
        boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=7KQ2-MX9D").value());
    // The window is shown directly, since the fixture's connection only shows the fixture's own
    // window.
    placedWindow.show();
    settle();
    ASSERT_TRUE(placedWindow.window()->isVisible());

    isHere = false;
    // After the switch, refresh makes this presenter read an empty prompt, while the model keeps
    // its own.
    placed.refresh();
    settle();
    EXPECT_FALSE(placedWindow.window()->isVisible()) << "an empty prompt window closes";
    EXPECT_TRUE(model->enrollment().prompt()) << "the link waits in the other window";
    // The fixture's window may also have been shown by the promptPresented connection, so it is
    // closed as well.
    window->close();
    settle();
}

TEST_F(PromptTest, APromptOverAWindowPartlyOffTheScreenOpensWholeOnIt) {
    QObject::disconnect(&model->enrollment(), &EnrollmentModel::promptPresented, window.get(), nullptr);
    QWindow over;
    // The window reaches 700 px left of and 300 px above the origin, so its centre is at (-300,
    // -20), and a prompt centred on it would fall partly off the screen.
    over.setGeometry(-700, -300, 800, 560);
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    model->enrollment().propose(
        boost::urls::parse_uri("velto://enroll?server=https://velto.example&code=7KQ2-MX9D").value());
    // The prompt keeps over as its parent, but its geometry must lie wholly within the screen's
    // available area.
    window->show(&over);
    settle();
    const auto area = window->window()->screen()->availableGeometry();
    EXPECT_EQ(window->window()->transientParent(), &over);
    EXPECT_TRUE(area.contains(window->window()->geometry())) << "the prompt is whole on the screen";
    window->close();
    settle();
}

} // namespace
} // namespace velto::testing
