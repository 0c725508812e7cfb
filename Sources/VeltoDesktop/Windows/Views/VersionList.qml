import QtQuick

// The card of harnesses: one row each with its context menu (Copy Version, the add-on switch) and
// the last add-on failure under it; a placeholder while none is known. Up and Down move the keys
// between the rows, as in the organizations' card.
GlassSurface {
    id: card
    property var menu

    objectName: "versionList"
    implicitWidth: 344
    implicitHeight: column.implicitHeight + 12
    cornerRadius: 14

    /// The keys to the row at `index`, if there is one.
    function focusRow(index) {
        const harness = repeater.itemAt(index)
        if (harness)
            harness.takeKeys()
    }

    Column {
        id: column
        y: 6
        width: parent.width

        PlainText {
            visible: card.menu.harnesses.length === 0
            width: parent.width
            height: Math.max(24, implicitHeight)
            leftPadding: 12
            rightPadding: 12
            verticalAlignment: Text.AlignVCenter
            text: card.menu.harnessPlaceholder
            font.pixelSize: textSizes.caption
            color: theme.secondary
        }
        // By count, so that a look for the harnesses (each opening makes one) or an add-on switched
        // keeps the rows, and the keys on the row that has them; rows are made anew only when
        // harnesses come or go.
        Repeater {
            id: repeater
            model: card.menu.harnesses.length
            delegate: Column {
                id: harness
                required property int index
                // A row whose harness went reads blanks until it goes too.
                readonly property var modelData: card.menu.harnesses[index]
                                                 || ({ kind: "", label: "", value: "", tone: 2, isInstalled: false,
                                                       failure: "", switchTitle: "", accessibleDescription: "" })
                width: column.width

                function takeKeys() { versionRow.takeKeys() }

                VersionRow {
                    id: versionRow
                    objectName: "harness-" + harness.modelData.kind
                    width: parent.width
                    label: harness.modelData.label
                    value: harness.modelData.value
                    tone: harness.modelData.tone
                    accessibleDescription: harness.modelData.accessibleDescription
                    menu: contextMenu
                    onArrowed: (offset) => card.focusRow(harness.index + offset)
                    logo: HarnessLogo {
                        kind: harness.modelData.kind
                        isInstalled: harness.modelData.isInstalled
                    }
                    PanelMenu {
                        id: contextMenu
                        objectName: "harnessMenu-" + harness.modelData.kind
                        title: harness.modelData.label
                        PanelMenuItem {
                            objectName: "copyVersion"
                            text: userTexts.copyVersion
                            onTriggered: card.menu.copyVersion(harness.index)
                        }
                        PanelMenuItem {
                            objectName: "agentSwitch"
                            // By the title, not by `visible`: an entry is not visible while
                            // its menu is closed, and the menu takes its height at opening.
                            height: harness.modelData.switchTitle.length > 0 ? implicitHeight : 0
                            visible: height > 0
                            text: harness.modelData.switchTitle
                            onTriggered: card.menu.toggleAgent(harness.index)
                        }
                    }
                }
                PlainText {
                    visible: harness.modelData.failure.length > 0
                    width: parent.width
                    leftPadding: 12
                    rightPadding: 12
                    bottomPadding: 4
                    text: harness.modelData.failure
                    font.pixelSize: textSizes.caption
                    color: theme.red
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}
