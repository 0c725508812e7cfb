// The setup window as a screen reader finds it: each step's title, message and controls named, its
// pictures hidden, the fields' errors tied to them, each step or stage said with the control that
// takes the focus or, where the focus stays, as a notification, every error and notice heard as it
// appears, the controls' disabled, checked and expanded states, and actions invoked through the
// accessibility interface taking the click's or the key's path (a disabled control takes none).
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "ScreenReader.hpp"
#include "SetupWindowFixture.hpp"

namespace velto::testing {
namespace {

// Each reader() builds a new ScreenReader over the window. Its read() marks accessibility active
// on every call, so items made since the last read get their roles too.
class SetupScreenReaderTest : public SetupWindowFixture {
protected:
    ScreenReader reader() const { return ScreenReader(window->window()); }
    // find fails the test if the element is missing or appears twice. The settle lets the view
    // react before the next read.
    void press(QAccessible::Role role, const QString& name) {
        const auto element = reader().find(role, name);
        ASSERT_TRUE(element);
        ScreenReader::act(*element, QAccessibleActionInterface::pressAction());
        settle();
    }
    /// No element of the step's picture reaches the reader.
    void expectPictureHidden(const std::string& step) {
        // An empty read fails too, so that a window exposing nothing cannot pass. isInside walks
        // up from each element's object to any ancestor named illustration.
        const auto elements = reader().read();
        ASSERT_FALSE(elements.empty());
        for (const auto& element : elements)
            EXPECT_FALSE(element.isInside("illustration")) << step << ": " << element;
    }
};

TEST_F(SetupScreenReaderTest, TheAddressStageReadsItsHeadingMessageAndNamedControls) {
    shown();
    settle();
    auto* pair = window->flow()->pair();
    struct Row {
        QAccessible::Role role;
        QString name;
        QString description;
    };
    // Every element the first step exposes, in reading order. Only the field carries a
    // description: the step's announcement.
    const Row rows[] = {
        {QAccessible::Graphic, "Velto", ""},
        {QAccessible::StaticText, "Step 1 of 5", ""},
        {QAccessible::Heading, "Connect to Velto", ""},
        {QAccessible::StaticText, pair->message(), ""},
        // The window opens on the field: the step is said with it.
        {QAccessible::EditableText, "Velto address", window->flow()->announcement()},
        {QAccessible::Button, "Sign In and Pair", ""},
        {QAccessible::Button, "Have a pairing code?", ""},
    };
    // Each row is found on its own first, so a missing element is reported by name before the full
    // order is compared.
    std::vector<std::pair<QAccessible::Role, QString>> order;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const auto element = reader().find(row.role, row.name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->description, row.description);
        order.emplace_back(row.role, row.name);
    }
    std::vector<std::pair<QAccessible::Role, QString>> read;
    for (const auto& element : reader().read())
        read.emplace_back(element.role, element.name);
    // Comparing the whole walk with the rows means that an extra element fails as well as a
    // misplaced one.
    EXPECT_EQ(read, order) << "nothing else is read, and in this order:\n" << reader().listing();
    const auto signIn = reader().find(QAccessible::Button, "Sign In and Pair");
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(signIn->state.disabled) << "no address yet: it says it is disabled";
    // Its only action is press, and no other.
    EXPECT_EQ(signIn->actions, QStringList{QAccessibleActionInterface::pressAction()}) << "one press";
    const auto toggle = reader().find(QAccessible::Button, "Have a pairing code?");
    ASSERT_TRUE(toggle);
    // Before a press the toggle reads as expandable and collapsed, and it is enabled.
    EXPECT_TRUE(toggle->state.expandable);
    EXPECT_TRUE(toggle->state.collapsed);
    EXPECT_FALSE(toggle->state.expanded);
    EXPECT_FALSE(toggle->state.disabled);
    EXPECT_TRUE(window->flow()->announcement().startsWith("Step 1 of 5. Connect to Velto. Sign in"));

