import QtQuick

// Every text the views show: plain text only, since names and messages come from outside and the
// default format would render markup and load pictures. A screen reader reads it as static text (a
// control's own label is hidden from it: the control carries the name).
Text {
    textFormat: Text.PlainText
    color: theme.ink
    font.pixelSize: textSizes.body
    renderType: Text.QtRendering
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
