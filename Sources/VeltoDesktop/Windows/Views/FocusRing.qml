import QtQuick

// The keyboard focus ring: an outline just inside the control that has the keys, in the accent (a
// filled control gives the colour that reads on its fill). It shows however the keys came (Tab, a
// screen's first control, a menu that closed, the window coming back to the front) but after a click,
// except on a text field (`showsAfterClick`), which a click gives the keys to type.
Rectangle {
    property Item control: parent
    property real cornerRadius: 6
    property color ink: theme.accent
    property bool showsAfterClick: false

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: 1
    radius: Math.max(0, cornerRadius - 1)
    color: "transparent"
    border.width: 2
    border.color: ink
    visible: control !== null && control.activeFocus
             && (showsAfterClick || control.focusReason !== Qt.MouseFocusReason)
}