    // The focus a reader is told of is the field's own.
    item("addressField")->forceActiveFocus(Qt::TabFocusReason);
    // focus() asks the window's accessible root for its focus child, which is what a reader is
    // told.
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Velto address");
    EXPECT_TRUE(focused->state.focused);
}

TEST_F(SetupScreenReaderTest, FieldsCarryTheirErrorsAndDisabledButtonsTakeNoPress) {
    shown();
    settle();
    auto* pair = window->flow()->pair();

    // The pairing code: the link opens the field; an empty code's "Pair" takes no press.
    press(QAccessible::Button, "Have a pairing code?");
    // Pressing through the interface opened the code entry, as Space does.
    EXPECT_TRUE(pair->showsCodeEntry()) << "a press takes Space's path";
    const auto code = reader().find(QAccessible::EditableText, "Pairing code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->description, "For example, 7KQ2-MX9D") << "no error: the placeholder, as an example";
    // Once expanded, the toggle is renamed, so it is found under its new name.
    const auto expanded = reader().find(QAccessible::Button, "Hide code entry");
    ASSERT_TRUE(expanded);
    EXPECT_TRUE(expanded->state.expanded);
    const auto empty = reader().find(QAccessible::Button, "Pair");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->state.disabled);
    EXPECT_EQ(empty->description, "");
    // The press is made directly rather than through press(), which would look the element up
    // again.
    ScreenReader::act(*empty, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(pair->codeErrorText().isEmpty()) << "a disabled button takes no press";

    // Text that is not a code, submitted through an enabled Pair, gives an error. The error is
    // then read three times: as the field's description, as the button's, and as a static text of
    // its own.
    pair->setCodeText("not a code");
    settle();
    press(QAccessible::Button, "Pair");
    ASSERT_FALSE(pair->codeErrorText().isEmpty());
    const auto codeWithError = reader().find(QAccessible::EditableText, "Pairing code");
    ASSERT_TRUE(codeWithError);
    EXPECT_EQ(codeWithError->description, pair->codeErrorText()) << "the error is tied to its field";
    const auto pairButton = reader().find(QAccessible::Button, "Pair");
    ASSERT_TRUE(pairButton);
    EXPECT_EQ(pairButton->description, pair->codeErrorText()) << "and said where the press was made";
    EXPECT_TRUE(reader().find(QAccessible::StaticText, pair->codeErrorText()));

    // The address.
    pair->setAddressText("ftp://velto.example");
    settle();
    // A scheme other than the web's is refused: the error is tied to the field and to the button,
    // and no page opens.
    press(QAccessible::Button, "Sign In and Pair");
    ASSERT_FALSE(pair->addressErrorText().isEmpty());
    EXPECT_TRUE(opener.opened.empty());
    const auto address = reader().find(QAccessible::EditableText, "Velto address");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->description, pair->addressErrorText());
    const auto signIn = reader().find(QAccessible::Button, "Sign In and Pair");
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->description, pair->addressErrorText());

    // An address without a scheme is accepted. The page opened is on https, at the devices
    // settings path with the pair query.
    pair->setAddressText("velto.example");
    settle();
    press(QAccessible::Button, "Sign In and Pair");
    EXPECT_EQ(opener.opened,
              std::vector<std::string>{"https://velto.example/organization/settings/devices?pair=mac"});
    const auto again = reader().find(QAccessible::Button, "Open Again");
    ASSERT_TRUE(again);
    // After opening, the footer's button carries the step's announcement, which tells the user to
    // finish in the browser.
    EXPECT_EQ(again->description, window->flow()->announcement());
    EXPECT_TRUE(again->description.contains("Finish in your browser"));
}

