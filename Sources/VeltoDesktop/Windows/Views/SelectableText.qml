import QtQuick

// Text the user can select and copy; always plain text.
TextEdit {
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    color: theme.ink
    selectionColor: theme.accentFill
    selectedTextColor: theme.accentInk
    font.pixelSize: 13
    renderType: Text.QtRendering
    activeFocusOnPress: true
}
