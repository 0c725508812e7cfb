/*
 * Builds every fixed English text of the app's windows, menu and prompts as QStrings: plain
 * constants, texts that pick a wording from a flag, count or enum case, and templates that join
 * the values given to them without changing them. labels() gathers the fixed view labels into one
 * map keyed by name, and all() lists every text, each branch once with sample values, in one flat
 * list. Shared pieces such as the ellipsis character, the quoted server label and connectionTitle
 * are reused, so a wording changed in one place changes everywhere it appears.
 */
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

namespace {

// The single ellipsis character, not three periods; every "…" in these texts comes from here.
const QChar ellipsis(0x2026);

/// The server's label as a text names it: in typographic quotes.
QString quoted(const QString& label) {
    return QChar(0x201C) + label + QChar(0x201D);
}

} // namespace

// Quoted inside promptWarning, pairWaitingForBrowserMessage and pairConfirmingMessage, so changing
// it changes all three; all() lists it only inside them.
QString UserTexts::serverAddDeviceLabel() {
    return QStringLiteral("Add this Mac");
}

QString UserTexts::machineNameFallback() {
    return QStringLiteral("Linux computer");
}

// The enrollment prompt.

QString UserTexts::promptWindowTitle() {
    // The prompt window's title; the headline below picks its own wording by count.
    return QStringLiteral("Enroll this computer");
}

// Only a count of one takes the singular: 3 gives "Enroll this computer in 3 organizations?", and
// 0 also takes the plural form.
QString UserTexts::promptHeadline(int organizationCount) {
    if (organizationCount == 1)
        return QStringLiteral("Enroll this computer?");
    return "Enroll this computer in " + QString::number(organizationCount) + " organizations?";
}

QString UserTexts::promptWarning() {
    return "Continue only if you just chose " + quoted(serverAddDeviceLabel()) +
           " in Velto. Any website can open a Velto link.";
}

// Also placed in labels() under "replacedNotice".
QString UserTexts::promptReplacedNotice() {
    return QStringLiteral("A new link replaced the one shown before.");
}

QString UserTexts::confirmationHeld() {
    return QStringLiteral(
        "Held for a moment, so that a key or click meant for another window cannot confirm it.");
}

// Only exactly one organization takes "Code"; any other count, zero included, gives "Codes".
QString UserTexts::promptCodesLabel(int organizationCount) {
    return organizationCount == 1 ? QStringLiteral("Code") : QStringLiteral("Codes");
}

QString UserTexts::promptNamingNote() {
    return QStringLiteral("Velto names each organization once it accepts its code. Joining them does not "
                          "take this computer out of the organizations it's already in.");
}

// The authority is joined as given: (3, "velto.example.com") gives "Enrolling in 3 organizations
// on velto.example.com…".
QString UserTexts::promptProgressTitle(int organizationCount, const QString& authority) {
    if (organizationCount == 1)
        return "Enrolling on " + authority + ellipsis;
    return "Enrolling in " + QString::number(organizationCount) + " organizations on " + authority + ellipsis;
}

// Joins names as given, with no bounding or isolation of its own, so an outside name must already
// have gone through DisplayText, as must the values of the templates below.
QString UserTexts::promptJoinedHeadline(const QString& names) {
    return "This computer joined " + names;
}

QString UserTexts::promptJoinedAs(const QString& login, const QString& authority) {
    return "As " + login + " in " + authority + ".";
}

QString UserTexts::promptReplaced(const QString& names) {
    return "Its earlier pairing in " + names + " is replaced.";
}

// An empty argument falls back to "one of these": "" gives "If you did not expect one of these,
// remove it in Velto's menu."
QString UserTexts::promptExpectation(const QString& namesOrNothing) {
    const auto expected = namesOrNothing.isEmpty() ? QStringLiteral("one of these") : namesOrNothing;
    return "If you did not expect " + expected + ", remove it in Velto's menu.";
}