TEST_F(SetupScreenReaderTest, ALinkThatArrivesAndItsOutcomeAreSaidWithTheirControls) {
    model.joins = {sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
    shown();
    settle();
    // A link proposed once the window shows changes the first step into its confirmation.
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    const auto announcement = window->flow()->announcement();
    EXPECT_TRUE(announcement.startsWith("Step 1 of 5. Pair this computer? Continue only if"))
        << announcement.toStdString();
    EXPECT_TRUE(reader().find(QAccessible::Heading, "Pair this computer?"));
    // The code is exposed as one static text rather than tile by tile.
    EXPECT_TRUE(reader().find(QAccessible::StaticText, "Code 7KQ2-MX9D")) << "the tiles read as one code";
    // Held as it appears: the button says why.
    const auto held = reader().find(QAccessible::Button, "Pair This Computer");
    ASSERT_TRUE(held);
    // While held, the button is disabled and its description says why.
    EXPECT_EQ(held->description,
              "Held for a moment, so that a key or click meant for another window cannot confirm it.");
    EXPECT_TRUE(held->state.disabled) << "held: disabled, with why";
    EXPECT_TRUE(announcement.contains("Server velto.example. Code 7KQ2-MX9D."))
        << "what the user is to check, said with the control that has the keys: "
        << announcement.toStdString();
    // Once the hold fires, both Cancel and Pair This Computer carry the announcement read before
    // the fire.
    hold->fire();
    settle();
    for (const auto* name : {"Cancel", "Pair This Computer"}) {
        const auto button = reader().find(QAccessible::Button, name);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->description, announcement) << name;
    }
    expectPictureHidden("confirming");

    // With the hold released, the press pairs at once.
    press(QAccessible::Button, "Pair This Computer");
    ASSERT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::paired);
    const auto next = reader().find(QAccessible::Button, "Continue");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->description, window->flow()->announcement());
    EXPECT_TRUE(next->description.startsWith("Step 1 of 5. Ana, you're in Acme."))
        << next->description.toStdString();
    // The focus is moved by hand to confirm that Continue is what the window reports as focused.
    item("footerPrimary")->forceActiveFocus(Qt::TabFocusReason);
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Continue");

    // Pressing through the interface advances the flow, as a click does.
    press(QAccessible::Button, "Continue");
    EXPECT_EQ(window->flow()->step(), SetupStep::federation) << "a press takes the click's path";
    EXPECT_TRUE(reader().find(QAccessible::Heading, "Lend your subscriptions"));
}

