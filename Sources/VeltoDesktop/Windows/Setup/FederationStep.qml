import QtQuick
import Velto.Views

// The second step: lend the user's subscriptions, with the kinds of work agreed to and the
// harnesses that are signed in.
SetupStepLayout {
    id: step
    required property var presenter
    required property var clock

    title: userTexts.federationTitle
    message: presenter.message

    Column {
        id: controls
        width: parent ? parent.width : 330
        spacing: 12

        SetupPoint {
            width: parent.width
            symbol: "shippingbox"
            text: userTexts.federationCheckout
        }
        SetupPoint {
            width: parent.width
            symbol: "pause-circle"
            text: userTexts.federationPause
        }
        SetupPoint {
            width: parent.width
            symbol: "moon-zzz"
            text: userTexts.federationSleep
        }
        Item {
            id: chipsRow
            // No signed-in harness: no row, and no space kept for one.
            visible: step.presenter.harnessChips.length > 0
            width: parent.width
            height: visible ? chips.height + 4 : 0
            SignedInHarnesses {
                id: chips
                y: 4
                chips: step.presenter.harnessChips
            }
        }
        Item {
            width: parent.width
            height: scopes.height + 4
            ScopeList {
                id: scopes
                y: 4
                width: parent.width
                federation: step.presenter
                // Measured as it opens with nothing switched on, whatever the user has switched on.
                isResting: step.measuring
                onReveal: (row) => step.reveal(row)
            }
        }
        // Why the last choice did not go through.
        SetupNoticeLine {
            id: notice
            width: parent.width
            notice: step.presenter.notice
        }
    }

    illustration: Component {
        OrbitingGlobe {
            anchors.fill: parent
            organization: step.presenter.firstEnrollment
            clock: step.clock
        }
    }
}
