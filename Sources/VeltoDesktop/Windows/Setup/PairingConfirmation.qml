import QtQuick
import Velto.Views

// The link's server and codes, "Cancel" (Escape) and "Pair This Computer"; above them, the line that
// says when this link replaced what the step showed.
Column {
    id: confirmation
    required property var pair
    /// The question and the link's warning, said with either button, whichever takes the focus.
    property string announcement
    readonly property var proposal: pair.confirmation

    spacing: 14

    PlainText {
        objectName: "pairReplacedNotice"
        visible: text.length > 0
        width: parent.width
        text: confirmation.pair.replacedNotice
        font.weight: Font.DemiBold
        color: theme.orange
        wrapMode: Text.Wrap
    }
    Column {
        width: parent.width
        spacing: 2
        // The server's name and address, however long, in a few lines each; the rest scrolls.
        BoundedScroll {
            width: parent.width
            maximumHeight: Math.round(36 * textSizes.body / 13)
            SelectableText {
                width: parent.width
                text: confirmation.proposal.authority || ""
                font.family: "monospace"
                font.weight: Font.DemiBold
                wrapMode: TextEdit.Wrap
            }
        }
        BoundedScroll {
            width: parent.width
            maximumHeight: Math.round(37 * textSizes.caption / 11)
            SelectableText {
                width: parent.width
                text: confirmation.proposal.address || ""
                font.family: "monospace"
                font.pixelSize: textSizes.caption
                color: theme.secondary
                wrapMode: TextEdit.Wrap
            }
        }
        PlainText {
            width: parent.width
            visible: (confirmation.proposal.cleartextNote || "").length > 0
            text: confirmation.proposal.cleartextNote || ""
            font.pixelSize: textSizes.caption
            color: theme.orange
            wrapMode: Text.Wrap
        }
    }

    Loader {
        width: parent.width
        sourceComponent: confirmation.proposal.showsTiles ? tiles : list
    }
    Component {
        id: tiles
        CodeTiles { code: confirmation.proposal.tileCode || "" }
    }
    Component {
        id: list
        CodeList {
            countLine: confirmation.proposal.countLine || ""
            codes: confirmation.proposal.codes || []
        }
    }

    Row {
        spacing: 8
        GlassButton {
            objectName: "cancelPairing"
            least: 32
            text: userTexts.cancel
            accessibleDescription: confirmation.announcement
            onClicked: confirmation.pair.cancelPairing()
        }
        GlassButton {
            objectName: "pairThisMac"
            least: 32
            text: userTexts.pairThisComputer
            symbol: "lock-shield"
            isProminent: true
            accessibleDescription: confirmation.announcement
            // Not while what it confirms has only just come, or the window has only just taken the
            // focus: keys or a click meant for another window would confirm it.
            available: confirmation.pair.canConfirm
            disabledReason: confirmation.pair.heldReason
            onClicked: confirmation.pair.confirmPairing()
        }
    }
}
