#pragma once

#include "VeltoDevice/Connection/ConnectionState.hpp"

#include <QIdentityProxyModel>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace velto {

class AppModel;

/// The model's organizations as the menu's rows: the same rows, keyed by device id with the same
/// per-row changes (so hover and open menus stay with their row), each carrying its presentation.
/// A change of the pause, the scopes, the refusals or the photos updates every row in place. A retrying
/// connection counts down to its next attempt, from when its state came, each second while shown.
class OrganizationRows final : public QIdentityProxyModel {
    Q_OBJECT

public:
    enum Role {
        DeviceIdRole = Qt::UserRole + 100,
        NameRole,
        TooltipRole,
        ActionsLabelRole,
        ConnectionTitleRole,
        ConnectionTintRole,
        DetailRole,
        ProblemRole,
        MonogramRole,
        PictureAddressRole,
        ScopeItemsRole,
        ActionsDescriptionRole,
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit OrganizationRows(AppModel& model, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The time the countdowns read (the steady clock by default).
    void setClock(Clock now);
    /// The retrying rows anew, at the clock's time: what the second's tick does.
    void tick();
    /// Whether the rows are on screen: only then does the second's tick run (an agent in the tray
    /// wakes for nothing of theirs).
    void setShown(bool shown);

private:
    struct Retry {
        ConnectionState state;
        std::chrono::steady_clock::time_point since;
    };
    void refreshAll();
    /// Notes when each retrying state came; the tick runs while any row retries.
    void followRetries();
    /// The state shown: a retrying one with what is left of its delay.
    ConnectionState shownState(const std::string& deviceId, const ConnectionState& state) const;

    QPointer<AppModel> model_;
    Clock now_ = [] { return std::chrono::steady_clock::now(); };
    std::map<std::string, Retry> retries_;
    QTimer ticker_;
    bool isShown_ = false;
};

} // namespace velto
