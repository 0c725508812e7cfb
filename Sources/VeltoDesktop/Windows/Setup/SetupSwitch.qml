import QtQuick
import QtQuick.Templates as T
import Velto.Views

// An on-off switch. On: a capsule in the accent with a knob in the window's colour; off: the
// capsule's outline and its knob in the secondary ink. Disabled, the tertiary ink stands for the
// accent and the secondary, and an off capsule is filled with a shade, so that it reads apart from
// off. Each state reads on the window, and the knob on the capsule.
T.Switch {
    id: control
    readonly property color ink: !enabled ? theme.tertiary : (checked ? theme.accent : theme.secondary)
    /// What a screen reader says after the name (a disabled switch says why instead, else that it is
    /// unavailable).
    property string accessibleDescription
    /// Why it cannot be used while it is disabled.
    property string disabledReason

    implicitWidth: 32
    implicitHeight: 18
    // Tab reaches it and Space toggles it, with the panel's focus ring.
    focusPolicy: Qt.StrongFocus
    padding: 0
    Accessible.description: enabled ? accessibleDescription
                                    : (disabledReason.length > 0 ? disabledReason : userTexts.unavailable)
    // A screen reader's toggle or press takes Space's path, which tells the view; Qt's own would flip
    // the knob alone, disabled or not.
    Accessible.onToggleAction: if (enabled) { toggle(); toggled() }
    Accessible.onPressAction: if (enabled) { toggle(); toggled() }

    indicator: Rectangle {
        objectName: "switchTrack"
        width: 32
        height: 18
        radius: 9
        color: control.checked ? control.ink : (control.enabled ? "transparent" : theme.disabledFill)
        border.width: 1.5
        border.color: control.ink

        Rectangle {
            objectName: "switchKnob"
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: control.checked ? theme.window : control.ink
            Behavior on x {
                NumberAnimation { easing: setupMotion.stepSpring; duration: setupMotion.stepDuration }
            }
        }
    }
    contentItem: Item {}

    FocusRing {
        control: control
        anchors.margins: -3
        cornerRadius: 12
    }
}