QString UserTexts::promptFailedHeadline() {
    return QStringLiteral("This computer was not enrolled");
}

QString UserTexts::cleartextNote() {
    return QStringLiteral("Plain http: allowed only for a server on this computer.");
}

// The status menu.

QString UserTexts::panelWindowTitle() {
    return QStringLiteral("Velto");
}

// The version is joined as given: "2.0" gives "Update to 2.0 after this review".
QString UserTexts::pendingUpdate(const QString& version) {
    return "Update to " + version + " after this review";
}

QString UserTexts::addOrganizations() {
    return "Add Organizations" + QString(ellipsis);
}

// Names the action a click takes, not the current state: while paused the item reads "Resume
// Reviews".
QString UserTexts::pauseReviews(bool isPaused) {
    return isPaused ? QStringLiteral("Resume Reviews") : QStringLiteral("Pause Reviews");
}

// With needsApproval the item reads "Allow Open at Login…"; otherwise the plain label, which
// labels() also reuses for the login item picture.
QString UserTexts::openAtLogin(bool needsApproval) {
    return needsApproval ? "Allow Open at Login" + QString(ellipsis) : QStringLiteral("Open at Login");
}

QString UserTexts::installCommandLineTool() {
    return "Install Command Line Tool" + QString(ellipsis);
}

QString UserTexts::quit() {
    return QStringLiteral("Quit Velto");
}

// The paired flag picks between finishing and starting setup; the explanation below follows the
// same flag.
QString UserTexts::setupCardTitle(bool isPaired) {
    return isPaired ? QStringLiteral("Finish setting up this computer")
                    : QStringLiteral("Set up this computer");
}

QString UserTexts::setupCardExplanation(bool isPaired) {
    return isPaired ? QStringLiteral("It's paired. Choose what it does for your organization.")
                    : QStringLiteral("Pair it with your organization's Velto, then choose what it does.");
}

QString UserTexts::dashboardTooltip() {
    return QStringLiteral("Open Velto's dashboard");
}

// Ends in a period and a space, so text appended after it reads as a following sentence.
QString UserTexts::harnessAddFailed(const QString& harness) {
    return "Velto could not be added to " + harness + ". ";
}

// Names the action the switch takes: a monitored harness shows "Remove Velto from Acme", an
// unmonitored one "Add Velto to Acme".
QString UserTexts::harnessSwitchTitle(const QString& harness, bool isMonitored) {
    return (isMonitored ? "Remove Velto from " : "Add Velto to ") + harness;
}

// While detection runs the placeholder ends in the ellipsis; otherwise it says the harnesses have
// not been checked.
QString UserTexts::harnessesPlaceholder(bool isDetecting) {
    return isDetecting ? "Looking for harnesses" + QString(ellipsis)
                       : QStringLiteral("Harnesses not checked yet");
}

// Reuses connectionTitle, so the icon's label says the same word as the panel: connecting gives
// "Velto, connecting…", and paused goes through the offline case with isPaused set, giving "Velto,
// paused".
QString UserTexts::statusIconLabel(StatusIcon icon) {
    QString state;
    switch (icon) {
    case StatusIcon::connected:
        state = connectionTitle(ConnectionState::Case::connected, false);
        break;
    case StatusIcon::connecting:
        state = connectionTitle(ConnectionState::Case::connecting, false);
        break;
    case StatusIcon::retrying:
        state = connectionTitle(ConnectionState::Case::retrying, false);
        break;
    case StatusIcon::offline:
        state = connectionTitle(ConnectionState::Case::offline, false);
        break;
    case StatusIcon::paused:
        // Paused has no connection case of its own; offline with isPaused true yields "Paused".
        state = connectionTitle(ConnectionState::Case::offline, true);
        break;
    case StatusIcon::notEnrolled:
        state = notEnrolled();
        break;
    case StatusIcon::needsAttention:
        // Returns at once, skipping the lowercasing below.
        return QStringLiteral("Velto, needs attention");
    }
    // The panel's words, within a sentence.
    return "Velto, " + state.toLower();
}

