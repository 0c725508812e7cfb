/*
 * Builds the text shown when enrollment codes are refused: nothing when none were, the bare reason
 * for a single code, otherwise a count line and one line per refusal.
 */
#include "VeltoDevice/Enrollment/EnrollmentResults.hpp"

namespace velto {

std::optional<std::string> EnrollmentResults::refusalSummary() const {
    if (refusals.empty())
        return std::nullopt;
    if (codeCount() < 2)
        return refusals.front().reason;
    // With 3 codes and 2 refusals this starts "2 of 3 codes were refused:", then adds one "code:
    // reason" line for each refusal.
    std::string summary = std::to_string(refusals.size()) + " of " + std::to_string(codeCount()) + " codes " +
                          (refusals.size() == 1 ? "was" : "were") + " refused:";
    for (const CodeRefusal& refusal : refusals)
        summary.append("\n").append(refusal.code.displayValue()).append(": ").append(refusal.reason);
    return summary;
}

} // namespace velto
