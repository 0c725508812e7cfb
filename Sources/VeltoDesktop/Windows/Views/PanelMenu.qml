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

    /// Up on the first entry goes to the last, Down on the last to the first; false (the menu's own
    /// keys move on) when there is one further that way.
    function wrapFrom(entry, offset) {
        const count = menu.count
        let at = -1
        for (let index = 0; index < count; ++index) {
            if (menu.itemAt(index) === entry)
                at = index
        }
        if (at < 0)
            return false
        const takes = (index) => {
            const candidate = menu.itemAt(index)
            return candidate && candidate.visible && candidate.enabled && candidate.activeFocusOnTab
        }
        for (let index = at + offset; index >= 0 && index < count; index += offset) {
            if (takes(index))
                return false
        }
        for (let index = offset > 0 ? 0 : count - 1; index !== at; index += offset) {
            if (takes(index)) {
                menu.currentIndex = index
                return true
            }
        }
        return false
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
