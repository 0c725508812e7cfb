import QtQuick
import QtQuick.Templates as T
import Velto.Views

// One step's content as it slides in or out: 80 points along the direction of travel with a fade,
// carried by the step spring. The step scrolls here when it is taller than the room the window gives
// it, with its scroll bar at the room's edge, beside the content (a narrow room stacks the step's
// parts). A slide that has left removes itself.
Item {
    id: slide
    /// The step's view, made into `content`.
    property Item view: null
    readonly property Item content: scroller.contentItem
    readonly property alias scroller: scroller

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    function enter(fromOffset) {
        x = fromOffset
        opacity = 0
        entering.start()
    }
    function leave(toOffset) {
        entering.stop()
        leaveX.to = toOffset
        leaving.start()
    }
    /// Scrolls as little as brings the item into view, as the keys' focus is: its top when it is taller
    /// than the room.
    function reveal(target) {
        if (!target)
            return
        const to = focusInView.contentYShowing(scroller, target, 8)
        if (Math.abs(to - scroller.contentY) < 0.5)
            return
        scrolling.to = to
        scrolling.restart()
    }

    Flickable {
        id: scroller
        objectName: "stepScroller"
        readonly property bool scrolls: contentHeight > height + 0.5

        anchors.fill: parent
        contentWidth: width
        // At least a little air above and below the step's content.
        contentHeight: slide.view ? Math.max(height, slide.view.contentHeight + 16) : height
        interactive: scrolls
        clip: scrolls
        boundsBehavior: Flickable.StopAtBounds

        T.ScrollBar.vertical: T.ScrollBar {
            objectName: "stepScrollBar"
            policy: T.ScrollBar.AlwaysOn
            width: 6
            minimumSize: 0.1
            visible: scroller.scrolls
            background: Rectangle {
                implicitWidth: 4
                radius: 2
                color: theme.quaternary
            }
            contentItem: Rectangle {
                implicitWidth: 4
                radius: 2
                color: theme.tertiary
            }
        }
    }

    NumberAnimation {
        id: scrolling
        target: scroller
        property: "contentY"
        duration: 350
        easing.type: Easing.InOutQuad
    }
    // A control that takes the keys is scrolled into view: this scroll gives way to that one.
    Connections {
        target: slide.Window.window
        function onActiveFocusItemChanged() { scrolling.stop() }
    }
    Connections {
        target: slide.view
        ignoreUnknownSignals: true
        function onRevealRequested(target) { slide.reveal(target) }
    }

    ParallelAnimation {
        id: entering
        NumberAnimation {
            target: slide; property: "x"; to: 0
            easing: setupMotion.stepSpring; duration: setupMotion.stepDuration
        }
        NumberAnimation {
            target: slide; property: "opacity"; to: 1
            easing: setupMotion.stepSpring; duration: setupMotion.stepDuration
        }
    }
    ParallelAnimation {
        id: leaving
        NumberAnimation {
            id: leaveX
            target: slide; property: "x"
            easing: setupMotion.stepSpring; duration: setupMotion.stepDuration
        }
        NumberAnimation {
            target: slide; property: "opacity"; to: 0
            easing: setupMotion.stepSpring; duration: setupMotion.stepDuration
        }
        onFinished: slide.destroy()
    }
}
