/*
 * Maps each HarnessKind to three spellings: the raw value kept in stored or exchanged data, the
 * executable name used to run the harness, and a display name. Raw text maps back through
 * fromRawValue over allHarnessKinds, so unknown text gives nothing.
 */
#include "VeltoDevice/Enrollment/HarnessKind.hpp"

#include "VeltoDevice/Support/RawValue.hpp"

namespace velto {

std::string_view rawValue(HarnessKind kind) {
    switch (kind) {
    case HarnessKind::claudeCode:
        return "claude-code";
    case HarnessKind::codex:
        return "codex";
    case HarnessKind::muse:
        return "muse";
    }
    // Reached only for a value outside the enumeration; the result is then an empty view.
    return {};
}

std::optional<HarnessKind> harnessKindFromRawValue(std::string_view text) {
    return fromRawValue(allHarnessKinds, text);
}

std::string_view executableName(HarnessKind kind) {
    switch (kind) {
    case HarnessKind::claudeCode:
        return "claude";
    case HarnessKind::codex:
        return "codex";
    case HarnessKind::muse:
        return "muse";
    }
    return {};
}

std::string_view displayName(HarnessKind kind) {
    switch (kind) {
    case HarnessKind::claudeCode:
        return "Claude Code";
    case HarnessKind::codex:
        return "Codex";
    case HarnessKind::muse:
        return "Muse";
    }
    return {};
}

} // namespace velto
