import QtQuick
import Velto.Views

// The controls of the pair stage; a stage change fades the new controls in with the step spring.
Item {
    id: controls
    required property var pair
    required property var clock
    /// Said with the stage's first control when the stage comes.
    property string announcement
    readonly property string stage: pair.stage

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    onStageChanged: appear.restart()

    NumberAnimation {
        id: appear
        target: loader
        property: "opacity"
        from: 0
        to: 1
        easing: setupMotion.stepSpring
        duration: setupMotion.stepDuration
    }

    Loader {
        id: loader
        width: parent.width
        sourceComponent: {
            switch (controls.stage) {
            case "address": return addressEntry
            case "waitingForBrowser": return waitingControls
            case "pairing": return pairing
            case "confirming": return confirmation
            case "failed": return failed
            default: return null
            }
        }
    }

    Component {
        id: addressEntry
        AddressEntry { pair: controls.pair; announcement: controls.announcement }
    }
    Component {
        id: waitingControls
        WaitingControls { pair: controls.pair; clock: controls.clock; announcement: controls.announcement }
    }
    Component {
        id: pairing
        Item {
            implicitHeight: 20
            ProgressSpinner {
                clock: controls.clock
                Accessible.name: controls.announcement
            }
        }
    }
    Component {
        id: confirmation
        PairingConfirmation { pair: controls.pair; announcement: controls.announcement }
    }
    Component {
        id: failed
        Item {
            implicitHeight: tryAgain.implicitHeight
            GlassButton {
                id: tryAgain
                objectName: "tryAgain"
                least: 32
                text: userTexts.tryAgain
                symbol: "arrow-clockwise"
                isProminent: true
                accessibleDescription: controls.announcement
                onClicked: controls.pair.cancelPairing()
            }
        }
    }
}
