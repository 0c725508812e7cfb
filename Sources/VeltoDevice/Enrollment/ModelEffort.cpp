/*
 * Converts each ModelEffort to its lowercase raw string and back; reading goes through
 * fromRawValue over allModelEfforts, so unknown text gives nothing.
 */
#include "VeltoDevice/Enrollment/ModelEffort.hpp"

#include "VeltoDevice/Support/RawValue.hpp"

namespace velto {

std::string_view rawValue(ModelEffort effort) {
    switch (effort) {
    case ModelEffort::low:
        return "low";
    case ModelEffort::medium:
        return "medium";
    case ModelEffort::high:
        return "high";
    case ModelEffort::max:
        return "max";
    }
    return {};
}

std::optional<ModelEffort> modelEffortFromRawValue(std::string_view text) {
    return fromRawValue(allModelEfforts, text);
}

} // namespace velto
