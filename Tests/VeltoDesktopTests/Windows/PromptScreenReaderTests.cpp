// The enrollment prompt as a screen reader finds it: what the user confirms is read, each stage's
// outcome is said with the control that takes the focus, and a press through the accessibility
// interface takes the click's path.
#include <boost/url/parse.hpp>

#include "PromptFixture.hpp"
#include "ScreenReader.hpp"
#include "ShownProposal.hpp"

namespace velto::testing {
namespace {

// Each helper reads the prompt window through the accessibility tree rather than through its
// items, so the tests check what a screen reader is given.
class PromptScreenReaderTest : public PromptFixture {
protected:
    void propose(const std::string& query) {
        model->enrollment().propose(boost::urls::parse_uri("velto://enroll?" + query).value());
        // The window is laid out after the settle, so the reader walks the stage that the proposal
        // just presented.
        settle();
        layOut(window->window());
    }
    void routeJoin() {
        // The organization name Zeta and the login ana in this reply are the ones the joined
        // stage's headline and Done description repeat below.
        Json body{{"deviceId", "dev-9"},
                  {"organization", {{"id", "org-9"}, {"name", "Zeta"}}},
                  {"user", {{"login", "ana"}}}};
        services->transport->route("POST", "/api/devices/enroll", RoutedTransport::reply(201, body.dump()));
    }
    // A new reader is made on each call, so every read reflects the window as it is at that
    // moment.
    ScreenReader reader() const { return ScreenReader(window->window()); }
    QQuickItem* promptItem(const QString& name) const { return find(window->window()->contentItem(), name); }
};

TEST_F(PromptScreenReaderTest, TheQuestionItsWarningTheServerAndTheCodeAreReadInOrder) {
    propose("server=https://velto.example:8443&code=7KQ2-MX9D");
    std::vector<std::pair<QAccessible::Role, QString>> read;
    for (const auto& element : reader().read())
        read.emplace_back(element.role, element.name);
    // The authority with its port is read before the full address, and Cancel is read before
    // Enroll, so the question and what it names come before any control.
    const std::vector<std::pair<QAccessible::Role, QString>> expected{
        {QAccessible::Heading, "Enroll this computer?"},
        {QAccessible::StaticText, prompt->warning()},
        {QAccessible::StaticText, "Server"},
        {QAccessible::StaticText, "velto.example:8443"},
        {QAccessible::StaticText, "https://velto.example:8443"},
        {QAccessible::StaticText, "Code"},
        {QAccessible::StaticText, "7KQ2-MX9D"},
        {QAccessible::StaticText, prompt->namingNote()},
        {QAccessible::Button, "Cancel"},
        {QAccessible::Button, "Enroll"},
    };
    // listing() is streamed on failure so that the whole reading shows, not just the first
    // difference.
    EXPECT_EQ(read, expected) << reader().listing();

    // Either button, whichever takes the focus, says what is confirmed; Enroll says why it is held first.
    const QString said =
        "Enroll this computer? " + prompt->warning() + " Server velto.example:8443. Code 7KQ2-MX9D.";
    // Before the hold runs out, Enroll is disabled and its description gives the reason for the
    // hold instead of the summary.
    const auto enroll = reader().find(QAccessible::Button, "Enroll");
    ASSERT_TRUE(enroll);
    EXPECT_EQ(enroll->description,
              "Held for a moment, so that a key or click meant for another window cannot confirm it.");
    EXPECT_TRUE(enroll->state.disabled);
    // A question over what the user was doing: a dialog, not a frame.
    auto* dialog = QAccessible::queryAccessibleInterface(window->window());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    // Firing the manual timer ends the hold; after the settle, each button's description becomes
    // the summary `said`, which is built from the headline, the warning, the authority and the
    // code.
    hold->fire();
    settle();
    for (const auto* name : {"Cancel", "Enroll"}) {
        const auto button = reader().find(QAccessible::Button, name);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->description, said) << name;
    }
    // The focus a screen reader is told of is the control's own.
    promptItem("promptCancel")->forceActiveFocus(Qt::TabFocusReason);
    // The focus is forced with a Tab reason, and the reader must report that same Cancel control
    // as focused.
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Cancel");
    EXPECT_TRUE(focused->state.focused);
}

TEST_F(PromptScreenReaderTest, ALinkThatReplacesTheOneConfirmedIsSaidAsANotification) {
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // A first link opens with the keys on Cancel, which is what lets the replacement below leave
    // the focus unmoved.
    ASSERT_TRUE(promptItem("promptCancel")->hasActiveFocus());
    // The listener is made after the first proposal, so only what the replacing link triggers is
    // counted.
    HeardEvents heard;
    propose("server=https://velto.example&code=AAAA-1111");
    // The focus stays on Cancel, which a reader does not hear: the new screen is said as a notification.
    ASSERT_EQ(heard.announcements().size(), 1u) << heard.listing();
    const auto& said = heard.announcements().back();
    // The single announcement carries the notice, then the whole new question, down to the
    // replacing code.
    EXPECT_TRUE(said.startsWith("A new link replaced the one shown before. Enroll this computer?"))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("Code AAAA-1111.")) << said.toStdString();
    EXPECT_TRUE(promptItem("promptCancel")->hasActiveFocus());
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Cancel");
}

