import QtQuick
import QtQuick.Templates as T

// The application's buttons: plain on the glass surface, prominent in the accent colour, destructive
// in red (which wins over prominent); with `symbol`, one of our drawings before the title. A
// disabled button of any kind is plain with its title in the tertiary ink: a faded fill would not
// read. An unavailable one (`available` false) looks disabled and takes no click or key, but keeps
// its place in the Tab order, so that a screen reader says why where the keys are; a disabled one
// says so too (AccessibleControl). One that `wraps` (without a symbol) breaks its title over as many
// lines as its width needs and grows to hold them, in place of eliding it. It is `least` high, or more
// where a larger font needs.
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
    property real least: 26
    /// A capsule while it holds one line; rounded corners when it grows.
    readonly property real cornerRadius: Math.min(height / 2, 13)
    readonly property bool isFilled: usable && (isProminent || isDestructive)
    readonly property color fill: !isFilled ? "transparent" : (isDestructive ? theme.redFill : theme.accentFill)
    readonly property color ink: !usable ? theme.tertiary
                                          : (isDestructive ? "white" : (isProminent ? theme.accentInk : theme.ink))

    implicitWidth: Math.max(64, content.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(least, label.implicitHeight + 10)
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
        implicitWidth: (hasSymbol ? textSizes.body + 6 : 0) + label.implicitWidth
        implicitHeight: label.implicitHeight

        PlainText {
            id: label
            anchors.fill: parent
            visible: !content.hasSymbol
            text: button.text
            font.pixelSize: textSizes.body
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
                width: textSizes.body
                height: textSizes.body
                name: content.hasSymbol ? button.symbol : ""
                color: button.ink
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, content.width - textSizes.body - 6))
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
        // With more contrast, a filled button rings in its title's ink, which reads on its fill at 7:1.
        ink: button.isFilled ? (theme.isHighContrast ? button.ink : theme.focusRingOnFill) : theme.accent
    }
    background: Rectangle {
        radius: button.cornerRadius
        color: button.fill.a > 0 ? (button.down ? Qt.darker(button.fill, 1.15)
                                                : (button.hovered ? Qt.darker(button.fill, 1.07) : button.fill))
                                 : (button.down && button.usable ? theme.quaternary
                                                : (button.hovered && button.usable
                                                   ? Qt.rgba(theme.ink.r, theme.ink.g, theme.ink.b, 0.14)
                                                                  : Qt.rgba(theme.window.r, theme.window.g,
                                                                            theme.window.b, theme.surfaceOpacity)))
        border.width: button.fill.a > 0 ? 0 : 1
        border.color: theme.hairline
    }
}
