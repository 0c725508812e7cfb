#pragma once

#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"

#include <optional>
#include <stdexcept>

namespace velto::testing {

/// The proposal a prompt asks to confirm, as a view hands it over when the user confirms; throws (and so
/// fails the test) when no link waits for confirmation.
inline EnrollmentProposal shownProposal(const std::optional<EnrollmentPrompt>& prompt) {
    const auto* confirming = prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
    if (!confirming)
        throw std::logic_error("no link waits for confirmation");
    return confirming->gate.proposal();
}

} // namespace velto::testing