// Connections, harnesses and organizations in the menu.

QString UserTexts::connectionTitle(ConnectionState::Case connection, bool isPaused) {
    // isPaused matters only for offline: (connected, true) still gives "Connected", while
    // (offline, true) gives "Paused". Offline breaks out to the shared return after the switch.
    switch (connection) {
    case ConnectionState::Case::connected:
        return QStringLiteral("Connected");
    case ConnectionState::Case::retrying:
        return QStringLiteral("Retrying");
    case ConnectionState::Case::stopped:
        return QStringLiteral("Stopped");
    case ConnectionState::Case::connecting:
        return "Connecting" + QString(ellipsis);
    case ConnectionState::Case::offline:
        break;
    }
    return isPaused ? QStringLiteral("Paused") : QStringLiteral("Offline");
}

// Seconds are written as a whole number with "s": ("Timed out", 3) gives "Timed out, trying again
// in 3s."
QString UserTexts::retryDetail(const QString& reason, long long seconds) {
    return reason + ", trying again in " + QString::number(seconds) + "s.";
}

QString UserTexts::notEnrolled() {
    return QStringLiteral("Not enrolled");
}

// Every case but signedIn returns its own words; signedIn, and any value outside the listed cases,
// reach the return after the switch.
QString UserTexts::harnessValue(Harness harness) {
    switch (harness) {
    case Harness::notInstalled:
        return QStringLiteral("Not installed");
    case Harness::signedOut:
        return QStringLiteral("Signed out");
    case Harness::signInUnknown:
        return QStringLiteral("Sign-in unknown");
    case Harness::signedIn:
        break;
    }
    return QStringLiteral("Unknown");
}

// notInstalled leaves the version out; the other cases put it after the name, so ("Acme", "2.0",
// signedOut) gives "Acme 2.0, signed out", and signedIn gives just "Acme 2.0".
QString UserTexts::harnessCopyText(const QString& name, const QString& version, Harness harness) {
    switch (harness) {
    case Harness::notInstalled:
        return name + " not installed";
    case Harness::signedOut:
        return name + " " + version + ", signed out";
    case Harness::signInUnknown:
        return name + " " + version + ", sign-in could not be checked";
    case Harness::signedIn:
        break;
    }
    return name + " " + version;
}

QString UserTexts::unknownVersion() {
    return QStringLiteral("unknown version");
}

QString UserTexts::organizationTooltip(const QString& name, const QString& authority) {
    return name + " on " + authority;
}

QString UserTexts::organizationActions(const QString& name) {
    return "Actions for " + name;
}

QString UserTexts::scopeTakenAway(const QString& scope) {
    return "An admin turned off " + scope + " on this computer.";
}

// Ends in a colon and a space, so a reason can follow on the same line.
QString UserTexts::scopeAnswerFailed() {
    return QStringLiteral("Velto did not get your answer: ");
}

// scope and organization are joined as given: ("reviews", "Acme") gives "Allow reviews for Acme?".
QString UserTexts::consentHeadline(const QString& scope, const QString& organization) {
    return "Allow " + scope + " for " + organization + "?";
}

QString UserTexts::consentNote() {
    return QStringLiteral("Turn it off here at any time; a run already under way finishes.");
}

QString UserTexts::allow() {
    return QStringLiteral("Allow");
}

QString UserTexts::removalHeadline(const QString& organization) {
    return "Remove " + organization + " from this computer?";
}

// The same organization name appears in the headline, caption and confirm button of one removal.
QString UserTexts::removalCaption(const QString& organization) {
    return organization + " lists this computer until someone revokes it in Devices.";
}

QString UserTexts::removalConfirm(const QString& organization) {
    return "Remove " + organization;
}

