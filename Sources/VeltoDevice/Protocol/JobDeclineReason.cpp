/*
 * Maps each decline reason to the raw value sent on the wire and back; the reverse lookup hands
 * the list of all reasons to fromRawValue, which picks the matching spelling.
 */
#include "VeltoDevice/Protocol/JobDeclineReason.hpp"

#include "VeltoDevice/Support/RawValue.hpp"

namespace velto {

std::string_view rawValue(JobDeclineReason reason) {
    switch (reason) {
    case JobDeclineReason::notSupported:
        return "not-supported";
    case JobDeclineReason::busy:
        return "busy";
    case JobDeclineReason::runnerUnavailable:
        return "runner-unavailable";
    }
    return {};
}

std::optional<JobDeclineReason> jobDeclineReasonFromRawValue(std::string_view raw) {
    return fromRawValue(allJobDeclineReasons, raw);
}

} // namespace velto
