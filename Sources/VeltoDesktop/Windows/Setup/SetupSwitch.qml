import QtQuick
import QtQuick.Templates as T
import Velto.Views

// An on-off switch. On: a capsule in the accent with a knob in the window's colour; off: the
// capsule's outline and its knob in the secondary ink. Disabled, the tertiary ink stands for the
// accent and the secondary, and an off capsule is filled with a shade, so that it reads apart from
// off. Each state reads on the window, and the knob on the capsule. An unavailable one (`available`
// false) looks disabled and takes no click or key, but Tab still reaches it, so that a screen reader
// says why it cannot be turned on where the keys are (AccessibleControl).
T.Switch {
    id: control
    readonly property string readAs: "switch"
    property bool available: true
    readonly property bool usable: enabled && available
    readonly property color ink: !usable ? theme.tertiary : (checked ? theme.accent : theme.secondary)
    /// What a screen reader says after the name (an unavailable switch says why instead).
    property string accessibleDescription
    /// Why it cannot be used while it is unavailable.
    property string disabledReason

    implicitWidth: 32
    implicitHeight: 18
    // Tab reaches it and Space toggles it, with the panel's focus ring.
    focusPolicy: Qt.StrongFocus
    padding: 0
    Accessible.description: accessibleDescription
    // Return toggles a focused switch, as Space does: it is not the step's to take.
    Keys.onReturnPressed: if (usable) { toggle(); toggled() }
    Keys.onEnterPressed: if (usable) { toggle(); toggled() }
    Keys.onSpacePressed: (event) => { event.accepted = !available }

    indicator: Rectangle {
        objectName: "switchTrack"
        width: 32
        height: 18
        radius: 9
        color: control.checked ? control.ink : (control.usable ? "transparent" : theme.disabledFill)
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
    // Unavailable: the pointer's presses stop here.
    MouseArea {
        anchors.fill: parent
        enabled: !control.available
        acceptedButtons: Qt.AllButtons
    }

    FocusRing {
        control: control
        anchors.margins: -3
        cornerRadius: 12
    }
}