TEST_F(PromptScreenReaderTest, EnrollPressedThroughTheInterfaceSpendsAndTheOutcomeIsSaidWithDone) {
    // The join is routed before the link is shown, so the press below gets a 201 reply.
    routeJoin();
    propose("server=https://velto.example&code=7KQ2-MX9D");
    hold->fire();
    settle();
    const auto enroll = reader().find(QAccessible::Button, "Enroll");
    ASSERT_TRUE(enroll);
    // The press goes through QAccessibleActionInterface, not the mouse, and must lead to the same
    // joined stage that a click does.
    ScreenReader::act(*enroll, QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_EQ(prompt->stage(), "joined");
    EXPECT_TRUE(reader().find(QAccessible::Heading, "This computer joined Zeta"));
    const auto done = reader().find(QAccessible::Button, "Done");
    ASSERT_TRUE(done);
    // The description joins the headline, the login with the authority, and how to undo an
    // unexpected join.
    EXPECT_EQ(done->description,
              "This computer joined Zeta. As ana in velto.example. If you did not expect Zeta, remove it in "
              "Velto's menu.");
    // Done pressed the same way hides the window and clears the model's prompt.
    ScreenReader::act(*done, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(model->enrollment().prompt());
}

TEST_F(PromptScreenReaderTest, AFailureIsSaidWithCloseWhichClosesWhenPressed) {
    // An ftp server address fails as soon as it is proposed, with no request routed, so the stage
    // is failed at once.
    propose("server=ftp://velto.example&code=7KQ2-MX9D");
    ASSERT_EQ(prompt->stage(), "failed");
    EXPECT_TRUE(reader().find(QAccessible::Heading, "This computer was not enrolled"));
    EXPECT_TRUE(reader().find(QAccessible::StaticText, prompt->message()));
    const auto close = reader().find(QAccessible::Button, "Close");
    ASSERT_TRUE(close);
    // The Close button's description is the headline followed by the presenter's failure message.
    EXPECT_EQ(close->description, "This computer was not enrolled. " + prompt->message());
    ScreenReader::act(*close, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(PromptScreenReaderTest, WhileTheCodesAreSpentTheProgressIsNamed) {
    propose("server=https://velto.example&code=7KQ2-MX9D");
    // Only five turns of the event loop run, not settle, so the confirmation starts but its spend
    // is left pending and the stage stays enrolling.
    model->spawn("confirm the enrollment",
                 model->enrollment().confirm(shownProposal(model->enrollment().prompt())));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(prompt->stage(), "enrolling");
    // The progress bar's name includes the authority and ends with an ellipsis character.
    EXPECT_TRUE(reader().find(QAccessible::ProgressBar, "Enrolling on velto.example\u2026"));
    // Each element read is checked, so no button at all is offered while the codes are being
    // spent.
    for (const auto& element : reader().read())
        EXPECT_NE(element.role, QAccessible::Button) << "no control while spending: " << element;
}

} // namespace
} // namespace velto::testing
