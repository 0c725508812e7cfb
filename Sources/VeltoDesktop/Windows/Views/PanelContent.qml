import QtQuick

// The panel window's content: the status menu's card, with its shadow in a transparent margin while
// a compositor runs and square without one (the window cannot show through its corners), 360 wide
// (wider for a larger font, as far as the screen holds it), capped in height (the card then scrolls),
// fading in over 0.12 s. Each opening puts the keys on its first
// control. Escape cancels a confirmation, else runs the closing steps; Ctrl+P and Ctrl+Q are the
// menu's shortcuts.
Item {
    id: content
    property var menu
    property var panel
    property bool hasShadow: false
    property real heightCap: 100000
    property real widthCap: 100000
    readonly property int margin: hasShadow ? 24 : 0
    readonly property real cardWidth: Math.min(Math.round(360 * textSizes.room), widthCap)
    readonly property real cardHeight: Math.min(menuCard.implicitHeight, heightCap)

    objectName: "panelContent"
    implicitWidth: cardWidth + 2 * margin
    implicitHeight: cardHeight + 2 * margin
    focus: true
    opacity: 0

    function fadeIn() {
        // Each opening starts at the top, whatever the last one scrolled to.
        scroller.contentY = 0
        menuCard.toTop()
        fade.stop()
        opacity = 0
        fade.start()
    }

    /// The keys to the control named `control`, else to the content itself; with the ring unless a
    /// click opened the panel (a click's keys show none).
    function takeFirstKeys(control, byPointer) {
        // A control that kept the keys while the panel was hidden takes them anew, for this opening.
        content.forceActiveFocus()
        firstFocus.reason = byPointer ? Qt.MouseFocusReason : Qt.TabFocusReason
        firstFocus.control = control
        firstFocus.placeNow()
    }

    /// A removal takes its row's controls, and the keys with them: they go to the menu's first control,
    /// never staying on one that is gone.
    function keepKeysShown() {
        const shown = content.Window.window
        if (!shown || !shown.visible || OpenMenus.count > 0)
            return
        const holder = shown.activeFocusItem
        if (holder && holder !== content && holder !== shown.contentItem && holder.visible)
            return
        firstFocus.reason = Qt.TabFocusReason
        firstFocus.control = content.menu.firstFocus()
        firstFocus.placeNow()
    }
    Connections {
        target: content.menu ? content.menu.organizations : null
        function onRowCountChanged() { Qt.callLater(content.keepKeysShown) }
    }

    FirstFocus {
        id: firstFocus
        scope: content
        // Only at an opening: the keys do not jump while the panel is open.
        placesByItself: false
    }

    NumberAnimation {
        id: fade
        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: 120
    }

    Keys.onEscapePressed: {
        panel.escape()
        // The keys come here again, whichever control of a closed confirmation had them.
        content.forceActiveFocus()
    }
    // A menu that closes hands the keys to the window's root, which passes none of them on: they
    // come back here, so that Escape and the shortcuts still answer.
    Connections {
        target: content.Window.window
        function onActiveFocusItemChanged() {
            const shown = content.Window.window
            if (shown && shown.activeFocusItem === shown.contentItem)
                content.forceActiveFocus()
        }
    }
    Shortcut {
        sequence: "Ctrl+P"
        onActivated: menuCard.runShortcut("Ctrl+P")
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: menuCard.runShortcut("Ctrl+Q")
    }

    PanelShadow {
        card: frame
        cornerRadius: 22
        visible: content.hasShadow
    }
    Item {
        id: frame
        x: content.margin
        y: content.margin
        width: content.cardWidth
        height: content.cardHeight
        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: menuCard.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: interactive
            StatusMenu {
                id: menuCard
                menu: content.menu
                width: frame.width
                cornerRadius: content.hasShadow ? 22 : 0
                height: implicitHeight
            }
        }
        ScrollMark { flickable: scroller }
    }
}
