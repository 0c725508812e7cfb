import QtQuick

// Puts the keys on a screen's first control, named by `control` (its object name), once the screen is
// made: the control shows its ring and Return presses it. With no control named, or none of that
// name shown and enabled, `scope` itself takes the keys, so that they never stay on a control that
// went or hid. It places them when made, when `control` changes, and when `place()` is called.
QtObject {
    id: first
    property Item scope
    property string control

    function place() { Qt.callLater(first.placeNow) }

    function placeNow() {
        if (!first.scope)
            return
        const target = first.control.length > 0 ? first.find(first.scope) : null
        if (target) {
            target.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        first.release(first.scope)
        first.scope.forceActiveFocus()
    }

    // The last match in the item tree: while a screen slides in over the one it replaces, the new one
    // was made later.
    function find(item) {
        let found = null
        if (item.objectName === first.control && item.visible && item.enabled)
            found = item
        const children = item.children
        for (let index = 0; index < children.length; ++index) {
            const inner = first.find(children[index])
            if (inner)
                found = inner
        }
        return found
    }

    // Whatever inside the scope held the keys, hidden or not, holds them no more.
    function release(item) {
        const children = item.children
        for (let index = 0; index < children.length; ++index) {
            if (children[index].focus)
                children[index].focus = false
            first.release(children[index])
        }
    }

    onControlChanged: place()
    Component.onCompleted: place()
}
