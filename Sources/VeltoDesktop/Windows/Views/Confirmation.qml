import QtQuick

// A confirmation inside the organization card: the question, what it means, and Cancel beside the
// confirming button (prominent, or destructive for a removal), or under it when they do not fit. It
// opens with the keys on Cancel: neither the removal nor the consent is given by a Return meant for
// something else. Tab and Shift+Tab go between its two buttons and never leave it.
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
        font.pixelSize: textSizes.caption
        color: theme.secondary
        wrapMode: Text.Wrap
    }
    PlainText {
        width: confirmation.width - 24
        visible: confirmation.texts.note.length > 0
        text: confirmation.texts.note
        font.pixelSize: textSizes.caption
        color: theme.secondary
        wrapMode: Text.Wrap
    }
    // The two buttons at their titles' widths, right-aligned, while they fit side by side; else the
    // confirming one above Cancel, each as wide as the card, the confirming title on as many lines as
    // it takes: it is never cut.
    Item {
        id: buttons
        readonly property real room: confirmation.width - 24
        readonly property bool fits: cancel.implicitWidth + 8 + confirm.implicitWidth <= room
        width: room
        height: fits ? Math.max(cancel.height, confirm.height) : confirm.height + 8 + cancel.height
        GlassButton {
            id: cancel
            objectName: "confirmationCancel"
            x: buttons.fits ? buttons.width - confirm.width - 8 - width : 0
            y: buttons.fits ? 0 : confirm.height + 8
            width: buttons.fits ? implicitWidth : buttons.width
            text: userTexts.cancel
            accessibleDescription: confirmation.texts.announcement
            KeyNavigation.tab: confirm
            KeyNavigation.backtab: confirm
            onClicked: confirmation.cancelled()
        }
        GlassButton {
            id: confirm
            objectName: "confirmationConfirm"
            x: buttons.fits ? buttons.width - width : 0
            width: buttons.fits ? implicitWidth : buttons.width
            wraps: !buttons.fits
            text: confirmation.texts.confirmTitle
            isProminent: !confirmation.texts.isDestructive
            isDestructive: confirmation.texts.isDestructive
            accessibleDescription: confirmation.texts.announcement
            KeyNavigation.tab: cancel
            KeyNavigation.backtab: cancel
            onClicked: confirmation.confirmed()
        }
    }
}
