import QtQuick

// A connection's dot in its tint and its title.
Row {
    property string title
    property color tint: theme.secondary
    /// Drawn in a picture, which a screen reader does not read.
    property bool isPicture: false

    spacing: 6
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 7
        radius: 3.5
        color: parent.tint
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        text: parent.title
        font.pixelSize: textSizes.callout
        color: theme.secondary
        Accessible.ignored: parent.isPicture
    }
}
