#pragma once

#include <array>
#include <string_view>

namespace velto {

/// The steps of the setup window, in the order they are walked (which is also their raw values).
enum class SetupStep { pair = 0, federation = 1, monitoring = 2, commandLineTool = 3, openAtLogin = 4 };

/// Every step, in order.
inline constexpr std::array<SetupStep, 5> allSetupSteps{SetupStep::pair, SetupStep::federation,
                                                        SetupStep::monitoring, SetupStep::commandLineTool,
                                                        SetupStep::openAtLogin};

inline int rawValue(SetupStep step) {
    return static_cast<int>(step);
}

} // namespace velto
