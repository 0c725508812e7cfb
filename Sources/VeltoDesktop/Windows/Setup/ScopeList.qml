import QtQuick
import Velto.Views

// The kinds of work, each with its switch and, while it is on, its whole consent. A scope just
// switched on asks for its row to come into view (`reveal`): the step scrolls, never the list.
GlassSurface {
    id: list
    required property var federation
    /// Laid out as with nothing switched on, whatever the user has: the state the window is measured in
    /// (a consent switched on makes the step scroll where it must, not the window grow).
    property bool isResting: false
    /// The row of a scope just switched on, laid out with its consent.
    signal reveal(Item row)

    cornerRadius: 14
    isOverWindow: true
    height: rows.height

    Column {
        id: rows
        width: parent.width
        // The switches as one named group, which a screen reader says as the keys come into it.
        Accessible.role: Accessible.Grouping
        Accessible.name: userTexts.kindsOfWork

        Repeater {
            id: repeater
            model: list.federation.scopeRows.length
            Column {
                id: entry
                required property int index
                readonly property var row: list.isResting ? list.federation.restingScopeRows[index]
                                                           : list.federation.scopeRows[index]
                width: rows.width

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
            // The step lays the rows out with the new consent before it scrolls.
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
