import QtQuick

// A confirmation inside the organization card: the question, what it means, and Cancel beside the
// confirming button (prominent, or destructive for a removal), which always fit in the card. It opens
// with the keys on Cancel: neither the removal nor the consent is given by a Return meant for
// something else.
Column {
    id: confirmation
    property var texts
    signal cancelled()
    signal confirmed()

    objectName: "confirmation"
    padding: 0
    topPadding: 6
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12
    spacing: 8

    FirstFocus {
        scope: confirmation
        control: "confirmationCancel"
    }

    PlainText {
        width: confirmation.width - 24
        text: confirmation.texts.headline
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    PlainText {
        width: confirmation.width - 24
        text: confirmation.texts.caption
        font.pixelSize: 11
        color: theme.secondary
        wrapMode: Text.Wrap
    }
    PlainText {
        width: confirmation.width - 24
        visible: confirmation.texts.note.length > 0
        text: confirmation.texts.note
        font.pixelSize: 11
        color: theme.secondary
        wrapMode: Text.Wrap
    }
    // The two buttons at their titles' widths, right-aligned, while they fit; else they share the
    // width (Cancel keeps its title when half is enough for it) and the confirming title elides.
    Row {
        id: buttons
        readonly property real room: confirmation.width - 24 - spacing
        readonly property bool fits: cancel.implicitWidth + confirm.implicitWidth <= room
        readonly property real cancelWidth: fits ? cancel.implicitWidth
                                                 : Math.min(cancel.implicitWidth, room / 2)
        anchors.right: parent.right
        anchors.rightMargin: 12
        spacing: 8
        GlassButton {
            id: cancel
            objectName: "confirmationCancel"
            width: buttons.cancelWidth
            text: userTexts.cancel
            accessibleDescription: confirmation.texts.announcement
            onClicked: confirmation.cancelled()
        }
        GlassButton {
            id: confirm
            objectName: "confirmationConfirm"
            width: buttons.fits ? implicitWidth : buttons.room - buttons.cancelWidth
            text: confirmation.texts.confirmTitle
            isProminent: !confirmation.texts.isDestructive
            isDestructive: confirmation.texts.isDestructive
            accessibleDescription: confirmation.texts.announcement
            onClicked: confirmation.confirmed()
        }
    }
}
