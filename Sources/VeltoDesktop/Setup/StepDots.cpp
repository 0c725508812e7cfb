/*
 * Builds the dots and the "Step n of m" label that show where a setup step stands among the steps
 * walked.
 */
#include "VeltoDesktop/Setup/StepDots.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"

#include <algorithm>

namespace velto {

StepDots StepDots::of(SetupStep step, const std::vector<SetupStep>& steps) {
    StepDots made;
    // Each dot is current for the given step and filled for it and every step of lower raw value,
    // so filling follows walk order even when the list skips steps.
    for (auto each : steps)
        made.dots.push_back({each == step, rawValue(each) <= rawValue(step)});
    const auto found = std::find(steps.begin(), steps.end(), step);
    // A step missing from the list counts as first: monitoring among pair, federation and
    // monitoring gives "Step 3 of 3".
    const auto position = found == steps.end() ? 1 : (found - steps.begin()) + 1;
    made.label = UserTexts::stepOf(position, static_cast<long long>(steps.size()));
    return made;
}

} // namespace velto