TEST_F(SetupScreenReaderTest, ANewScreenThatStartsOnTheControlHoldingTheKeysIsSaidAgain) {
    model.joins = {sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
    shown();
    settle();
    model.propose(sampleLink({"7KQ2-MX9D"}));
    settle();
    // The first link puts the keys on Cancel.
    ASSERT_TRUE(item("cancelPairing")->hasActiveFocus());
    {
        // The heard events are scoped to this block, so that its destructor puts the previous
        // handler back before the rest of the test.
        HeardEvents heard;
        // A second link replaces the first while the keys stay on Cancel. No focus event comes, so
        // the screen is expected as a notification carrying the new code.
        model.propose(sampleLink({"AAAA-1111"}));
        settle();
        // A link in place of the one shown: the focus stays, which a reader does not hear, so the
        // screen is said as a notification.
        ASSERT_FALSE(heard.announcements().empty()) << heard.listing();
        EXPECT_EQ(heard.announcements().back(), window->flow()->announcement());
        EXPECT_TRUE(heard.announcements().back().contains("AAAA-1111"));
        EXPECT_TRUE(item("cancelPairing")->hasActiveFocus());
    }

    // A replacing link holds the pairing back for a moment, through the interface too.
    press(QAccessible::Button, "Pair This Computer");
    // A replacing link starts the hold again, so this press is taken as no pairing.
    EXPECT_EQ(window->flow()->pair()->stage().kind(), PairStage::Case::confirming) << "held: no pairing";
    hold->fire();
    settle();
    // After the fire, the second press pairs and the keys land on the footer's button.
    press(QAccessible::Button, "Pair This Computer");
    ASSERT_TRUE(item("footerPrimary")->hasActiveFocus());
    HeardEvents heard;
    // The footer's button goes on from step to step under the keys, renamed each time: the first step
    // change keeps the keys on it.
    for (const auto* step :
         {"Step 2 of 5. Lend your subscriptions.", "Step 3 of 5. Watch pull requests live."}) {
        // Lines are cleared before each key, so that each pass checks only what that step change
        // produced.
        heard.clear();
        QTest::keyClick(window->window(), Qt::Key_Space);
        settle();
        ASSERT_TRUE(item("footerPrimary")->hasActiveFocus());
        // As a notification where the keys stayed, with the button where they came back to it.
        ASSERT_FALSE(heard.lines().empty()) << step << ": " << heard.listing();
        // The last line heard must name the new step and end with the flow's whole announcement.
        EXPECT_TRUE(heard.lines().back().contains(step)) << heard.listing();
        EXPECT_TRUE(heard.lines().back().endsWith(window->flow()->announcement())) << heard.listing();
    }
}

// Every error and notice that appears on the control holding the keys, or beside it, is heard then;
// and the end of setup is heard though its window goes.
TEST_F(SetupScreenReaderTest, EachErrorNoticeAndTheEndOfSetupIsHeardAsItHappens) {
    shown();
    settle();
    auto* pair = window->flow()->pair();
    {
        HeardEvents heard;
        // Return on the focused field submits the address. Exactly one notification, the error, is
        // expected.
        item("addressField")->forceActiveFocus(Qt::TabFocusReason);
        pair->setAddressText("ftp://velto.example");
        settle();
        QTest::keyClick(window->window(), Qt::Key_Return);
        settle();
        ASSERT_FALSE(pair->addressErrorText().isEmpty());
        EXPECT_EQ(heard.announcements(), std::vector<QString>{pair->addressErrorText()}) << heard.listing();
    }
    {
        HeardEvents heard;
        pair->setShowsCodeEntry(true);
        pair->setCodeText("not a code");
        settle();
        // The code is submitted directly. Again, only the code's error is heard.
        pair->submitCode();
        settle();
        ASSERT_FALSE(pair->codeErrorText().isEmpty());
        EXPECT_EQ(heard.announcements(), std::vector<QString>{pair->codeErrorText()}) << heard.listing();
    }
    {
        // The opener refuses before the handler is installed, so the one notification heard comes
        // from the refused page open.
        opener.refuses = true;
        HeardEvents heard;
        pair->setAddressText("velto.example");
        pair->openPairingPage();
        settle();
        ASSERT_FALSE(pair->unopenedPageText().isEmpty());
        ASSERT_EQ(heard.announcements().size(), 1u) << heard.listing();
        const auto& said = heard.announcements()[0];
        EXPECT_TRUE(said.startsWith("No browser opened the pairing page. Open this address in yours: ") &&
                    said.contains(pair->unopenedPageText()))
            << said.toStdString();
        // The address can be reached and selected from the keys.
        auto* page = item("unopenedPage");
        // The unopened address is shown, reachable by Tab, and exposed as focusable, selectable
        // text.
        ASSERT_TRUE(page && page->isVisible());
        EXPECT_TRUE(page->activeFocusOnTab());
        const auto read = reader().find(QAccessible::StaticText, pair->unopenedPageText());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->state.focusable);
        EXPECT_TRUE(read->state.selectableText);
    }
    // The refused install is set before the flow reaches the tool step, so pressing primary there
    // fails.
    model.installOutcome = CommandLineToolInstall::refused("pkexec is not installed.");
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    settle();
    advanceTo(SetupStep::commandLineTool);
    {
        HeardEvents heard;
        window->flow()->pressPrimary();
        settle();
        // The step stays on the tool, and the refusal's reason is among the lines heard.
        ASSERT_EQ(window->flow()->step(), SetupStep::commandLineTool);
        EXPECT_TRUE(heard.heard("pkexec is not installed.")) << heard.listing();
    }
    window->flow()->advance();
    settle();
    ASSERT_TRUE(window->flow()->isOnLastStep());
    // This handler lives to the end of the test, because the setup window may go once setup
    // finishes.
    HeardEvents heard;
    window->flow()->pressSecondary();
    settle();
    // The model must have been told that setup finished.
    EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "setHasFinishedSetup true"),
              model.calls.end());
    EXPECT_EQ(heard.announcements(), std::vector<QString>{"Setup is finished. Velto is in the tray."})
        << heard.listing();
}

