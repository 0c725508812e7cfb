import QtQuick
import Velto.Views

// Every step's arrangement: the title (after the user's picture, when there is one), the message and
// the controls in a column 330 points wide, and the illustration in a 340-point glass square beside it
// (under it in a narrow window, and both narrower in a window narrower than they are), centred in the
// step's height. Everything shows at its own height: a step taller than the window scrolls as
// a whole (the window's step area scrolls it). Only a long title shrinks to a floor size and then
// elides, and a message longer than any step's paragraph (a list of refusals) scrolls in its own
// room.
Item {
    id: layout
    property string title
    property string message
    /// What a screen reader says with the control that takes the focus on this step or stage.
    property string announcement
    /// The user's picture, as {address, initial}; none when empty.
    property var avatar: ({})
    default property alias controls: controlsHolder.data
    /// The picture, made only where the step is shown (not while it is measured).
    property Component illustration
    /// Made only to be measured: no picture.
    property bool measuring: false
    /// The title's room (about three lines at the floor size) and its smallest size.
    readonly property real titleRoom: Math.round(96 * textSizes.title / 30)
    readonly property int titleFloor: textSizes.titleFloor
    /// The most of the message that shows, about eleven lines: a message longer than any step's
    /// paragraph is a list (refusals), which scrolls in that room.
    readonly property real messageRoom: Math.round(180 * textSizes.body / 13)
    /// The height the step's content takes, whatever the height it is given.
    readonly property real contentHeight: Math.max(340, row.height)
    /// The height that shows the step whole with air above and below it.
    readonly property real wantedHeight: contentHeight + 48
    /// The column's width (wider for a larger font) and the picture's side: narrower only in a window too
    /// narrow for either, with room left at the sides for the step's scroll bar.
    readonly property real fullColumn: Math.round(330 * textSizes.room)
    readonly property real columnWidth: layout.width > 0 ? Math.min(fullColumn, layout.width - 16) : fullColumn
    readonly property real pictureSide: layout.width > 0 ? Math.min(340, layout.width - 16) : 340

    /// Asks the step's scroller to bring the item (a part of this step) into view.
    signal revealRequested(Item target)
    function reveal(target) { revealRequested(target) }

    // The title as it would lay out at full size: it keeps that size while it fits in its room.
    PlainText {
        id: fullSize
        visible: false
        Accessible.ignored: true
        width: titleText.width
        text: layout.title
        font.pixelSize: textSizes.title
        font.weight: Font.Bold
        wrapMode: Text.WordWrap
    }
    // And at the floor size: a word wider than the line even there must break inside.
    PlainText {
        id: floorSize
        visible: false
        Accessible.ignored: true
        width: titleText.width
        text: layout.title
        font.pixelSize: layout.titleFloor
        font.weight: Font.Bold
        wrapMode: Text.WordWrap
    }
    PlainText {
        id: floorWrapped
        visible: false
        Accessible.ignored: true
        width: titleText.width
        text: layout.title
        font.pixelSize: layout.titleFloor
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }

    // Side by side; in a window narrower than both, the picture goes under the column.
    Grid {
        id: row
        objectName: "stepContent"
        readonly property bool stacks: layout.width > 0 && layout.width < layout.fullColumn + 36 + 340
        anchors.centerIn: parent
        columns: stacks ? 1 : 2
        spacing: stacks ? 24 : 36
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        Column {
            id: column
            width: layout.columnWidth
            spacing: 14

            Row {
                id: heading
                width: parent.width
                spacing: 12
                Avatar {
                    id: picture
                    visible: layout.avatar && layout.avatar.initial !== undefined
                    side: 38
                    address: visible ? layout.avatar.address : ""
                    initial: visible ? layout.avatar.initial : ""
                }
                PlainText {
                    id: titleText
                    objectName: "stepTitle"
                    width: parent.width - (picture.visible ? picture.width + parent.spacing : 0)
                    // At full size while it fits in the title's room; smaller down to the floor, then
                    // elided. Lines break between words; only a word too long for a line even at the
                    // floor breaks inside, at the floor size.
                    readonly property bool wordOverflows: floorSize.contentWidth > width + 0.5
                    height: Math.min(wordOverflows ? floorWrapped.height : fullSize.height, layout.titleRoom)
                    text: layout.title
                    font.pixelSize: wordOverflows ? layout.titleFloor : textSizes.title
                    font.weight: Font.Bold
                    wrapMode: wordOverflows ? Text.Wrap : Text.WordWrap
                    fontSizeMode: wordOverflows ? Text.FixedSize : Text.Fit
                    minimumPixelSize: layout.titleFloor
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                }
            }
            BoundedScroll {
                id: messageArea
                width: parent.width
                // A list in the message (refusals) scrolls in its own room, however tall the window.
                maximumHeight: layout.messageRoom
                PlainText {
                    id: messageText
                    width: parent.width
                    text: layout.message
                    color: theme.secondary
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: controlsArea
                width: parent.width
                height: controlsHolder.height + 6
                Column {
                    id: controlsHolder
                    y: 6
                    width: parent.width
                }
            }
        }

        // The picture is drawn for 340 points and scaled down as a whole where there is less room.
        Item {
            width: layout.pictureSide
            height: layout.pictureSide

            GlassSurface {
                objectName: "illustration"
                width: 340
                height: 340
                scale: layout.pictureSide / 340
                transformOrigin: Item.TopLeft
                cornerRadius: 32
                isOverWindow: true
                clip: true
                Accessible.ignored: true

                Loader {
                    anchors.fill: parent
                    active: !layout.measuring
                    sourceComponent: layout.illustration
                }
            }
        }
    }
}
