import QtQuick
import QtQuick.Templates as T

// A menu drawn inside the panel's own scene; while it is open no tooltip shows.
T.Menu {
    id: menu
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

    contentItem: ListView {
        implicitHeight: contentHeight
        contentWidth: 240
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
