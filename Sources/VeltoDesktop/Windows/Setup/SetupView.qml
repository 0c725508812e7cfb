import QtQuick
import Velto.Views

// The setup window's content: the header with the step dots, the sliding step and the footer's
// buttons, on the window colour, in the desktop's own frame. Each step and stage opens with the keys on
// the control the flow names; where none has them, Return presses the step's default button. Escape
// cancels a pending confirmation.
FocusScope {
    id: root
    required property var flow
    required property var clock
    /// The height of the tallest step's view with its air, measured by the window; every step is
    /// shown at the window's one height.
    property real tallestStep: 396
    /// The height that shows every step whole; the window takes it as far as the screen lets.
    readonly property real wantedHeight: 52 + header.height + tallestStep + footer.height + 24
    /// The width that lays a step's column and picture side by side, the column as wide as the text's
    /// size asks; at least 800.
    readonly property real wantedWidth: Math.max(800, 64 + 30 + Math.round(330 * textSizes.room) + 36 + 340)
    /// What the window lacks of that height: the margins above the header and under the footer give
    /// it first (down to 16 and 12), then the step scrolls.
    readonly property real shortfall: Math.max(0, wantedHeight - height)
    readonly property real topMargin: 52 - Math.min(36, shortfall)
    readonly property real bottomMargin: 24 - Math.min(12, Math.max(0, shortfall - 36))

    width: 800
    height: 560
    focus: true

    function pressDefault() {
        if (flow.step === 0) {
            if (flow.pair.stage === "address" && flow.pair.address.length > 0)
                flow.pair.openPairingPage()
            else if (flow.pair.stage === "paired")
                flow.pressPrimary()
            return
        }
        if (flow.footer.primary.length > 0 && flow.footer.isEnabled)
            flow.pressPrimary()
    }

    FirstFocus {
        id: firstFocus
        scope: root
        control: root.flow.firstFocus
        onKeptFocus: announcer.say(root.flow.announcement)
    }
    Connections {
        target: root.flow
        // Told again for a new screen that starts on the same control.
        function onFirstFocusChanged() { firstFocus.placeAgain() }
    }

    // A step taller than its room scrolls a page at a time from the keys wherever they are: its cut
    // texts take no keys of their own.
    Keys.onPressed: (event) => {
        const scroller = stepArea.currentScroller
        if (!scroller || !scroller.scrolls || (event.key !== Qt.Key_PageDown && event.key !== Qt.Key_PageUp))
            return
        const page = scroller.height * 0.9 * (event.key === Qt.Key_PageDown ? 1 : -1)
        const end = Math.max(0, scroller.contentHeight - scroller.height)
        scroller.contentY = Math.max(0, Math.min(end, scroller.contentY + page))
        event.accepted = true
    }
    Keys.onReturnPressed: pressDefault()
    Keys.onEnterPressed: pressDefault()
    Keys.onEscapePressed: {
        if (flow.step === 0 && flow.pair.stage === "confirming")
            flow.pair.cancelPairing()
    }

    // The window's clear colour is the background: a rectangle over the whole window would cost a
    // full-window fill on every frame a picture draws.
    Binding {
        target: root.Window.window
        property: "color"
        value: theme.window
        when: root.Window.window !== null
    }

    Item {
        anchors.fill: parent

        TapHandler {
            onTapped: root.forceActiveFocus()
        }
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: root.topMargin
        anchors.bottomMargin: root.bottomMargin

        SetupHeader {
            id: header
            width: parent.width
            flow: root.flow
        }
        StepSwitcher {
            id: stepArea
            objectName: "stepArea"
            width: parent.width
            height: parent.height - header.height - footer.height
            flow: root.flow
            clock: root.clock
        }
        SetupFooter {
            id: footer
            width: parent.width
            flow: root.flow
        }
    }
}
