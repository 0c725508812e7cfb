import QtQuick

// The panel's card: the header, the organizations, the setup reminder, the harnesses, the address
// of a page no browser opened and the commands, 360 wide (or as the panel says) on the window's own
// colour, never see-through (its corners rounded by the panel, where the window shows through them).
GlassSurface {
    id: card
    property var menu

    objectName: "statusMenu"
    width: 360
    implicitHeight: column.implicitHeight + 16
    cornerRadius: 22
    // Its texts read the same over whatever lies behind a see-through window.
    color: theme.window

    function toTop() { organizations.toTop() }

    function runShortcut(sequence) {
        const commands = menu.commands
        for (let index = 0; index < commands.length; ++index) {
            if (commands[index].shortcut === sequence && commands[index].isEnabled) {
                menu.runCommand(index)
                return
            }
        }
    }

    Column {
        id: column
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 8

        MenuHeader { width: parent.width; menu: card.menu }
        OrganizationList { id: organizations; width: parent.width; list: card.menu.organizations }
        SetupCard {
            width: parent.width
            menu: card.menu
            visible: card.menu.setupCard.title !== undefined
        }
        VersionList { width: parent.width; menu: card.menu }
        Column {
            id: commands
            width: parent.width
            spacing: 2
            // A page no browser took: its address, to open by hand.
            Column {
                objectName: "unopenedPageNotice"
                visible: card.menu.unopenedPage.length > 0
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                bottomPadding: 4
                spacing: 2
                PlainText {
                    width: parent.width - 24
                    text: userTexts.noBrowserForPage
                    font.pixelSize: textSizes.caption
                    color: theme.secondary
                    wrapMode: Text.Wrap
                }
                SelectableText {
                    objectName: "unopenedPage"
                    reachable: true
                    width: parent.width - 24
                    text: card.menu.unopenedPage
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: textSizes.caption
                    wrapMode: TextEdit.Wrap
                }
            }
            PendingUpdateRow {
                width: parent.width
                visible: card.menu.pendingUpdate.length > 0
                text: card.menu.pendingUpdate
            }
            // By count, so that a change of a command's state keeps its row (and the row under the
            // pointer keeps its hover); rows are made anew only when commands come or go.
            Repeater {
                model: card.menu.commands.length
                delegate: Column {
                    id: command
                    required property int index
                    readonly property var modelData: card.menu.commands[index]
                    width: commands.width
                    MenuItem {
                        objectName: "command-" + command.modelData.title
                        width: parent.width
                        text: command.modelData.title
                        shortcut: command.modelData.shortcut
                        isChecked: command.modelData.isChecked
                        isCheckable: command.modelData.isCheckable
                        // Its refusal is heard on it, where the user is.
                        refusal: command.modelData.refusal
                        enabled: command.modelData.isEnabled
                        onClicked: card.menu.runCommand(command.index)
                    }
                    PlainText {
                        visible: command.modelData.refusal.length > 0
                        width: parent.width
                        leftPadding: 12
                        rightPadding: 12
                        bottomPadding: 4
                        text: command.modelData.refusal
                        font.pixelSize: textSizes.caption
                        color: theme.red
                        wrapMode: Text.Wrap
                    }
                    // What the user can run instead, to copy.
                    Column {
                        objectName: "byHand"
                        visible: (command.modelData.byHand || "").length > 0
                        width: parent.width
                        leftPadding: 12
                        rightPadding: 12
                        bottomPadding: 4
                        spacing: 2
                        PlainText {
                            width: parent.width - 24
                            text: userTexts.installByHand
                            font.pixelSize: textSizes.caption
                            color: theme.secondary
                            wrapMode: Text.Wrap
                        }
                        SelectableText {
                            objectName: "byHandCommand"
                            width: parent.width - 24
                            text: command.modelData.byHand || ""
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: textSizes.caption
                            wrapMode: TextEdit.Wrap
                        }
                    }
                }
            }
        }
    }
}
