import QtQuick
import Velto.Views

// A miniature of a Linux desktop's top panel: the desktop's mark, the day and time in the middle, and
// the tray with Velto's item highlighted beside the network and the battery.
GlassSurface {
    id: strip
    height: 30
    cornerRadius: 10

    SymbolImage {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        name: "desktop-mark"
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 11

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 22
            radius: 6
            color: theme.quaternary
            SymbolImage {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: artwork.has("menu-bar-v") ? "menu-bar-v" : "circle-fill"
            }
        }
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "wifi"
        }
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 14
            name: "battery-100percent"
        }
    }

    PlainText {
        Accessible.ignored: true
        anchors.centerIn: parent
        text: userTexts.panelClock
        font.pixelSize: 12
        font.weight: Font.Medium
    }
}
