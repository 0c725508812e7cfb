#pragma once

#include "VeltoDesktop/Setup/SetupTaskStart.hpp"
#include "VeltoDevice/Enrollment/HarnessKind.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <set>

namespace velto {

class SetupModel;

/// The monitoring step: which agents Velto works with, offered once as the installed ones and then as
/// the user switches them; the add-ons of the chosen ones are added while the step waits, and a
/// harness whose add-on failed shows why under its row. Main thread only.
class MonitoringPresenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList agentRows READ agentRows NOTIFY agentRowsChanged)
    /// While the chosen agents get their add-ons: {text, tint}; else empty.
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY isAddingChanged)

public:
    /// `start` runs the agent pass that a choice starts.
    MonitoringPresenter(SetupModel& model, SetupTaskStart start, QObject* parent = nullptr);

    const std::set<HarnessKind>& monitoredAgents() const { return monitoredAgents_; }
    /// The user's switch of one agent.
    void setMonitors(HarnessKind kind, bool isOn);
    Q_INVOKABLE void setAgent(const QString& kind, bool isOn);

    /// Once per presenter: the installed agents become the chosen ones. Offered before any harness is
    /// known, the detection's result fills the set later, unless the user switched an agent first.
    void offerInstalledAgents();
    /// Stores the chosen agents (none when `on` is false) and starts one agent pass, not awaited.
    void choose(bool on);
    /// Stores the chosen agents and runs the agent pass; once every pass asked for meanwhile has ended
    /// too, `done` learns whether a chosen agent's add-on failed. Nothing while one runs.
    void add(std::function<void(bool failed)> done);
    bool isAdding() const { return static_cast<bool>(done_); }

    QVariantList agentRows() const;
    QVariantMap notice() const;

Q_SIGNALS:
    void agentRowsChanged();
    void isAddingChanged();

private:
    void setMonitoredAgents(std::set<HarnessKind> agents);
    void harnessesDetected();
    /// The pass returned: the step waits for the model's passes to end, then tells `done_`.
    void passReturned();
    void concludeAdding();

    SetupModel& model_;
    SetupTaskStart start_;
    std::set<HarnessKind> monitoredAgents_;
    bool hasOfferedAgents_ = false;
    bool awaitsDetectedAgents_ = false;
    bool hasTouchedAgents_ = false;
    std::function<void(bool failed)> done_;
    bool hasPassReturned_ = false;
};

} // namespace velto
