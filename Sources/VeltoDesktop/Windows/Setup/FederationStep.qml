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
            id: firstPoint
            width: parent.width
            symbol: "shippingbox"
            text: userTexts.federationCheckout
        }
        SetupPoint {
            id: secondPoint
            width: parent.width
            symbol: "pause-circle"
            text: userTexts.federationPause
        }
        SetupPoint {
            id: thirdPoint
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
                // What the points and chips leave of the step's room, from 60 (a row and a half) to
                // its own 100.
                maximumHeight: Math.max(60, Math.min(100, step.controlsRoom - 4 - 4 * controls.spacing
                                                     - firstPoint.height - secondPoint.height
                                                     - thirdPoint.height - chipsRow.height
                                                     - (notice.visible ? notice.height + controls.spacing : 0)))
                federation: step.presenter
            }
        }
        // Why the last choice did not go through.
        SetupNoticeLine {
            id: notice
            width: parent.width
            notice: step.presenter.notice
        }
    }

    illustration: OrbitingGlobe {
        anchors.fill: parent
        organization: step.presenter.firstEnrollment
        clock: step.clock
    }
}
