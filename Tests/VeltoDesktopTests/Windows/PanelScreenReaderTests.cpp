// The menu panel as a screen reader finds it through Qt's accessibility interface: what each element
// is called and says, its states, and actions invoked through the interface, which take the path of a
// click or a key.
#include "PanelFixture.hpp"
#include "ScreenReader.hpp"

namespace velto::testing {
namespace {

// Four scopes, all allowed and only sre-questions held, as the JSON body the scopes route answers
// with.
std::string scopesBody(const std::string& deviceId) {
    Json scopes = Json::array();
    for (auto name : {"reviews", "sre-questions", "sre-investigations", "sre-reach"})
        scopes.push_back(
            {{"scope", name}, {"isHeld", std::string(name) == "sre-questions"}, {"isAllowed", true}});
    return Json{{"deviceId", deviceId}, {"scopes", scopes}}.dump();
}

class PanelScreenReaderTest : public PanelFixture {
protected:
    /// One organization whose scopes are read (Production Questions held), in an open panel.
    void openWithAcme() {
        // The route is in place before refreshScopes runs, so the refresh reads this body.
        services->transport->route("GET", "/api/devices/dev-1/scopes",
                                   RoutedTransport::reply(200, scopesBody("dev-1")));
        adopt("dev-1", "Acme");
        loop.run(model->scopes().refreshScopes("dev-1"));
        makeStatusItem();
        openPanel();
        layOut(panel->window());
    }
    // A fresh ScreenReader on each call, so every read sees the panel as it is at that moment.
    ScreenReader reader() const { return ScreenReader(panel->window()); }
};

TEST_F(PanelScreenReaderTest, EveryElementIsNamedAndSaysItsStateShortcutOrWhatItLeadsTo) {
    openWithAcme();
    const auto elements = reader().read();
    struct Row {
        QAccessible::Role role;
        QString name;
        QString description;
        // Left empty for an element that is not checkable; such a row then expects checkable and
        // checked both false.
        std::optional<bool> checked = std::nullopt;
    };
    const Row rows[] = {
        {QAccessible::Button, "Open Velto's dashboard", "Ana Lima, ana@acme.example"},
        {QAccessible::StaticText, "Acme", ""},
        {QAccessible::StaticText, menu->harnessPlaceholder(), ""},
        {QAccessible::Button, "Add Organizations\u2026", ""},
        {QAccessible::Button, "Pause Reviews", "Ctrl+P"},
        {QAccessible::CheckBox, "Open at Login", "", false},
        {QAccessible::Button, "Quit Velto", "Ctrl+Q"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // Looked up by role and name together, so a wrong role fails the find as surely as a wrong
        // name.
        const auto element = reader().find(row.role, row.name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->description, row.description);
        EXPECT_EQ(element->state.checkable, row.checked.has_value());
        EXPECT_EQ(element->state.checked, row.checked.value_or(false));
        EXPECT_FALSE(element->state.disabled);
    }

    // The organization's row says its connection after its name, and its menu button says it too, and
    // that it opens a menu (Qt 6.4 gives a control no popup state).
    const auto actions = reader().find(QAccessible::Button, "Actions for Acme");
    ASSERT_TRUE(actions);
    // The connection text is taken to be the element read right after the organization's name. The
    // actions button's description must begin with it.
    std::size_t acme = 0;
    while (acme < elements.size() && elements[acme].name != "Acme")
        ++acme;
    ASSERT_LT(acme + 1, elements.size());
    const auto connection = elements[acme + 1].name;
    EXPECT_FALSE(connection.isEmpty());
    EXPECT_TRUE(actions->description.startsWith(connection)) << actions->description.toStdString();
    EXPECT_TRUE(actions->description.endsWith("Opens a menu.")) << actions->description.toStdString();

    // Nothing of a picture (the avatar's initial, the logo's monogram, the wordmark in the header) is read.
    for (const auto& element : elements)
        EXPECT_FALSE(element.name.size() == 1) << element;
}

TEST_F(PanelScreenReaderTest, ThePanelOpensWithTheFocusOnTheFirstOrganizationsMenuButton) {
    openWithAcme();
    // The panel must open with a focused element, which is what a screen reader announces.
    const auto focused = reader().focus();
    ASSERT_TRUE(focused) << "a screen reader hears the panel open";
    EXPECT_EQ(focused->name, "Actions for Acme");
    EXPECT_TRUE(focused->description.endsWith("Opens a menu.")) << focused->description.toStdString();
    EXPECT_TRUE(focused->state.focused);
}

TEST_F(PanelScreenReaderTest, ACheckedCommandSaysSoAndAPressTakesItsClicksPath) {
    openWithAcme();
    const auto login = reader().find(QAccessible::CheckBox, "Open at Login");
    ASSERT_TRUE(login);
    // Exactly one action, press, is offered.
    EXPECT_EQ(login->actions, QStringList{QAccessibleActionInterface::pressAction()}) << "one press";
    // Created before the press, so it records the events the press causes.
    HeardEvents heard;
    qobject_cast<QQuickItem*>(login->object)->forceActiveFocus(Qt::TabFocusReason);
    ScreenReader::act(*login, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(heard.heard("Open at Login"))
        << "its checked state is heard as it changes: " << heard.listing();
    EXPECT_EQ(model->loginItem().state(), LoginItemState::on);
    EXPECT_TRUE(panel->isVisible()) << "the switch leaves the panel open, as its click does";
    const auto checked = reader().find(QAccessible::CheckBox, "Open at Login");
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->state.checkable);
    EXPECT_TRUE(checked->state.checked);

    // Pause closes the panel, so the close and the pause are announced in one sentence.
    const auto pause = reader().find(QAccessible::Button, "Pause Reviews");
    ASSERT_TRUE(pause);
    heard.clear();
    ScreenReader::act(*pause, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(model->isPaused());
    EXPECT_FALSE(panel->isVisible()) << "Pause closes the menu first, as its click does";
    // The panel goes with the keys: what happened is said.
    EXPECT_EQ(heard.announcements(), std::vector<QString>{"Velto's menu closed. Reviews paused."})
        << heard.listing();

    // Ctrl+P from the keys, and Escape.
    openPanel();
    heard.clear();
    // Ctrl+P toggles the pause back off, and the announcement says resumed.
    QTest::keyClick(panel->window(), Qt::Key_P, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(heard.announcements(), std::vector<QString>{"Velto's menu closed. Reviews resumed."})
        << heard.listing();
    openPanel();
    heard.clear();
    // Escape alone closes the panel, with only the closing announced.
    QTest::keyClick(panel->window(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(panel->isVisible());
    EXPECT_EQ(heard.announcements(), std::vector<QString>{"Velto's menu closed."}) << heard.listing();
}

TEST_F(PanelScreenReaderTest, TheHeaderOpensTheDashboardAndWithoutAUserIsTheWordmarkAlone) {
    makeStatusItem();
    openPanel();
    // With no organization adopted, the header must be a graphic named after the wordmark, not a
    // button, and disabled.
    const auto alone = reader().find(QAccessible::Graphic, "Velto");
    ASSERT_TRUE(alone) << "no organization: the header is the wordmark, no button";
    for (const auto& element : reader().read())
        EXPECT_FALSE(element.object == item("menuHeader")) << element;
    EXPECT_FALSE(item("menuHeader")->isEnabled());
    // Clicking the status item closes the open panel before an organization is adopted and the
    // panel opened again.
    host->click();
    settle();
    ASSERT_FALSE(panel->isVisible());

    adopt("dev-1", "Acme");
    openPanel();
    const auto header = reader().find(QAccessible::Button, "Open Velto's dashboard");
    ASSERT_TRUE(header);
    // Pressing the header button closes the panel and opens the dashboard address once.
    ScreenReader::act(*header, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(urls->opened, std::vector<std::string>{"https://velto.example"});
}

TEST_F(PanelScreenReaderTest, TheMenuButtonOpensANamedMenuOnItsFirstEntryWhoseEntriesSayTheirChecks) {
    openWithAcme();
    const auto actions = reader().find(QAccessible::Button, "Actions for Acme");
    ASSERT_TRUE(actions);
    ScreenReader::act(*actions, QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible()) << "the menu is open";
    EXPECT_TRUE(entry("openInVelto")->hasActiveFocus()) << "its first entry has the focus";
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Open in Velto");
    EXPECT_TRUE(focused->state.focused);
    // The popup menu carries its button's name.
    const auto popup = reader().find(QAccessible::PopupMenu, "Actions for Acme");
    EXPECT_TRUE(popup) << "the menu is named after its button";

    struct Row {
        QString name;
        bool checkable;
        bool checked;
    };
    const Row rows[] = {
        {"Open in Velto", false, false},
        {"Production Questions", true, true},
        {"Background Investigations\u2026", true, false},
        {"Production Data\u2026", true, false},
        {"Remove from This Computer\u2026", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // Checkable entries are found as check boxes and others as menu items. The only checked
        // one is the scope scopesBody marks held.
        const auto element =
            reader().find(row.checkable ? QAccessible::CheckBox : QAccessible::MenuItem, row.name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->state.checkable, row.checkable);
        EXPECT_EQ(element->state.checked, row.checked);
    }

    // Pressing an unheld scope asks first, as its click does; the question is said with its buttons.
    const auto investigations = reader().find(QAccessible::CheckBox, "Background Investigations\u2026");
    ASSERT_TRUE(investigations);
    // Pressing an unheld scope opens a confirmation instead of sending anything.
    ScreenReader::act(*investigations, QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(item("confirmation"));
    EXPECT_TRUE(reader().find(QAccessible::Heading, "Allow Background Investigations for Acme?"));
    const auto cancel = reader().find(QAccessible::Button, "Cancel");
    ASSERT_TRUE(cancel);
    // Cancel's description carries the question's whole text, from its heading to its last
    // sentence.
    EXPECT_TRUE(
        cancel->description.startsWith("Allow Background Investigations for Acme? When Velto notices"))
        << cancel->description.toStdString();
    EXPECT_TRUE(cancel->description.endsWith("a run already under way finishes."));
    ScreenReader::act(*cancel, QAccessibleActionInterface::pressAction());
    settle();
    // After Cancel, no confirmation remains and no PUT was sent.
    EXPECT_TRUE(menu->organizationList().confirmation().isEmpty());
    EXPECT_TRUE(services->transport->paths("PUT").empty()) << "nothing was sent";
}

TEST_F(PanelScreenReaderTest, FromTheKeysTheMenuOpensOnItsFirstEntryAndFromThePointerOnNone) {
    openWithAcme();
    // Opened by a click, the menu highlights nothing; Escape then closes it.
    click(item("actions-dev-1"));
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    EXPECT_FALSE(entry("openInVelto")->property("highlighted").toBool()) << "a click highlights nothing";
    QTest::keyClick(panel->window(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(entry("openInVelto") && entry("openInVelto")->isVisible());

    // Opened by Return on the focused button, the menu puts the focus on its first entry.
    item("actions-dev-1")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(panel->window(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(entry("openInVelto") && entry("openInVelto")->isVisible());
    EXPECT_TRUE(entry("openInVelto")->hasActiveFocus()) << "Return opens the menu on its first entry";
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Open in Velto");
}

TEST_F(PanelScreenReaderTest, AHarnessRowIsAButtonThatSaysItsStateAndOpensItsMenuOnItsFirstEntry) {
    // Three harness rows; each button's description ends by saying it opens a menu.
    openWithHarnesses();
    const struct {
        QString name;
        QString description;
    } rows[] = {
        {"Claude Code", "2.1.4. Opens a menu."},
        {"Codex", "Signed out. Opens a menu."},
        {"Muse", "Not installed. Opens a menu."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const auto element = reader().find(QAccessible::Button, row.name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->description, row.description);
        EXPECT_TRUE(element->actions.contains(QAccessibleActionInterface::pressAction()));
    }
    // The row's name and value are said by the row alone.
    for (const auto& element : reader().read()) {
        // No static text repeats a row's name or value, so each is heard once, from the row's
        // button.
        EXPECT_FALSE(
            element.role == QAccessible::StaticText &&
            (element.name == "Claude Code" || element.name == "2.1.4" || element.name == "Signed out"))
            << element;
    }

    const auto codex = reader().find(QAccessible::Button, "Codex");
    ASSERT_TRUE(codex);
    ScreenReader::act(*codex, QAccessibleActionInterface::pressAction());
    settle();
    auto* row = item("harness-codex");
    // The row's menu is read from its menu property, and it must be open after the press.
    auto* opened = qvariant_cast<QObject*>(row->property("menu"));
    ASSERT_TRUE(opened && opened->property("opened").toBool()) << "a press opens the row's menu";
    const auto focused = reader().focus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, "Copy Version") << "on its first entry";
    EXPECT_TRUE(reader().find(QAccessible::PopupMenu, "Codex")) << "the menu is named after its row";
}

TEST_F(PanelScreenReaderTest, APageNoBrowserTookIsReadWithItsAddress) {
    // The URL opener is set to refuse, so opening the page fails.
    urls->refuses = true;
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    const auto add = reader().find(QAccessible::Button, "Add Organizations\u2026");
    ASSERT_TRUE(add);
    ScreenReader::act(*add, QAccessibleActionInterface::pressAction());
    settle();
    // One attempt is recorded; the panel then comes back showing the address as selectable static
    // text.
    ASSERT_EQ(urls->opened.size(), 1u) << "a press takes the click's path";
    ASSERT_TRUE(panel->isVisible()) << "the panel came back with the address";
    layOut(panel->window());
    EXPECT_TRUE(
        reader().find(QAccessible::StaticText, "No browser opened the page. Open this address in yours:"));
    const auto address = reader().find(QAccessible::StaticText, QString::fromStdString(urls->opened[0]));
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->state.selectableText) << "it can be selected and copied";
}

TEST_F(PanelScreenReaderTest, EntriesOfUnknownScopesSayTheyAreUnavailableAndTakeNoPress) {
    // No scopes route is set and no refresh is run here, so the menu's scope entries are unknown
    // to the model.
    adopt("dev-1", "Acme");
    makeStatusItem();
    openPanel();
    click(item("actions-dev-1"));
    const auto data = reader().find(QAccessible::CheckBox, "Production Data\u2026");
    ASSERT_TRUE(data);
    // The entry must report disabled, and a press on it must raise no confirmation.
    EXPECT_TRUE(data->state.disabled) << "Qt 6.4 does not report the disabled state itself: ours does";
    ScreenReader::act(*data, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(menu->organizationList().confirmation().isEmpty()) << "no question for an unknown scope";
}

} // namespace
} // namespace velto::testing
