import QtQuick

// The keyboard focus ring: an outline just inside the control that Tab moved to, in the accent (a
// filled control gives the colour that reads on its fill).
Rectangle {
    property Item control: parent
    property real cornerRadius: 6
    property color ink: theme.accent

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: 1
    radius: Math.max(0, cornerRadius - 1)
    color: "transparent"
    border.width: 2
    border.color: ink
    visible: control !== null && control.visualFocus
}
