import QtQuick

// The user's picture with their name and second line (the header that shows it says them to a screen
// reader).
Row {
    property var user

    spacing: 7
    Avatar {
        anchors.verticalCenter: parent.verticalCenter
        side: 30
        address: parent.user.avatar
        initial: parent.user.initial
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        PlainText {
            width: Math.min(implicitWidth, Math.round(200 * textSizes.room))
            text: parent.parent.user.name
            font.pixelSize: textSizes.callout
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        PlainText {
            width: Math.min(implicitWidth, Math.round(200 * textSizes.room))
            text: parent.parent.user.secondLine
            font.pixelSize: textSizes.caption
            color: theme.secondary
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
