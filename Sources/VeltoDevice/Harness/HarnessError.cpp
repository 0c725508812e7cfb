/*
 * Builds the errors a harness run can end with. Each one holds its case, the command name and a
 * sentence made from both, with the name quoted.
 */
#include "VeltoDevice/Harness/HarnessError.hpp"

#include "VeltoDevice/Support/OutsideText.hpp"

namespace velto {

namespace {

std::string sentence(HarnessError::Case kind, const std::string& name) {
    switch (kind) {
    case HarnessError::Case::launchFailed:
        return OutsideText::quoted(name) + " could not be started.";
    case HarnessError::Case::timedOut:
        return OutsideText::quoted(name) + " did not answer in time.";
    }
    // Reached only for a value outside Case; the message is then empty.
    return {};
}

} // namespace

HarnessError::HarnessError(Case kind, std::string name)
    : Error(sentence(kind, name)), kind_(kind), name_(std::move(name)) {}

HarnessError HarnessError::launchFailed(std::string name) {
    return {Case::launchFailed, std::move(name)};
}

HarnessError HarnessError::timedOut(std::string name) {
    return {Case::timedOut, std::move(name)};
}

} // namespace velto
