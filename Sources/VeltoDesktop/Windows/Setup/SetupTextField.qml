import QtQuick
import QtQuick.Templates as T
import Velto.Views

// A plain text field with its placeholder; it keeps at most 2,048 characters. While it has the keys,
// the box drawn around it (`frame`) shows the focus ring, as buttons do. A screen reader hears its
// name, then its error while there is one, else the hint, else the placeholder's example said as one
// (`example`), never as if it were typed.
T.TextField {
    id: field
    readonly property string readAs: "field"
    property string accessibleName
    property string error
    property string hint
    /// The placeholder as a screen reader says it.
    property string example: placeholderText
    readonly property string accessibleDescription: error.length > 0 ? error
                                                                     : (hint.length > 0 ? hint : example)
    /// The box the field sits in, which the ring outlines; the field itself without one.
    property Item frame: field
    property real frameRadius: 6

    color: theme.ink
    selectionColor: theme.accent
    selectedTextColor: theme.accentInk
    verticalAlignment: TextInput.AlignVCenter
    maximumLength: 2048
    selectByMouse: true
    clip: true
    font.pixelSize: textSizes.body
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription

    PlainText {
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: field.text.length === 0 && !field.preeditText
        text: field.placeholderText
        font: field.font
        color: theme.tertiary
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    FocusRing {
        parent: field.frame
        control: field
        cornerRadius: field.frameRadius
        showsAfterClick: true
    }
}