// The setup window.

QString UserTexts::setupWindowTitle() {
    return QStringLiteral("Set Up Velto");
}

QString UserTexts::pairAddressTitle() {
    return QStringLiteral("Connect to Velto");
}

QString UserTexts::pairAddressMessage() {
    return QStringLiteral(
        "Sign in to your organization's Velto and pair this computer. Its key is made here and "
        "kept in your login keyring, which unlocks when you log in.");
}

QString UserTexts::pairWaitingForBrowserTitle() {
    return QStringLiteral("Finish in your browser");
}

QString UserTexts::pairWaitingForBrowserMessage() {
    // Shares the quoted server label with promptWarning, so both tell the user to choose the same
    // button.
    return "On the Devices page, choose " + quoted(serverAddDeviceLabel()) +
           ". Velto comes back here when you do.";
}

QString UserTexts::pairingTitle() {
    return "Pairing" + QString(ellipsis);
}

QString UserTexts::pairingMessage() {
    return QStringLiteral("Creating this computer's key and proving it to Velto.");
}

QString UserTexts::pairConfirmingTitle() {
    return QStringLiteral("Pair this computer?");
}

// The warning of the confirming step of a link; the typed variant below is for a code typed by
// hand.
QString UserTexts::pairConfirmingMessage() {
    return "Continue only if you just chose " + quoted(serverAddDeviceLabel()) +
           ". Any website can open a Velto link.";
}

QString UserTexts::pairConfirmingTypedMessage() {
    return QStringLiteral("Check that this is your organization's Velto and the code it gave you.");
}

QString UserTexts::codeNeedsAddress() {
    return QStringLiteral("Type your organization's Velto address above first, or paste a whole Velto "
                          "link here.");
}

QString UserTexts::agentNotInstalledReason(const QString& harness) {
    return harness + " is not installed on this computer. Install it, then turn it on here.";
}

QString UserTexts::commandLineToolInstalled() {
    return QStringLiteral("The velto command is installed. Try velto review in a terminal.");
}

QString UserTexts::addingAgents() {
    return "Adding Velto to your agents" + QString(ellipsis);
}

// titles is joined as given, so a list of several scopes must be joined before it comes here.
QString UserTexts::scopeNeedsWidened(const QString& titles) {
    return "Turn on " + titles + " first.";
}

QString UserTexts::installByHand() {
    return QStringLiteral("To install it yourself, run this in a terminal:");
}

QString UserTexts::pairFailedTitle() {
    return QStringLiteral("That didn't work");
}

// With SetupNames::firstName, a missing user gives "Welcome, you're in Acme.", and a user named
// "Ada Lovelace" gives "Ada, you're in Acme."
QString UserTexts::pairedTitle(const QString& firstName, const QString& organizations) {
    return firstName + ", you're in " + organizations + ".";
}

// With SetupNames::organizationsOrYours, no enrollments give "…choose what it does for your
// organization."
QString UserTexts::pairedMessage(const QString& organizationsOrYours) {
    return "This computer is paired. Next, choose what it does for " + organizationsOrYours + ".";
}

QString UserTexts::yourOrganization() {
    return QStringLiteral("your organization");
}

// The capitalized form, for a name standing alone at the start of a line; labels() uses it for the
// picture's menu.
QString UserTexts::yourOrganizationTitle() {
    return QStringLiteral("Your organization");
}

QString UserTexts::welcome() {
    return QStringLiteral("Welcome");
}

QString UserTexts::you() {
    return QStringLiteral("You");
}

QString UserTexts::awaitingLoginApproval() {
    return QStringLiteral(
        "Allow Velto in your desktop's startup applications, then choose Open at Login again.");
}

// Takes the same organizationsOrYours value as pairedMessage, falling back to "your organization"
// within the sentence.
QString UserTexts::federationMessage(const QString& organizationsOrYours) {
    return "While this computer is awake, " + organizationsOrYours +
           " can run Velto reviews on the harnesses you're signed into, on your plan instead of API keys.";
}

