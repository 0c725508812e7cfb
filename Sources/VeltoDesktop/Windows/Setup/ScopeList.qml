import QtQuick
import Velto.Views

// The kinds of work, each with its switch and, while it is on, its whole consent. A scope just
// switched on asks for its row to come into view (`reveal`): the step scrolls, never the list.
GlassSurface {
    id: list
    required property var federation
    /// The row of a scope just switched on, laid out with its consent.
    signal reveal(Item row)

    cornerRadius: 14
    isOverWindow: true
    height: rows.height

    Column {
        id: rows
        width: parent.width

        Repeater {
            id: repeater
            model: list.federation.scopeRows.length
            Column {
                id: entry
                required property int index
                readonly property var row: list.federation.scopeRows[index]
                width: rows.width

                function layOut() {
                    consentRow.layOut()
                    forceLayout()
                }

                Item {
                    width: parent.width
                    height: entry.index > 0 ? 1 : 0
                    Rectangle {
                        x: 12
                        width: parent.width - 24
                        height: 1
                        color: theme.hairline
                    }
                }
                ScopeConsentRow {
                    id: consentRow
                    width: parent.width
                    row: entry.row
                    onToggled: (isOn) => list.federation.setScope(entry.row.scope, isOn)
                }
            }
        }
    }

    Connections {
        target: list.federation
        function onScopeAgreed(scope) {
            // The rows move at the next frame: place them now, with the new consent shown, so that
            // the row's place and height are the ones the step scrolls to.
            for (let index = 0; index < repeater.count; ++index) {
                if (repeater.itemAt(index))
                    repeater.itemAt(index).layOut()
            }
            rows.forceLayout()
            for (let index = 0; index < repeater.count; ++index) {
                const item = repeater.itemAt(index)
                if (item && item.row.scope === scope) {
                    list.reveal(item)
                    return
                }
            }
        }
    }
}
