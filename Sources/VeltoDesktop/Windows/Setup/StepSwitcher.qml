import QtQuick

// The current step's view. A step change slides the new step in from the side the flow moves
// towards and the old one out the other way; the flow sets the direction a turn before the step.
// Each step scrolls inside its slide where it is taller than the room it has.
Item {
    id: switcher
    required property var flow
    required property var clock
    property Item current: null
    /// The current step's view, and its scroller.
    readonly property Item currentView: current ? current.view : null
    readonly property Item currentScroller: current ? current.scroller : null

    function presenterFor(step) {
        switch (step) {
        case 1: return flow.federation
        case 2: return flow.monitoring
        case 3: return flow.commandLineTool
        case 4: return flow.openAtLogin
        default: return flow.pair
        }
    }
    function componentFor(step) {
        switch (step) {
        case 1: return federationStep
        case 2: return monitoringStep
        case 3: return commandLineToolStep
        case 4: return openAtLoginStep
        default: return pairStep
        }
    }
    function show(animated) {
        const forward = flow.isMovingForward
        const leaving = current
        const slide = slideComponent.createObject(switcher)
        slide.view = componentFor(flow.step).createObject(slide.content, { presenter: presenterFor(flow.step),
                                                                           clock: switcher.clock,
                                                                           announcement: Qt.binding(
                                                                               () => switcher.flow.announcement) })
        current = slide
        if (!animated)
            return
        slide.enter(forward ? 80 : -80)
        if (leaving)
            leaving.leave(forward ? -80 : 80)
    }
    /// A step's view as it is now, without its picture, only to be laid out and measured; the caller
    /// deletes it.
    function makeForMeasuring(step) {
        return componentFor(step).createObject(measuring, { presenter: presenterFor(step),
                                                            clock: switcher.clock, measuring: true })
    }

    Component.onCompleted: show(false)
    Connections {
        target: switcher.flow
        function onStepChanged() { switcher.show(true) }
    }

    // Visible, since positioners leave out what is not, but drawn and reached by nothing.
    Item {
        id: measuring
        width: switcher.width
        opacity: 0
        enabled: false
    }

    Component { id: slideComponent; Slide {} }
    Component { id: pairStep; PairStep { anchors.fill: parent } }
    Component { id: federationStep; FederationStep { anchors.fill: parent } }
    Component { id: monitoringStep; MonitoringStep { anchors.fill: parent } }
    Component { id: commandLineToolStep; CommandLineToolStep { anchors.fill: parent } }
    Component { id: openAtLoginStep; OpenAtLoginStep { anchors.fill: parent } }
}