// Return acts on the control that has the keys, as in every dialog; the step's default button acts
// only where the keys are on no button.
TEST_F(SetupScreenReaderTest, ReturnActsOnTheFocusedLinkOrSwitch) {
    shown();
    settle();
    auto* pair = window->flow()->pair();
    // A valid address makes Sign In and Pair able to act, so that Return reaching it would show up
    // as a page opened.
    pair->setAddressText("velto.example");
    settle();
    item("codeEntryToggle")->forceActiveFocus(Qt::TabFocusReason);
    {
        HeardEvents heard;
        // Return with the keys on the toggle presses the toggle, not the step's default button.
        QTest::keyClick(window->window(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(pair->showsCodeEntry()) << "the link is pressed";
        EXPECT_TRUE(opener.opened.empty()) << "not Sign In and Pair";
        // The toggle changed its expanded state while focused, so the line heard is its new name.
        EXPECT_TRUE(heard.heard("Hide code entry")) << "its expanded state is heard: " << heard.listing();
    }

    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::federation);
    auto* questions = item("scope-sre-questions");
    ASSERT_TRUE(questions);
    questions->forceActiveFocus(Qt::TabFocusReason);
    HeardEvents heard;
    // Return on a focused switch flips it and leaves the step where it is. Its checked change is
    // heard with its name.
    QTest::keyClick(window->window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(window->flow()->step(), SetupStep::federation) << "Return on a switch does not move on";
    EXPECT_EQ(window->flow()->federation()->agreedScopes(), std::set<DeviceScope>{DeviceScope::sreQuestions});
    EXPECT_TRUE(heard.heard("Production Questions")) << "its new state is heard: " << heard.listing();
}

TEST_F(SetupScreenReaderTest, ScopeSwitchesToggleThroughTheInterfaceAndADisabledOneStaysOff) {
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    shown();
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::federation);
    auto* federation = window->flow()->federation();

    // Each title is the switch's name, said once.
    for (const auto& element : reader().read()) {
        for (const auto* title : {"Production Questions", "Background Investigations", "Production Data"})
            EXPECT_FALSE(element.role == QAccessible::StaticText && element.name == title) << element;
    }
    // Production Data starts off and disabled, yet still focusable.
    const auto data = reader().find(QAccessible::CheckBox, "Production Data");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->state.checkable);
    EXPECT_FALSE(data->state.checked);
    EXPECT_TRUE(data->state.disabled);
    EXPECT_TRUE(data->state.focusable) << "unavailable, but where Tab goes, so that why is heard";
    EXPECT_TRUE(reader().find(QAccessible::Grouping, "Kinds of work to lend for")) << "the switches' group";
    EXPECT_EQ(data->description, "Turn on Production Questions or Background Investigations first.")
        << "it widens scopes none of which is agreed: the switch says why it is disabled";
    // Both the toggle and the press actions are tried; neither agrees a scope or checks the
    // scope-sre-reach item.
    for (const auto& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        ScreenReader::act(*data, action);
        settle();
        EXPECT_TRUE(federation->agreedScopes().empty()) << action.toStdString();
        EXPECT_FALSE(item("scope-sre-reach")->property("checked").toBool()) << "the knob did not move";
    }

    const auto questions = reader().find(QAccessible::CheckBox, "Production Questions");
    ASSERT_TRUE(questions);
    EXPECT_EQ(questions->description, "");
    // Toggling through the interface agrees the scope, as Space does, and shows that scope's
    // consent text.
    ScreenReader::act(*questions, QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_EQ(federation->agreedScopes(), std::set<DeviceScope>{DeviceScope::sreQuestions})
        << "the view is told, as Space tells it";
    const auto on = reader().find(QAccessible::CheckBox, "Production Questions");
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->state.checked);
    auto* consent = item("consent-sre-questions");
    ASSERT_TRUE(consent && consent->isVisible());
    EXPECT_TRUE(reader().find(QAccessible::StaticText, consent->property("text").toString()))
        << "its consent is read";
    // With a scope agreed, Production Data loses the reason it gave for being disabled.
    const auto widened = reader().find(QAccessible::CheckBox, "Production Data");
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->description, "") << "now it can be chosen";

    // Toggling again clears the agreed scopes.
    ScreenReader::act(*on, QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_TRUE(federation->agreedScopes().empty());
    expectPictureHidden("federation");
}

