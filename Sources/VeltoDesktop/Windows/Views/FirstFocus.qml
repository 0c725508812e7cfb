import QtQuick

// Puts the keys on a screen's first control, named by `control` (its object name), once the screen is
// made: the control shows its ring (unless `reason` is a click's) and Return presses it. With no
// control named, or none of that name shown and enabled, `scope` itself takes the keys, so that they
// never stay on a control that went or hid. It places them when made and when `control` changes
// (unless not `placesByItself`), and when `place()` is called. `placeAgain()` is for a new screen
// that starts on the control that holds the keys: a screen reader hears no focus that stays where it
// is (nor the control's new description), so `keptFocus` tells the screen to say itself.
QtObject {
    id: first
    property Item scope
    property string control
    property int reason: Qt.TabFocusReason
    property bool placesByItself: true
    property bool again: false

    signal keptFocus()

    function place() { Qt.callLater(first.placeNow) }
    function placeAgain() {
        first.again = true
        Qt.callLater(first.placeNow)
    }

    function placeNow() {
        const anew = first.again
        first.again = false
        if (!first.scope)
            return
        const target = first.control.length > 0 ? first.find(first.scope) : null
        if (target) {
            const kept = target.activeFocus
            target.forceActiveFocus(first.reason)
            if (anew && kept)
                first.keptFocus()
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

    onControlChanged: if (placesByItself) place()
    Component.onCompleted: if (placesByItself) place()
}
