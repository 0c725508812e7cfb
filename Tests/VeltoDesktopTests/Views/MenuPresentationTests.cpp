/*
 * Tests the pure presentation values behind the tray and its panel, checking which strings, flags
 * and rows each one derives from a model value. StatusMenuPresentation turns an Input of
 * enrollment, setup, pause, login-item and command-line-tool states into an ordered list of
 * commands, plus an optional setup card and pending-update line. ProfileBadge, HarnessPresentation
 * and StatusIconPresentation each map one value to display text. Most tests copy one base Input
 * and change a field or two, then compare whole lists, so the order of rows is pinned as well as
 * their content. The icon test renders BrandArtwork and compares pixels through expectSameImage
 * within a small tolerance.
 */
#include "VeltoDesktop/Presentation/HarnessPresentation.hpp"
#include "VeltoDesktop/Presentation/ProfileBadge.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDesktop/Views/StatusMenuPresentation.hpp"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <QPainter>

namespace velto {
namespace {

using Action = StatusMenuPresentation::Action;

// Collects the titles in menu order, so a single vector comparison fails on any missing, extra or
// reordered row.
std::vector<std::string> titles(const StatusMenuPresentation& menu) {
    std::vector<std::string> out;
    for (const auto& command : menu.commands)
        out.push_back(command.title);
    return out;
}

// A default Input has no enrollment and yields only the quit row; the add and pause rows appear
// once hasEnrollments is set, here always together with finished setup.
TEST(StatusMenuPresentationTest, RowsFollowTheState) {
    struct Case {
        const char* name;
        StatusMenuPresentation::Input input;
        std::vector<std::string> rows;
    };
    using Input = StatusMenuPresentation::Input;
    // The base that every other case copies; with the login-item and tool states left at the
    // Input's defaults, neither of their rows appears.
    Input paired;
    paired.hasEnrollments = true;
    paired.setupProgress = SetupProgress::finished;
    Input paused = paired;
    paused.isPaused = true;
    // A login item that is off shows the plain switch, and a tool that is not installed adds the
    // install row before quit.
    Input everything = paired;
    everything.loginItemState = LoginItemState::off;
    everything.commandLineToolState = CommandLineToolState::notInstalled;
    // needsApproval turns the login row into an "Allow …" action, and a taken link still leaves
    // the install row offered.
    Input approval = paired;
    approval.loginItemState = LoginItemState::needsApproval;
    approval.commandLineToolState = CommandLineToolState::taken;
    // A login item that is on keeps the switch row, and an installed tool drops its row, leaving
    // four rows.
    Input installed = paired;
    installed.loginItemState = LoginItemState::on;
    installed.commandLineToolState = CommandLineToolState::installed;
    const Case cases[] = {
        {"no organization", Input{}, {"Quit Velto"}},
        {"paired", paired, {"Add Organizations\u2026", "Pause Reviews", "Quit Velto"}},
        {"paused", paused, {"Add Organizations\u2026", "Resume Reviews", "Quit Velto"}},
        {"every item",
         everything,
         {"Add Organizations\u2026", "Pause Reviews", "Open at Login", "Install Command Line Tool\u2026",
          "Quit Velto"}},
        {"awaiting approval, link taken",
         approval,
         {"Add Organizations\u2026", "Pause Reviews", "Allow Open at Login\u2026",
          "Install Command Line Tool\u2026", "Quit Velto"}},
        {"on, installed",
         installed,
         {"Add Organizations\u2026", "Pause Reviews", "Open at Login", "Quit Velto"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(StatusMenuPresentation(c.input)), c.rows) << c.name;
    // Index 2 is the login row, after add and pause; it is checked only when the login state is
    // on.
    EXPECT_TRUE(StatusMenuPresentation(installed).commands[2].isChecked);
    EXPECT_FALSE(StatusMenuPresentation(approval).commands[2].isChecked);
    // Only the open-at-login switch is an on-off command; asking for approval is an action.
    for (const auto& c : cases) {
        for (const auto& command : StatusMenuPresentation(c.input).commands)
            EXPECT_EQ(command.isCheckable, command.title == "Open at Login")
                << c.name << ": " << command.title;
    }
    // In the paired menu, index 1 is the pause row; quit is the last row in every case, so back()
    // reaches it.
    EXPECT_EQ(StatusMenuPresentation(paired).commands[1].shortcut, "Ctrl+P");
    EXPECT_EQ(StatusMenuPresentation(paired).commands.back().shortcut, "Ctrl+Q");
}

// One Input fills every optional field. With login off and the link taken, the rows are add,
// pause, login, install and quit, so indices 2 and 3 are the login and install rows that carry
// their own refusals.
TEST(StatusMenuPresentationTest, PendingUpdateRefusalsAndTheSetupCard) {
    StatusMenuPresentation::Input input;
    input.pendingUpdateVersion = "2.4.0";
    input.hasEnrollments = true;
    input.setupProgress = SetupProgress::pairedWithChoicesLeft;
    input.loginItemState = LoginItemState::off;
    input.loginItemRefusal = "Velto could not add itself to your startup applications.";
    input.commandLineToolState = CommandLineToolState::taken;
    input.commandLineToolRefusal = "Another program is there now. Remove it, then install again.";
    // An install under way disables the install row, which still shows its refusal.
    input.isInstallingCommandLineTool = true;
    StatusMenuPresentation menu(input);
    // The version is placed into a sentence; a default Input sets no version and gives no line.
    EXPECT_EQ(menu.pendingUpdate, "Update to 2.4.0 after this review");
    EXPECT_EQ(menu.commands[2].refusal, input.loginItemRefusal);
    EXPECT_EQ(menu.commands[3].refusal, input.commandLineToolRefusal);
    EXPECT_FALSE(menu.commands[3].isEnabled);
    ASSERT_TRUE(menu.setupCard);
    EXPECT_EQ(menu.setupCard->title, "Finish setting up this computer");
    EXPECT_EQ(menu.setupCard->explanation, "It's paired. Choose what it does for your organization.");
    // A default Input has no enrollment and gets the first-time card; pairedWithChoicesLeft above
    // gets the "Finish" card instead.
    StatusMenuPresentation::Input fresh;
    EXPECT_EQ(StatusMenuPresentation(fresh).setupCard->title, "Set up this computer");
    EXPECT_EQ(StatusMenuPresentation(fresh).setupCard->explanation,
              "Pair it with your organization's Velto, then choose what it does.");
    EXPECT_FALSE(StatusMenuPresentation(fresh).pendingUpdate);
    // Only enrollment together with finished setup removes the card.
    fresh.hasEnrollments = true;
    fresh.setupProgress = SetupProgress::finished;
    EXPECT_FALSE(StatusMenuPresentation(fresh).setupCard);
}

// A refused install offers the command to run by hand, unless another program holds the link's place.
TEST(StatusMenuPresentationTest, ARefusedInstallOffersTheCommandByHandWhereNothingIsInTheWay) {
    // byHand is always supplied in the input. The row exposes it only when there is a refusal and
    // the state is notInstalled: with no refusal nothing is offered, and with a taken link nothing
    // is offered even after a refusal.
    struct Case {
        CommandLineToolState state;
        std::optional<std::string> refusal;
        std::optional<std::string> byHand;
    };
    const std::string command = "sudo ln -s /opt/Velto.app/Contents/Resources/velto /usr/local/bin/velto";
    const std::vector<Case> cases{
        {CommandLineToolState::notInstalled, "Velto could not install the velto command. pkexec is missing.",
         command},
        {CommandLineToolState::notInstalled, std::nullopt, std::nullopt},
        {CommandLineToolState::taken,
         "/usr/local/bin/velto is another program. Remove it, then install again.", std::nullopt},
    };
    for (const auto& c : cases) {
        StatusMenuPresentation::Input input;
        input.commandLineToolState = c.state;
        input.commandLineToolRefusal = c.refusal;
        input.commandLineToolByHand = command;
        StatusMenuPresentation menu(input);
        // Without enrollment there are no add or pause rows, so the install row comes first; the
        // ASSERT stops a case before byHand would be read from the wrong row.
        ASSERT_EQ(menu.commands.front().action, StatusMenuPresentation::Action::installCommandLineTool);
        EXPECT_EQ(menu.commands.front().byHand, c.byHand) << c.refusal.value_or("no refusal");
    }
}

// loginItemAction decides what activating the login row does in each state; unavailable does
// nothing. Add, pause and install close the menu, while quit and the on/off switch do not. The
// login row in needsApproval closes it, because it opens settings rather than toggling.
TEST(StatusMenuPresentationTest, OnlyTheLoginSwitchAndQuitKeepThePanelOpen) {
    using LoginAction = StatusMenuPresentation::LoginItemAction;
    EXPECT_EQ(StatusMenuPresentation::loginItemAction(LoginItemState::off), LoginAction::turnOn);
    EXPECT_EQ(StatusMenuPresentation::loginItemAction(LoginItemState::on), LoginAction::turnOff);
    EXPECT_EQ(StatusMenuPresentation::loginItemAction(LoginItemState::needsApproval),
              LoginAction::openSettings);
    EXPECT_EQ(StatusMenuPresentation::loginItemAction(LoginItemState::unavailable), LoginAction::nothing);
    for (auto action : {Action::addOrganizations, Action::togglePause, Action::installCommandLineTool})
        EXPECT_TRUE(StatusMenuPresentation::closesMenu(action, LoginItemState::off));
    EXPECT_FALSE(StatusMenuPresentation::closesMenu(Action::quit, LoginItemState::off));
    EXPECT_FALSE(StatusMenuPresentation::closesMenu(Action::openAtLogin, LoginItemState::off));
    EXPECT_FALSE(StatusMenuPresentation::closesMenu(Action::openAtLogin, LoginItemState::on));
    EXPECT_TRUE(StatusMenuPresentation::closesMenu(Action::openAtLogin, LoginItemState::needsApproval));
}

// The name prefers the display name, and the second line prefers the email, else "@" plus the
// login. The initial is the shown name's first letter in upper case ("zed" gives "Z"). A
// whitespace-only name and an empty email count as missing, so "yu" falls back to the login for
// both.
TEST(ProfileBadgeTest, NameLoginEmailAndInitial) {
    Enrollment::User full{"ana", "Ana Lima", "ana@acme.example",
                          boost::urls::url(*boost::urls::parse_uri("https://pictures.example/ana.png"))};
    ProfileBadge badge(full);
    EXPECT_EQ(badge.name, "Ana Lima");
    EXPECT_EQ(badge.secondLine, "ana@acme.example");
    EXPECT_EQ(badge.initial, "A");
    EXPECT_EQ(badge.avatarAddress, "https://pictures.example/ana.png");
    ProfileBadge bare(Enrollment::User{"zed", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(bare.name, "zed");
    EXPECT_EQ(bare.secondLine, "@zed");
    EXPECT_EQ(bare.initial, "Z");
    EXPECT_TRUE(bare.avatarAddress.empty());
    ProfileBadge blank(Enrollment::User{"yu", std::string("   "), std::string(""), std::nullopt});
    EXPECT_EQ(blank.name, "yu");
    EXPECT_EQ(blank.secondLine, "@yu");
    EXPECT_EQ(blank.initial, "Y");
}

// Not installed reads "Not installed" in a muted tone. A signed-out or unknown sign-in replaces
// the version and takes the attention tone. When signed in, a dotted number is pulled out of the
// version text ("… 2.1.4 (stable)" gives "2.1.4"), other text is kept whole, and a missing version
// reads "Unknown". copyText keeps the full version string, or "unknown version", plus the sign-in
// note.
TEST(HarnessPresentationTest, ValueToneAndCopyText) {
    struct Case {
        HarnessStatus harness;
        std::string value;
        VersionTone tone;
        std::string copyText;
    };
    const Case cases[] = {
        {HarnessStatus::notInstalled(HarnessKind::muse), "Not installed", VersionTone::muted,
         "Muse not installed"},
        {HarnessStatus::installed(HarnessKind::codex, "/bin/codex", std::nullopt, LoginState::signedOut),
         "Signed out", VersionTone::attention, "Codex unknown version, signed out"},
        {HarnessStatus::installed(HarnessKind::codex, "/bin/codex", "codex-cli 0.46.0", LoginState::unknown),
         "Sign-in unknown", VersionTone::attention, "Codex codex-cli 0.46.0, sign-in could not be checked"},
        {HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "Claude Code 2.1.4 (stable)",
                                  LoginState::signedIn),
         "2.1.4", VersionTone::normal, "Claude Code Claude Code 2.1.4 (stable)"},
        {HarnessStatus::installed(HarnessKind::muse, "/bin/muse", "nightly", LoginState::signedIn), "nightly",
         VersionTone::normal, "Muse nightly"},
        {HarnessStatus::installed(HarnessKind::muse, "/bin/muse", std::nullopt, LoginState::signedIn),
         "Unknown", VersionTone::normal, "Muse unknown version"},
    };
    for (const auto& c : cases) {
        HarnessPresentation presentation(c.harness);
        EXPECT_EQ(presentation.value, c.value) << c.copyText;
        EXPECT_EQ(presentation.tone, c.tone) << c.copyText;
        EXPECT_EQ(presentation.copyText, c.copyText);
    }
}

// The cases fix the precedence. No connections gives notEnrolled even when paused. A stopped
// connection outranks retrying and the pause flag. Retrying outranks connecting, and connecting
// outranks connected. All offline reads as paused only when paused, and a mix with offline reads
// as offline. Being paused does not hide a full connection.
TEST(StatusIconPresentationTest, TheTrayItemSaysTheStateInThePanelsWords) {
    using State = StatusIconPresentation::State;
    const auto connected = ConnectionState::connected("dev-1");
    const auto retrying = ConnectionState::retrying(2500, "Velto could not be reached.");
    const auto connecting = ConnectionState::connecting();
    const auto offline = ConnectionState::offline();
    const auto stopped = ConnectionState::stopped("Revoked.");
    struct Case {
        const char* what;
        std::vector<ConnectionState> connections;
        bool isPaused;
        State state;
        const char* label;
        const char* iconName;
    };
    const Case cases[] = {
        {"no organization",
         {},
         false,
         State::notEnrolled,
         "Velto, not enrolled",
         "velto-not-enrolled-symbolic"},
        {"paused with none",
         {},
         true,
         State::notEnrolled,
         "Velto, not enrolled",
         "velto-not-enrolled-symbolic"},
        {"all connected",
         {connected, connected},
         false,
         State::connected,
         "Velto, connected",
         "velto-connected-symbolic"},
        {"connected, paused or not",
         {connected},
         true,
         State::connected,
         "Velto, connected",
         "velto-connected-symbolic"},
        {"one retrying",
         {connected, retrying},
         false,
         State::retrying,
         "Velto, retrying",
         "velto-connecting-symbolic"},
        {"retrying before connecting",
         {connecting, retrying},
         false,
         State::retrying,
         "Velto, retrying",
         "velto-connecting-symbolic"},
        {"connecting",
         {connected, connecting},
         false,
         State::connecting,
         "Velto, connecting\u2026",
         "velto-connecting-symbolic"},
        {"paused", {offline, offline}, true, State::paused, "Velto, paused", "velto-paused-symbolic"},
        {"offline", {connected, offline}, false, State::offline, "Velto, offline", "velto-offline-symbolic"},
        {"one stopped",
         {connected, stopped, retrying},
         true,
         State::needsAttention,
         "Velto, needs attention",
         "velto-attention-symbolic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto state = StatusIconPresentation::state(c.connections, c.isPaused);
        EXPECT_EQ(state, c.state);
        // The label and icon name depend on the state alone; retrying and connecting share one
        // icon, and needsAttention is set only for its own state.
        StatusIconPresentation icon(state);
        EXPECT_EQ(icon.label, c.label);
        EXPECT_EQ(icon.iconName, c.iconName);
        EXPECT_EQ(icon.needsAttention, c.state == State::needsAttention);
    }
}

/// `drawn` and `expected` alike but for a rounding step of a channel.
void expectSameImage(const QImage& drawn, const QImage& expected) {
    // Sizes must match before any pixel is read, or the loop below would index past the smaller
    // image.
    ASSERT_EQ(drawn.size(), expected.size());
    // Both images are converted to the same premultiplied format, so their pixel values compare
    // whatever format each was produced in.
    const auto a = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int far = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.pixel(x, y);
            const auto q = b.pixel(x, y);
            // A pixel counts as far when its alpha or red differs by more than 2; a single such
            // pixel fails the comparison.
            if (std::abs(qAlpha(p) - qAlpha(q)) > 2 || std::abs(qRed(p) - qRed(q)) > 2)
                ++far;
        }
    }
    EXPECT_EQ(far, 0);
}

// The icon keeps its themed name and lists bar sizes at scales 1 and 2. Sizes 22, 44 and the
// unlisted 37 must each match artwork rendered directly at that size, so none of them is a scaled
// copy of another.
TEST(StatusIconPresentationTest, TheIconIsDrawnForEverySizeAndScaleAskedAndCarriesItsThemedName) {
    BrandArtwork artwork;
    const StatusIconPresentation paused(StatusIconPresentation::State::paused);
    auto icon = paused.icon(artwork, Qt::black);
    EXPECT_EQ(icon.name(), "velto-paused-symbolic") << "the themed name goes with our pixmaps";
    // What a StatusNotifier item hands its host: sizes of bars at a scale of 1 and of 2.
    const auto sizes = icon.availableSizes();
    for (int side : {16, 22, 24, 32, 44, 48})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Each drawn from the drawing at that size, not scaled from another.
    for (int side : {22, 44, 37}) {
        SCOPED_TRACE(side);
        expectSameImage(icon.pixmap(QSize(side, side), 1.0).toImage(),
                        *artwork.render("velto-paused-symbolic", QSize(side, side), Qt::black));
    }
    // An X11 tray at a scale of 2 asks for its 22 logical pixels.
    auto sharp = icon.pixmap(QSize(22, 22), 2.0);
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(22, 22));
    expectSameImage(sharp.toImage(), *artwork.render("velto-paused-symbolic", QSize(44, 44), Qt::black));
    // Painted into a surface of a scale of 2, as the tray's own window paints it.
    QImage surface(44, 44, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2.0);
    surface.fill(Qt::transparent);
    {
        // The painter's scope ends before the surface is compared, so all painting is finished by
        // then.
        QPainter painter(&surface);
        icon.paint(&painter, QRect(0, 0, 22, 22));
    }
    surface.setDevicePixelRatio(1.0);
    expectSameImage(surface, *artwork.render("velto-paused-symbolic", QSize(44, 44), Qt::black));

    // A real resource folder gives a non-null icon even where the connected drawing is absent (the
    // message expects a circle there); a folder that does not exist gives a null icon.
    EXPECT_FALSE(StatusIconPresentation(StatusIconPresentation::State::connected)
                     .icon(BrandArtwork({QStringLiteral(":/Velto/Views/Symbols")}), Qt::black)
                     .isNull())
        << "the circle where the drawing is missing";
    EXPECT_TRUE(StatusIconPresentation(StatusIconPresentation::State::connected)
                    .icon(BrandArtwork({QStringLiteral(":/nowhere")}), Qt::black)
                    .isNull());
}

} // namespace
} // namespace velto
