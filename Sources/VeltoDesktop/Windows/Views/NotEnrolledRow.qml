import QtQuick

// The card's only row while this machine has no organization.
Item {
    implicitWidth: 344
    implicitHeight: Math.max(24, label.implicitHeight + 8)
    ConnectionLabel {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        title: userTexts.notEnrolled
        tint: theme.secondary
    }
}