TEST_F(SetupScreenReaderTest, AgentSwitchesSayWhatTheyAddAndAToolNotInstalledIsUnavailable) {
    // Only the first agent is listed as installed; the others show as not installed.
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    shown();
    // Two advances lead from pairing to the monitoring step.
    window->flow()->advance();
    settle();
    window->flow()->advance();
    settle();
    ASSERT_EQ(window->flow()->step(), SetupStep::monitoring);
    auto* monitoring = window->flow()->monitoring();
    const auto claude = reader().find(QAccessible::CheckBox, "Claude Code");
    ASSERT_TRUE(claude);
    // The installed agent's switch starts checked, with what it adds as its description.
    EXPECT_TRUE(claude->state.checked) << "installed agents start on";
    EXPECT_EQ(claude->description, "Velto's skills and a pull request hook");
    const auto codex = reader().find(QAccessible::CheckBox, "Codex");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->description,
              "Codex is not installed on this computer. Install it, then turn it on here.");
    EXPECT_TRUE(codex->state.disabled);
    EXPECT_FALSE(claude->state.disabled);
    {
        // Tab reaches it, and a reader hears why there.
        HeardEvents heard;
        // The switch's object is focused directly, and one Tab then moves the keys to the switch
        // of the agent that is not installed.
        auto* claudeSwitch = qobject_cast<QQuickItem*>(claude->object);
        ASSERT_TRUE(claudeSwitch);
        claudeSwitch->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window->window(), Qt::Key_Tab);
        settle();
        EXPECT_TRUE(qobject_cast<QQuickItem*>(codex->object)->hasActiveFocus());
        // The line heard joins name and description with " | ", as HeardEvents reads a focus.
        EXPECT_TRUE(heard.heard("Codex | Codex is not installed on this computer.")) << heard.listing();
        // Space on the disabled switch leaves the monitored set unchanged.
        QTest::keyClick(window->window(), Qt::Key_Space);
        settle();
        EXPECT_EQ(monitoring->monitoredAgents(), std::set<HarnessKind>{HarnessKind::claudeCode})
            << "Space does nothing to it";
    }
    // The names and what is added are said by the switches alone; why a switch is unavailable is read
    // beside it.
    int reasons = 0;
    for (const auto& element : reader().read()) {
        for (const auto* text : {"Claude Code", "Codex", "Muse", "Velto's skills and a pull request hook"})
            EXPECT_FALSE(element.role == QAccessible::StaticText && element.name == text) << element;
        // The bool adds one for each static text that ends with the not-installed reason.
        reasons +=
            element.role == QAccessible::StaticText &&
            element.name.endsWith(" is not installed on this computer. Install it, then turn it on here.");
    }
    // Two agents are not installed, so two reasons are read beside their switches.
    EXPECT_EQ(reasons, 2) << "Codex and Muse";
    ScreenReader::act(*codex, QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_EQ(monitoring->monitoredAgents(), std::set<HarnessKind>{HarnessKind::claudeCode});

    // Turning the installed agent off leaves no agent monitored.
    ScreenReader::act(*claude, QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_TRUE(monitoring->monitoredAgents().empty());
    // The footer's primary label is read from the flow, since the tested label is not named here.
    const auto primary = reader().find(QAccessible::Button, window->flow()->footer()["primary"].toString());
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->description.startsWith("Step 3 of 5. Watch pull requests live."));
    expectPictureHidden("monitoring");
}

