/*
 * Builds the monitoring step's rows by walking every kind in allHarnessKinds. Each kind is matched
 * to the first detected status of that kind, and its caption, switch, disabled reason and add-on
 * failure come from that status, the monitored set and the last pass's outcomes.
 */
#include "VeltoDesktop/Setup/AgentIntegrationRow.hpp"

#include "VeltoDesktop/Presentation/HarnessPresentation.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

std::vector<AgentIntegrationRow>
AgentIntegrationRow::rows(const std::vector<HarnessStatus>& harnesses, const std::set<HarnessKind>& monitored,
                          const std::map<HarnessKind, AgentIntegrationOutcome>& outcomes) {
    std::vector<AgentIntegrationRow> rows;
    for (auto kind : allHarnessKinds) {
        // Stays null when no status of this kind was detected; the kind still gets a row, shown as
        // not installed.
        const HarnessStatus* status = nullptr;
        for (const auto& harness : harnesses) {
            if (harness.kind == kind) {
                status = &harness;
                break;
            }
        }
        AgentIntegrationRow row;
        row.kind = kind;
        row.name =
            QString::fromUtf8(displayName(kind).data(), static_cast<qsizetype>(displayName(kind).size()));
        row.isInstalled = status && status->installedTool();
        row.caption = UserTexts::agentCaption(row.isInstalled, kind == HarnessKind::claudeCode);
        // The switch follows the monitored set even for a harness that is not installed.
        row.isOn = monitored.count(kind) > 0;
        if (!row.isInstalled)
            row.disabledReason = UserTexts::agentNotInstalledReason(row.name);
        const auto outcome = outcomes.find(kind);
        // A failed outcome shows only for an installed harness; an uninstalled one shows its
        // disabled reason instead.
        if (row.isInstalled && outcome != outcomes.end() &&
            outcome->second.kind == AgentIntegrationOutcome::Case::failed)
            row.failure = HarnessPresentation::addFailure(row.name, outcome->second.reason);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velto
