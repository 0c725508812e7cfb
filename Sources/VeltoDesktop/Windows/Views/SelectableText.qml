import QtQuick

// Text the user can select and copy; always plain text. A screen reader reads it as static text
// that can be selected (Qt would call it an editable field when a screen reader starts).
TextEdit {
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    color: theme.ink
    selectionColor: theme.accentFill
    selectedTextColor: theme.accentInk
    font.pixelSize: textSizes.body
    renderType: Text.QtRendering
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.selectableText: true
    Accessible.onRoleChanged: if (Accessible.role !== Accessible.StaticText) Accessible.role = Accessible.StaticText
}