// There is no singular form: 1 gives "Joins 1 organizations".
QString UserTexts::joinsOrganizations(int count) {
    return QStringLiteral("Joins %1 organizations").arg(count);
}

// The openAtLogin case, and any value outside the listed cases, reach the return after the switch.
QString UserTexts::footerButton(FooterButton button) {
    switch (button) {
    case FooterButton::continueOn:
        return QStringLiteral("Continue");
    case FooterButton::notNow:
        return QStringLiteral("Not Now");
    case FooterButton::lend:
        return QStringLiteral("Lend My Subscriptions");
    case FooterButton::skip:
        return QStringLiteral("Skip");
    case FooterButton::finishSetup:
        return QStringLiteral("Finish Setup");
    case FooterButton::install:
        return QStringLiteral("Install");
    case FooterButton::openAtLogin:
        break;
    }
    return QStringLiteral("Open at Login");
}

QString UserTexts::codeEntryToggle(bool showsCodeEntry) {
    return showsCodeEntry ? QStringLiteral("Hide code entry") : QStringLiteral("Have a pairing code?");
}

// Takes a 1-based position, as StepDots::of passes it: (3, 5) gives "Step 3 of 5".
QString UserTexts::stepOf(long long position, long long count) {
    return QStringLiteral("Step %1 of %2").arg(position).arg(count);
}

// A harness not installed gets "Not installed" whatever hasHook says; the hook only adds to an
// installed harness's caption.
QString UserTexts::agentCaption(bool isInstalled, bool hasHook) {
    if (!isInstalled)
        return QStringLiteral("Not installed");
    return hasHook ? QStringLiteral("Velto's skills and a pull request hook")
                   : QStringLiteral("Velto's skills");
}

QString UserTexts::opensMenu() {
    return QStringLiteral("Opens a menu");
}

// Makes what a screen reader says for a placeholder: "velto.example.com" gives "For example,
// velto.example.com".
QString UserTexts::example(const QString& placeholder) {
    return QStringLiteral("For example, ") + placeholder;
}

// Each hasTray text below follows SetupModel::hasTray, telling where Velto is once setup ends: in
// the tray, or as a window of its own.
QString UserTexts::setupFinished(bool hasTray) {
    return hasTray ? QStringLiteral("Setup is finished. Velto is in the tray.")
                   : QStringLiteral("Setup is finished. Velto's menu is open in a window.");
}

QString UserTexts::setupEnd(bool hasTray) {
    return hasTray ? QStringLiteral("Velto then stays in the tray: click its icon for the menu.")
                   : QStringLiteral("Velto's menu then opens in a window.");
}

QString UserTexts::openAtLoginMessage(bool hasTray) {
    return hasTray ? QStringLiteral("Velto works only while it's running. Have your desktop start it when "
                                    "you log in, and it's in the tray before you need it.")
                   : QStringLiteral("Velto works only while it's running. Have your desktop start it when "
                                    "you log in, and it's running before you need it.");
}

QString UserTexts::openAtLoginWhere(bool hasTray) {
    return hasTray
               ? QStringLiteral("It stays in the tray, with no window of its own.")
               : QStringLiteral("This desktop has no tray: started at login, Velto opens no window. Start "
                                "it from your applications to see its menu.");
}

QString UserTexts::reviewsPaused(bool isPaused) {
    return isPaused ? QStringLiteral("Reviews paused.") : QStringLiteral("Reviews resumed.");
}

QString UserTexts::menuClosed() {
    return QStringLiteral("Velto's menu closed.");
}

QString UserTexts::expandedState(const QString& name, bool isExpanded) {
    return name + (isExpanded ? QStringLiteral(", expanded") : QStringLiteral(", collapsed"));
}