// A step that stays with a failure says it with the control holding the keys, as the prompt says its
// notice.
TEST_F(SetupScreenReaderTest, AStepsFailureIsSaidWithItsControl) {
    // A step, how to make it fail, and the text its failure is expected to end with.
    struct Row {
        const char* what;
        SetupStep step;
        std::function<void()> prepare;
        QString said;
    };
    // Each row's prepare sets the model so that the step's primary action fails.
    const Row rows[] = {
        {"lending", SetupStep::federation,
         [this] {
             model.helloFailure = std::make_exception_ptr(std::runtime_error("The server did not answer."));
         },
         "The server did not answer."},
        {"an add-on", SetupStep::monitoring,
         [this] {
             model.outcomesAfterPass = std::map<HarnessKind, AgentIntegrationOutcome>{
                 {HarnessKind::claudeCode, AgentIntegrationOutcome::failed("claude exited with status 1.")}};
         },
         "Velto could not be added to Claude Code. claude exited with status 1."},
        {"the install", SetupStep::commandLineTool,
         [this] { model.installOutcome = CommandLineToolInstall::refused("pkexec is not installed."); },
         "pkexec is not installed."},
    };
    model.setEnrollments({sampleEnrollment("d1", "Acme")});
    model.harnessList = {installedHarness(HarnessKind::claudeCode)};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new window for each row, so that what one row leaves behind cannot reach the next.
        window.reset();
        // The failure is set before the window is shown.
        row.prepare();
        shown();
        settle();
        advanceTo(row.step);
        const auto primary = window->flow()->footer()["primary"].toString();
        const auto before = reader().find(QAccessible::Button, primary);
        ASSERT_TRUE(before);
        // Before the press, the button's description does not yet hold the failure.
        EXPECT_FALSE(before->description.contains(row.said)) << "nothing failed yet";
        press(QAccessible::Button, primary);
        // After the press, the step stays and the button carries the step's announcement, ending
        // with the failure.
        ASSERT_EQ(window->flow()->step(), row.step) << "the step stays with its failure";
        const auto after = reader().find(QAccessible::Button, primary);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->description, window->flow()->announcement());
        EXPECT_TRUE(after->description.startsWith("Step ")) << after->description.toStdString();
        EXPECT_TRUE(after->description.endsWith(row.said)) << after->description.toStdString();
    }
}

TEST_F(SetupScreenReaderTest, NoStepsPictureIsRead) {
    shown();
    settle();
    // The pairing step is checked before any advance.
    expectPictureHidden("pair");
    // Indexes start at 1 because the pairing step was checked above. With the five steps the other
    // tests read, the loop checks Step 2 of 5 through Step 5 of 5.
    for (int step = 1; step < static_cast<int>(window->flow()->steps().size()); ++step) {
        window->flow()->advance();
        settle();
        expectPictureHidden("step " + std::to_string(step + 1));
        EXPECT_TRUE(
            reader().find(QAccessible::StaticText, "Step " + QString::number(step + 1) + " of " +
                                                       QString::number(window->flow()->steps().size())));
    }
}

} // namespace
} // namespace velto::testing
