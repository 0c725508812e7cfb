import QtQuick

// The enrollment prompt: the proposal to confirm, the progress of spending its codes, what joined,
// or why nothing did. 420 wide (wider for a larger font); its height is its content's
// (`wantedHeight`), or the one its window keeps (`keptHeight`) while a stage is shown. Where that or
// the screen's work area (`widthCap`, `heightCap`) is smaller, the content scrolls, and the control
// that takes the keys comes into view. Each stage opens with the keys on the button its presenter
// names.
FocusScope {
    id: prompt
    property var presenter
    property real widthCap: 100000
    property real heightCap: 100000
    property real keptHeight: 0
    readonly property real wantedHeight: column.implicitHeight + 40

    objectName: "enrollmentPrompt"
    width: Math.min(Math.round(420 * textSizes.room), widthCap)
    height: Math.min(keptHeight > 0 ? keptHeight : wantedHeight, heightCap)
    focus: true

    Keys.onEscapePressed: if (presenter.escapeCloses) presenter.close()
    Keys.onReturnPressed: if (presenter.returnIsDone) presenter.close()
    Keys.onEnterPressed: if (presenter.returnIsDone) presenter.close()

    FirstFocus {
        id: firstFocus
        scope: prompt
        control: prompt.presenter.firstFocus
        onKeptFocus: announcer.say(prompt.presenter.announcement)
    }
    Connections {
        target: prompt.presenter
        // Told again for a new screen that starts on the same control (a link that replaced the one
        // being confirmed).
        function onFirstFocusChanged() { firstFocus.placeAgain() }
    }
    Rectangle {
        anchors.fill: parent
        color: theme.window
    }
    Flickable {
        id: scroller
        objectName: "promptScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: prompt.wantedHeight
        interactive: contentHeight > height + 0.5
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive
        ScrollMark { parent: scroller; flickable: scroller }
        // Content that grew under the keys, or shrank below the place scrolled to.
        onContentHeightChanged: prompt.keepFocusInView()
        onHeightChanged: prompt.keepFocusInView()
    }
    function keepFocusInView() {
        if (!scroller.interactive) {
            scroller.contentY = 0
            return
        }
        const item = prompt.Window.window ? prompt.Window.window.activeFocusItem : null
        if (!item) {
            scroller.contentY = Math.min(scroller.contentY, scroller.contentHeight - scroller.height)
            return
        }
        const place = item.mapToItem(scroller.contentItem, 0, 0)
        if (place.y < scroller.contentY)
            scroller.contentY = Math.max(0, place.y - 8)
        else if (place.y + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         place.y + item.height + 8 - scroller.height)
    }
    Connections {
        target: prompt.Window.window
        function onActiveFocusItemChanged() { prompt.keepFocusInView() }
    }
    // The line a replacing link brings, measured for the room kept for it.
    PlainText {
        id: noticeRoom
        visible: false
        width: column.width
        text: userTexts.replacedNotice
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }

    Column {
        id: column
        parent: scroller.contentItem
        x: 20
        y: 20
        width: prompt.width - 40
        spacing: 14

        // Confirming.
        PlainText {
            objectName: "promptReplacedNotice"
            visible: prompt.presenter.stage === "confirming" && prompt.presenter.replacedNotice.length > 0
            width: parent.width
            text: prompt.presenter.replacedNotice
            font.weight: Font.DemiBold
            color: theme.orange
            wrapMode: Text.Wrap
        }
        PlainText {
            visible: prompt.presenter.stage === "confirming" || prompt.presenter.stage === "joined"
            width: parent.width
            text: prompt.presenter.headline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        PlainText {
            visible: prompt.presenter.stage === "confirming"
            width: parent.width
            text: prompt.presenter.warning
            color: theme.secondary
            wrapMode: Text.Wrap
        }
        Grid {
            visible: prompt.presenter.stage === "confirming"
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            PlainText { text: userTexts.server; color: theme.secondary }
            Column {
                spacing: 2
                SelectableText {
                    objectName: "promptAuthority"
                    text: prompt.presenter.authority
                    font.family: "DejaVu Sans Mono"
                    font.weight: Font.DemiBold
                }
                SelectableText {
                    objectName: "promptAddress"
                    text: prompt.presenter.address
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: textSizes.caption
                    color: theme.secondary
                }
                PlainText {
                    visible: prompt.presenter.cleartextNote.length > 0
                    text: prompt.presenter.cleartextNote
                    font.pixelSize: textSizes.caption
                    color: theme.orange
                }
            }
            PlainText { text: prompt.presenter.codesLabel; color: theme.secondary }
            Column {
                spacing: 2
                Repeater {
                    model: prompt.presenter.codes
                    delegate: SelectableText {
                        required property string modelData
                        text: modelData
                        font.family: "DejaVu Sans Mono"
                    }
                }
            }
        }
        PlainText {
            visible: prompt.presenter.stage === "confirming"
            width: parent.width
            text: prompt.presenter.namingNote
            font.pixelSize: textSizes.caption
            color: theme.secondary
            wrapMode: Text.Wrap
        }
        // Room for the line a replacing link brings, above the buttons until it comes: the window
        // keeps its size, and nothing it showed moves out of view.
        Item {
            objectName: "promptNoticeRoom"
            visible: prompt.presenter.stage === "confirming" && prompt.presenter.replacedNotice.length === 0
            width: parent.width
            height: noticeRoom.implicitHeight
        }
        Row {
            visible: prompt.presenter.stage === "confirming"
            anchors.right: parent.right
            spacing: 8
            GlassButton {
                objectName: "promptCancel"
                text: userTexts.cancel
                // What the user confirms, said with either button, whichever takes the focus.
                accessibleDescription: prompt.presenter.announcement
                onClicked: prompt.presenter.close()
            }
            GlassButton {
                objectName: "promptEnroll"
                text: userTexts.enroll
                isProminent: true
                accessibleDescription: prompt.presenter.announcement
                // Not while what it confirms has only just come, or the window has only just taken the
                // focus: keys or a click meant for another window would confirm it.
                available: prompt.presenter.canEnroll
                disabledReason: prompt.presenter.heldReason
                onClicked: prompt.presenter.enroll()
            }
        }

        // Enrolling.
        Column {
            visible: prompt.presenter.stage === "enrolling"
            width: parent.width
            spacing: 8
            PlainText {
                objectName: "promptProgress"
                width: parent.width
                text: prompt.presenter.progressTitle
                wrapMode: Text.Wrap
            }
            // Indeterminate: a third of the track sweeps across it, or stands in the middle
            // when the desktop asks for less motion.
            Rectangle {
                id: track
                width: parent.width
                Accessible.role: Accessible.ProgressBar
                Accessible.name: prompt.presenter.progressTitle
                height: 4
                radius: 2
                clip: true
                color: theme.quaternary
                Rectangle {
                    id: bar
                    objectName: "progressBar"
                    readonly property bool moves: prompt.presenter.stage === "enrolling"
                                                  && !prompt.presenter.reduceMotion
                    width: track.width / 3
                    height: track.height
                    radius: 2
                    color: theme.accent
                    x: moves ? position : track.width / 3
                    property real position: -width
                    NumberAnimation on position {
                        id: sweep
                        from: -bar.width
                        to: track.width
                        duration: 1400
                        loops: Animation.Infinite
                        running: bar.moves
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }

        // Joined.
        PlainText {
            visible: prompt.presenter.stage === "joined" && prompt.presenter.joinedAs.length > 0
            width: parent.width
            text: prompt.presenter.joinedAs
            wrapMode: Text.Wrap
        }
        PlainText {
            visible: prompt.presenter.stage === "joined" && prompt.presenter.replaced.length > 0
            width: parent.width
            text: prompt.presenter.replaced
            wrapMode: Text.Wrap
        }
        PlainText {
            visible: prompt.presenter.stage === "joined" && prompt.presenter.refusalSummary.length > 0
            width: parent.width
            text: prompt.presenter.refusalSummary
            color: theme.orange
            wrapMode: Text.Wrap
        }
        PlainText {
            visible: prompt.presenter.stage === "joined"
            width: parent.width
            text: prompt.presenter.expectation
            font.pixelSize: textSizes.caption
            color: theme.secondary
            wrapMode: Text.Wrap
        }
        Row {
            visible: prompt.presenter.stage === "joined"
            anchors.right: parent.right
            GlassButton {
                objectName: "promptDone"
                text: userTexts.done
                isProminent: true
                accessibleDescription: prompt.presenter.announcement
                onClicked: prompt.presenter.close()
            }
        }

        // Failed.
        Column {
            visible: prompt.presenter.stage === "failed"
            width: parent.width
            spacing: 10
            PlainText {
                width: parent.width
                text: prompt.presenter.headline
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            PlainText {
                width: parent.width
                text: prompt.presenter.message
                wrapMode: Text.Wrap
            }
            Item {
                width: parent.width
                height: closeButton.implicitHeight
                GlassButton {
                    id: closeButton
                    objectName: "promptClose"
                    anchors.right: parent.right
                    text: userTexts.close
                    accessibleDescription: prompt.presenter.announcement
                    onClicked: prompt.presenter.close()
                }
            }
        }
    }
}
