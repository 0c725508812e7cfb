#pragma once

#include "VeltoDevice/Connection/ConnectionState.hpp"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace velto {

/// Every text the application's own windows, tray and prompts show, in one place, so a change of
/// wording is made once. Presenters compose from these; QML reads the fixed labels through
/// `labels()` (the views' `userTexts`) and everything else from its presenter. The device library's
/// error sentences stay with their errors; the views show them as they come.
///
/// The texts say what is true on a Linux desktop: "this computer", the login keyring, the tray and
/// the desktop's startup applications. The one exception is the server's own button label
/// (`serverAddDeviceLabel()`), quoted as its web page names it.
class UserTexts {
public:
    /// Which case a text of several takes.
    enum class Harness { notInstalled, signedOut, signInUnknown, signedIn };
    enum class StatusIcon { connected, connecting, retrying, offline, paused, notEnrolled, needsAttention };
    enum class FooterButton { continueOn, notNow, lend, skip, finishSetup, install, openAtLogin };

    // The server's pages, named as the server labels them.
    static QString serverAddDeviceLabel();

    // The machine.
    static QString machineNameFallback();

    // The enrollment prompt.
    static QString promptWindowTitle();
    static QString promptHeadline(int organizationCount);
    static QString promptWarning();
    /// A second link took the place of the one being confirmed.
    static QString promptReplacedNotice();
    /// Why a link's confirmation ("Enroll", "Pair This Computer") takes nothing for a moment after it
    /// appears, changes or its window takes the focus: what a screen reader says of the held button.
    static QString confirmationHeld();
    static QString promptCodesLabel(int organizationCount);
    static QString promptNamingNote();
    static QString promptProgressTitle(int organizationCount, const QString& authority);
    static QString promptJoinedHeadline(const QString& names);
    static QString promptJoinedAs(const QString& login, const QString& authority);
    static QString promptReplaced(const QString& names);
    static QString promptExpectation(const QString& namesOrNothing);
    static QString promptFailedHeadline();
    static QString cleartextNote();

    // The status menu.
    static QString panelWindowTitle();
    static QString pendingUpdate(const QString& version);
    static QString addOrganizations();
    static QString pauseReviews(bool isPaused);
    static QString openAtLogin(bool needsApproval);
    static QString installCommandLineTool();
    /// Above the command that installs the velto command by hand, after a refused install.
    static QString installByHand();
    static QString quit();
    static QString setupCardTitle(bool isPaired);
    static QString setupCardExplanation(bool isPaired);
    static QString dashboardTooltip();
    /// The failure's sentence follows.
    static QString harnessAddFailed(const QString& harness);
    static QString harnessSwitchTitle(const QString& harness, bool isMonitored);
    static QString harnessesPlaceholder(bool isDetecting);
    /// "Velto, " and the state in the panel's own words ("Velto, paused"), or "Velto, needs attention".
    static QString statusIconLabel(StatusIcon icon);

    // Connections, harnesses and organizations in the menu.
    static QString connectionTitle(ConnectionState::Case connection, bool isPaused);
    static QString retryDetail(const QString& reason, long long seconds);
    static QString notEnrolled();
    static QString harnessValue(Harness harness);
    static QString harnessCopyText(const QString& name, const QString& version, Harness harness);
    static QString unknownVersion();
    static QString organizationTooltip(const QString& name, const QString& authority);
    static QString organizationActions(const QString& name);
    /// Said after a button that opens a menu.
    static QString opensMenu();
    static QString scopeTakenAway(const QString& scope);
    /// The failure's sentence follows.
    static QString scopeAnswerFailed();
    static QString consentHeadline(const QString& scope, const QString& organization);
    static QString consentNote();
    static QString allow();
    static QString removalHeadline(const QString& organization);
    static QString removalCaption(const QString& organization);
    static QString removalConfirm(const QString& organization);

    // The setup window.
    static QString setupWindowTitle();
    // The pair step's title and message, stage by stage.
    static QString pairAddressTitle();
    static QString pairAddressMessage();
    static QString pairWaitingForBrowserTitle();
    static QString pairWaitingForBrowserMessage();
    static QString pairingTitle();
    static QString pairingMessage();
    static QString pairConfirmingTitle();
    static QString pairConfirmingMessage();
    /// The confirmation of a code the user typed or pasted: no warning about links.
    static QString pairConfirmingTypedMessage();
    /// A code proposed with no address typed.
    static QString codeNeedsAddress();
    static QString pairFailedTitle();
    static QString pairedTitle(const QString& firstName, const QString& organizations);
    static QString pairedMessage(const QString& organizationsOrYours);
    static QString yourOrganization();
    static QString yourOrganizationTitle();
    static QString welcome();
    static QString you();
    static QString awaitingLoginApproval();
    static QString federationMessage(const QString& organizationsOrYours);
    static QString joinsOrganizations(int count);
    static QString footerButton(FooterButton button);
    static QString codeEntryToggle(bool showsCodeEntry);
    static QString stepOf(long long position, long long count);
    static QString agentCaption(bool isInstalled, bool hasHook);
    /// Why an agent's switch cannot be used.
    static QString agentNotInstalledReason(const QString& harness);
    /// The command-line step's install went through.
    static QString commandLineToolInstalled();
    /// While the agents chosen on the monitoring step get Velto's add-ons.
    static QString addingAgents();
    /// Why a kind of work that widens others cannot be chosen: `titles`, joined with " or ", first.
    static QString scopeNeedsWidened(const QString& titles);

    /// A field's placeholder as a screen reader says it: an example, not a value.
    static QString example(const QString& placeholder);
    /// What a screen reader hears when setup ends and its window closes: where Velto is then.
    static QString setupFinished(bool hasTray);
    /// Beside the last step's buttons: where Velto is once setup ends.
    static QString setupEnd(bool hasTray);
    static QString openAtLoginMessage(bool hasTray);
    /// Where Velto stays once it runs, as this desktop has it.
    static QString openAtLoginWhere(bool hasTray);
    /// What a screen reader hears when reviews are paused or resumed.
    static QString reviewsPaused(bool isPaused);
    /// What a screen reader hears when the menu's panel closes.
    static QString menuClosed();
    /// A control that shows or hides a part, as a screen reader hears it change: its name and state.
    static QString expandedState(const QString& name, bool isExpanded);

    /// Texts said one after another by a screen reader: each that does not end a sentence gets a full
    /// stop; empty ones are left out.
    static QString spoken(const QStringList& parts);

    /// The fixed labels QML shows, by name (`userTexts.cancel`).
    static QVariantMap labels();

    /// Every text above, the composed ones with sample values in their blanks: what a test of the
    /// wording reads.
    static QStringList all();
};

} // namespace velto
