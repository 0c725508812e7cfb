import QtQuick
import Velto.Views

// Installing the velto command; a refused install shows the model's refusal and the command that
// installs it by hand.
SetupStepLayout {
    id: step
    required property var presenter
    required property var clock

    title: userTexts.commandLineToolTitle
    message: userTexts.commandLineToolMessage

    Column {
        width: parent ? parent.width : 330
        spacing: 12

        SetupPoint {
            width: parent.width
            symbol: "terminal"
            text: userTexts.commandLineToolReview
        }
        SetupPoint {
            width: parent.width
            symbol: "lock"
            text: userTexts.commandLineToolPassword
        }
        SetupNoticeLine {
            width: parent.width
            notice: step.presenter.notice
        }
        // What the user can run instead, to copy.
        Column {
            objectName: "byHand"
            visible: step.presenter.byHand.length > 0
            width: parent.width
            spacing: 2
            PlainText {
                width: parent.width
                text: userTexts.installByHand
                font.pixelSize: textSizes.callout
                color: theme.secondary
                wrapMode: Text.Wrap
            }
            SelectableText {
                objectName: "byHandCommand"
                width: parent.width
                text: step.presenter.byHand
                font.family: "DejaVu Sans Mono"
                font.pixelSize: textSizes.callout
                wrapMode: TextEdit.Wrap
            }
        }
    }

    illustration: Component {
        TerminalIllustration {
            anchors.fill: parent
            clock: step.clock
        }
    }
}