// Joins parts into one utterance: each is trimmed, empty ones are skipped, parts are joined by one
// space, and a period is added unless the part already ends in a period, question mark,
// exclamation mark or ellipsis. {" Connected ", "", "Acme?"} gives "Connected. Acme?".
QString UserTexts::spoken(const QStringList& parts) {
    QString said;
    for (const auto& part : parts) {
        const auto trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!said.isEmpty())
            said += QLatin1Char(' ');
        said += trimmed;
        // Built on the first call and kept; the four ending characters are tested one at a time by
        // contains.
        static const QString endings = QStringLiteral(".?!") + ellipsis;
        // back() is reached only for a non-empty trimmed part, as empty ones were skipped above.
        if (!endings.contains(trimmed.back()))
            said += QLatin1Char('.');
    }
    return said;
}

// The fixed labels the views read by key. Some values reuse the functions above (notEnrolled,
// connectionTitle, pauseReviews, openAtLogin, quit), so the setup window's picture of the menu
// shows the same words as the real one. A key renamed here no longer matches what reads it.
QVariantMap UserTexts::labels() {
    return {
        // The enrollment prompt.
        {QStringLiteral("server"), QStringLiteral("Server")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("enroll"), QStringLiteral("Enroll")},
        {QStringLiteral("done"), QStringLiteral("Done")},
        {QStringLiteral("close"), QStringLiteral("Close")},
        {QStringLiteral("replacedNotice"), promptReplacedNotice()},
        // What a screen reader says of a control that takes no action now.
        {QStringLiteral("unavailable"), QStringLiteral("Unavailable")},
        // The menu panel.
        {QStringLiteral("velto"), QStringLiteral("Velto")},
        {QStringLiteral("notEnrolled"), notEnrolled()},
        {QStringLiteral("copyVersion"), QStringLiteral("Copy Version")},
        {QStringLiteral("getStarted"), "Get Started" + QString(ellipsis)},
        {QStringLiteral("openInVelto"), QStringLiteral("Open in Velto")},
        {QStringLiteral("removeFromThisComputer"), "Remove from This Computer" + QString(ellipsis)},
        {QStringLiteral("installByHand"), installByHand()},
        {QStringLiteral("noBrowserForPage"),
         QStringLiteral("No browser opened the page. Open this address in yours:")},
        // The setup window's steps.
        {QStringLiteral("back"), QStringLiteral("Back")},
        {QStringLiteral("serverPlaceholder"), QStringLiteral("velto.example.com")},
        {QStringLiteral("signInAndPair"), QStringLiteral("Sign In and Pair")},
        {QStringLiteral("noBrowser"),
         QStringLiteral("No browser opened the pairing page. Open this address in yours:")},
        {QStringLiteral("waitingForVelto"), "Waiting for Velto" + QString(ellipsis)},
        {QStringLiteral("openAgain"), QStringLiteral("Open Again")},
        {QStringLiteral("changeAddress"), QStringLiteral("Change Address")},
        {QStringLiteral("codePlaceholder"), QStringLiteral("7KQ2-MX9D")},
        // The placeholders as a screen reader says them.
        {QStringLiteral("serverExample"), example(QStringLiteral("velto.example.com"))},
        {QStringLiteral("codeExample"), example(QStringLiteral("7KQ2-MX9D"))},
        // The two fields' names, as a screen reader says them.
        {QStringLiteral("veltoAddress"), QStringLiteral("Velto address")},
        {QStringLiteral("pairingCode"), QStringLiteral("Pairing code")},
        {QStringLiteral("code"), QStringLiteral("Code")},
        {QStringLiteral("pair"), QStringLiteral("Pair")},
        {QStringLiteral("pairThisComputer"), QStringLiteral("Pair This Computer")},
        {QStringLiteral("tryAgain"), QStringLiteral("Try Again")},
        {QStringLiteral("thisComputer"), QStringLiteral("This Computer")},
        {QStringLiteral("federationTitle"), QStringLiteral("Lend your subscriptions")},
        // The federation step's switches, as a screen reader names them together.
        {QStringLiteral("kindsOfWork"), QStringLiteral("Kinds of work to lend for")},
        {QStringLiteral("federationCheckout"),
         QStringLiteral("A review reads a fresh checkout, or the repository in Velto's cloud.")},
        {QStringLiteral("federationPause"), QStringLiteral("Pause any time from Velto's menu.")},
        {QStringLiteral("federationSleep"), QStringLiteral("Nothing runs while this computer sleeps.")},
        {QStringLiteral("signedOutLend"), QStringLiteral("Signed out: sign in to lend it")},
        {QStringLiteral("monitoringTitle"), QStringLiteral("Watch pull requests live")},
        {QStringLiteral("monitoringMessage"),
         QStringLiteral(
             "Choose the agents Velto works with. Each learns to have a change reviewed before a pull "
             "request, and to take a pull request to a clean review. Velto keeps both skills up to date. "
             "Once live monitoring is on for your organization, it also streams each review, check and "
             "comment straight to them.")},
        {QStringLiteral("watchingPullRequest"), QStringLiteral("Watching #482 for you")},
        {QStringLiteral("commandLineToolTitle"), QStringLiteral("Install the velto command")},
        {QStringLiteral("commandLineToolMessage"),
         QStringLiteral(
             "Have Velto review your changes before you push, and read its findings, from a terminal or "
             "your coding agent.")},
        // The terminal picture's title bar.
        {QStringLiteral("terminalTitle"), QStringLiteral("velto review")},
        {QStringLiteral("commandLineToolReview"),
         QStringLiteral("velto review reviews your changes before you push. Nothing is posted.")},
        {QStringLiteral("commandLineToolPassword"),
         QStringLiteral("It goes in /usr/local/bin, so pkexec may ask for an administrator's password.")},
        {QStringLiteral("openAtLoginTitle"), QStringLiteral("Open Velto at login")},
        {QStringLiteral("openAtLoginTurnOff"), QStringLiteral("Turn it off any time from Velto's menu.")},
        // The login item picture's panel and menu.
        {QStringLiteral("panelClock"), QStringLiteral("Mon 10:30")},
        {QStringLiteral("yourOrganization"), yourOrganizationTitle()},
        {QStringLiteral("connected"), connectionTitle(ConnectionState::Case::connected, false)},
        {QStringLiteral("pauseReviews"), pauseReviews(false)},
        {QStringLiteral("openAtLogin"), openAtLogin(false)},
        {QStringLiteral("quit"), quit()},
        {QStringLiteral("you"), you()},
    };
}

