#pragma once

#include "VeltoDevice/Agents/AgentIntegrationOutcome.hpp"
#include "VeltoDevice/Enrollment/HarnessKind.hpp"
#include "VeltoDevice/Harness/HarnessStatus.hpp"

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velto {

/// One harness kind on the monitoring step: its caption, whether its switch can be used (and why
/// not), its switch, and why the last add-on pass failed for it.
struct AgentIntegrationRow {
    HarnessKind kind = HarnessKind::claudeCode;
    QString name;
    QString caption;
    bool isInstalled = false;
    bool isOn = false;
    /// Why the switch cannot be used; empty while it can.
    QString disabledReason;
    /// The failure of the last add-on pass for an installed harness, as the menu words it; else empty.
    QString failure;

    /// One row per kind in display order, each with the first detected status of its kind.
    static std::vector<AgentIntegrationRow>
    rows(const std::vector<HarnessStatus>& harnesses, const std::set<HarnessKind>& monitored,
         const std::map<HarnessKind, AgentIntegrationOutcome>& outcomes = {});

    friend bool operator==(const AgentIntegrationRow&, const AgentIntegrationRow&) = default;
};

} // namespace velto
