import QtQuick
import QtQuick.Templates as T

// A menu drawn inside the panel's own scene; while it is open no tooltip shows. Once it closes, the
// control that opened it has the keys again (at once, or when a confirmation one of its entries asked
// for is answered and the control shows again), unless another control took them meanwhile.
T.Menu {
    id: menu
    /// The control that opens the menu: the item it is declared in.
    property Item opener: parent
    /// Whether the keys opened it: they come back with the ring.
    property bool openedByKeys: false
    property bool givesBackKeys: false

    /// Opens the menu: from the keys (or a screen reader) on its first entry, from the pointer on none.
    /// Said by the opener, which may hold the keys without having been reached by them (a click's).
    function popUp(byKeys) {
        openedByKeys = byKeys
        open()
        if (byKeys)
            currentIndex = 0
    }

    padding: 4
    implicitWidth: Math.max(200, contentItem.contentWidth + 8)
    implicitHeight: contentItem.contentHeight + 8
    delegate: PanelMenuItem {}

    onVisibleChanged: OpenMenus.count += visible ? 1 : -1
    // A screen reader calls the menu by its title (a popup takes no Accessible of its own: its item does).
    Binding {
        target: menu.contentItem ? menu.contentItem.parent : null
        property: "Accessible.name"
        value: menu.title
    }
    Component.onDestruction: if (visible) OpenMenus.count -= 1

    onAboutToShow: givesBackKeys = false
    onClosed: {
        givesBackKeys = true
        Qt.callLater(menu.giveBackKeys)
    }

    function giveBackKeys() {
        if (!givesBackKeys || !opener || !opener.visible || !opener.enabled || menu.visible)
            return
        givesBackKeys = false
        const holder = opener.Window.activeFocusItem
        if (holder && holder !== opener && holder.activeFocusOnTab)
            return
        opener.forceActiveFocus(openedByKeys ? Qt.TabFocusReason : Qt.MouseFocusReason)
    }
    Connections {
        target: menu.givesBackKeys ? menu.opener : null
        function onVisibleChanged() { Qt.callLater(menu.giveBackKeys) }
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        contentWidth: Math.round(240 * textSizes.room)
        model: menu.contentModel
        interactive: false
        clip: true
        currentIndex: menu.currentIndex
    }
    background: GlassSurface {
        cornerRadius: 8
        color: theme.window
    }
}
