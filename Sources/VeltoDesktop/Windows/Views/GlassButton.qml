import QtQuick
import QtQuick.Templates as T

// The application's buttons: plain on the glass surface, prominent in the accent colour, destructive
// in red (which wins over prominent); with `symbol`, one of our drawings before the title. A
// disabled button of any kind is plain with its title in the tertiary ink: a faded fill would not
// read. An unavailable one (`available` false) looks disabled and takes no click or key, but keeps
// its place in the Tab order, so that a screen reader says why where the keys are; a disabled one
// says so too (AccessibleControl). One that `wraps` (without a symbol) breaks its title over as many lines as its width needs
// and grows to hold them, in place of eliding it.
T.Button {
    id: button
    readonly property string readAs: "button"
    property bool isProminent: false
    property bool isDestructive: false
    property string symbol
    /// What a screen reader says after the title (a disabled button says why instead).
    property string accessibleDescription
    /// Why it takes no action while it is disabled or unavailable.
    property string disabledReason
    property bool available: true
    readonly property bool usable: enabled && available
    property bool wraps: false
    /// A capsule while it holds one line; rounded corners when it grows.
    readonly property real cornerRadius: Math.min(height / 2, 13)
    readonly property bool isFilled: usable && (isProminent || isDestructive)
    readonly property color fill: !isFilled ? "transparent" : (isDestructive ? theme.redFill : theme.accentFill)
    readonly property color ink: !usable ? theme.tertiary
                                          : (isDestructive ? "white" : (isProminent ? theme.accentInk : theme.ink))

    implicitWidth: Math.max(64, content.implicitWidth + leftPadding + rightPadding)
    implicitHeight: wraps ? Math.max(26, label.implicitHeight + 10) : 26
    // A button narrower than its title elides it inside the capsule's ends.
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Keys.onReturnPressed: if (available) clicked()
    Keys.onEnterPressed: if (available) clicked()
    Keys.onSpacePressed: (event) => { event.accepted = !available }
    Accessible.name: text
    Accessible.description: accessibleDescription

    contentItem: Item {
        id: content
        readonly property bool hasSymbol: button.symbol.length > 0
        // The symbol, its spacing and the whole title: what the titled row needs to elide nothing.
        implicitWidth: (hasSymbol ? 19 : 0) + label.implicitWidth
        implicitHeight: label.implicitHeight

        PlainText {
            id: label
            anchors.fill: parent
            visible: !content.hasSymbol
            text: button.text
            font.pixelSize: 13
            font.weight: (button.isProminent || button.isDestructive) ? Font.DemiBold : Font.Normal
            color: button.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: button.wraps ? Text.Wrap : Text.NoWrap
            elide: button.wraps ? Text.ElideNone : Text.ElideRight
            Accessible.ignored: true
        }
        Row {
            id: withSymbol
            anchors.centerIn: parent
            visible: content.hasSymbol
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: content.hasSymbol ? button.symbol : ""
                color: button.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, content.width - 19))
                text: button.text
                font: label.font
                color: button.ink
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }

    // Unavailable: the pointer's presses stop here.
    MouseArea {
        anchors.fill: parent
        enabled: !button.available
        acceptedButtons: Qt.AllButtons
    }
    FocusRing {
        cornerRadius: button.cornerRadius
        ink: button.isFilled ? theme.focusRingOnFill : theme.accent
    }
    background: Rectangle {
        radius: button.cornerRadius
        color: button.fill.a > 0 ? (button.down ? Qt.darker(button.fill, 1.15)
                                                : (button.hovered ? Qt.darker(button.fill, 1.07) : button.fill))
                                 : (button.down && button.usable ? theme.quaternary
                                                : (button.hovered && button.usable ? theme.hairline
                                                                  : Qt.rgba(theme.window.r, theme.window.g,
                                                                            theme.window.b, 0.92)))
        border.width: button.fill.a > 0 ? 0 : 1
        border.color: theme.hairline
    }
}
