#pragma once

#include "VeltoDesktop/Setup/PairStage.hpp"
#include "VeltoDesktop/Setup/SetupFooterButtons.hpp"
#include "VeltoDesktop/Setup/SetupStep.hpp"

#include <QString>

namespace velto {

/// The control that has the keys when a step, or a stage of the pair step, shows: its default button
/// (the one Return presses) where it has one, else its first control; none while nothing can be
/// pressed. Named by the control's object name in the window.
struct SetupFirstFocus {
    static QString of(SetupStep step, PairStage::Case stage, const SetupFooterButtons& footer);
};

} // namespace velto