// Every text of this file in one list, each wording branch taken once, with sample values filled
// into the templates; labels() is added at the end.
QStringList UserTexts::all() {
    // Sample values for the templates: a short organization name and a server address.
    const QString name = QStringLiteral("Acme");
    const QString other = QStringLiteral("velto.example.com");
    QStringList texts{
        machineNameFallback(),
        promptWindowTitle(),
        promptHeadline(1),
        promptHeadline(3),
        promptWarning(),
        promptReplacedNotice(),
        confirmationHeld(),
        promptCodesLabel(1),
        promptCodesLabel(3),
        promptNamingNote(),
        promptProgressTitle(1, other),
        promptProgressTitle(3, other),
        promptJoinedHeadline(name),
        promptJoinedAs(name, other),
        promptReplaced(name),
        promptExpectation(name),
        promptExpectation(QString()),
        promptFailedHeadline(),
        cleartextNote(),
        panelWindowTitle(),
        pendingUpdate(QStringLiteral("2.0")),
        addOrganizations(),
        pauseReviews(false),
        pauseReviews(true),
        openAtLogin(false),
        openAtLogin(true),
        installCommandLineTool(),
        quit(),
        setupCardTitle(false),
        setupCardTitle(true),
        setupCardExplanation(false),
        setupCardExplanation(true),
        dashboardTooltip(),
        harnessAddFailed(name),
        harnessSwitchTitle(name, false),
        harnessSwitchTitle(name, true),
        harnessesPlaceholder(false),
        harnessesPlaceholder(true),
        retryDetail(name, 3),
        notEnrolled(),
        unknownVersion(),
        organizationTooltip(name, other),
        organizationActions(name),
        opensMenu(),
        scopeTakenAway(name),
        scopeAnswerFailed(),
        consentHeadline(name, other),
        consentNote(),
        allow(),
        removalHeadline(name),
        removalCaption(name),
        removalConfirm(name),
        setupWindowTitle(),
        pairedTitle(name, other),
        pairedMessage(name),
        yourOrganization(),
        yourOrganizationTitle(),
        welcome(),
        you(),
        awaitingLoginApproval(),
        federationMessage(name),
        joinsOrganizations(3),
        stepOf(1, 5),
        codeEntryToggle(false),
        codeEntryToggle(true),
        agentCaption(false, false),
        agentCaption(true, false),
        agentCaption(true, true),
        agentNotInstalledReason(name),
        addingAgents(),
        commandLineToolInstalled(),
        scopeNeedsWidened(name),
        installByHand(),
        pairConfirmingTypedMessage(),
        codeNeedsAddress(),
        example(other),
        setupFinished(true),
        setupFinished(false),
        setupEnd(true),
        setupEnd(false),
        openAtLoginMessage(true),
        openAtLoginMessage(false),
        openAtLoginWhere(true),
        openAtLoginWhere(false),
        reviewsPaused(false),
        reviewsPaused(true),
        menuClosed(),
        expandedState(name, true),
        expandedState(name, false),
    };
    // Each icon case is written out here by hand, so a new case has to be added to this list as
    // well.
    for (auto icon :
         {StatusIcon::connected, StatusIcon::connecting, StatusIcon::retrying, StatusIcon::offline,
          StatusIcon::paused, StatusIcon::notEnrolled, StatusIcon::needsAttention})
        texts << statusIconLabel(icon);
    // Both paused flags for every connection case, so the list repeats words such as "Connected"
    // that isPaused does not change; duplicates are kept.
    for (auto connection :
         {ConnectionState::Case::connected, ConnectionState::Case::retrying, ConnectionState::Case::stopped,
          ConnectionState::Case::connecting, ConnectionState::Case::offline})
        texts << connectionTitle(connection, false) << connectionTitle(connection, true);
    // Each harness case with its value and copy text, "velto.example.com" standing in as the
    // version argument.
    for (auto harness :
         {Harness::notInstalled, Harness::signedOut, Harness::signInUnknown, Harness::signedIn})
        texts << harnessValue(harness) << harnessCopyText(name, other, harness);
    // The pairing step's titles and messages, none of which take arguments.
    texts << pairAddressTitle() << pairAddressMessage() << pairWaitingForBrowserTitle()
          << pairWaitingForBrowserMessage() << pairingTitle() << pairingMessage() << pairConfirmingTitle()
          << pairConfirmingMessage() << pairFailedTitle();
    // The footer buttons, each case written out; a new case must be added here too.
    for (auto button :
         {FooterButton::continueOn, FooterButton::notNow, FooterButton::lend, FooterButton::skip,
          FooterButton::finishSetup, FooterButton::install, FooterButton::openAtLogin})
        texts << footerButton(button);
    // Each label's value is read back as a string from the map.
    const auto fixed = labels();
    for (auto label = fixed.cbegin(); label != fixed.cend(); ++label)
        texts << label.value().toString();
    // Drops any empty entry, as Qt counts a null string equal to an empty one, so a text that came
    // out empty is not listed.
    texts.removeAll(QString());
    return texts;
}

} // namespace velto
