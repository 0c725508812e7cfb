/*
 * Shows the organizations' list model unchanged through an identity proxy and answers the custom
 * roles by building a whole OrganizationRowPresentation for the row on each data() call. Pause,
 * scope, refusal and photo changes emit dataChanged for every row. For retrying rows it records
 * when each state was first seen; a one-second timer, running only while shown and while any row
 * retries, re-signals the detail and description roles so the remaining wait counts down.
 */
#include "VeltoDesktop/Views/OrganizationRows.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Views/OrganizationRowPresentation.hpp"

#include <QVariantList>
#include <QVariantMap>

namespace velto {

// data() reads rows() at the proxy's row number, relying on the list and rows() keeping the same
// order.
OrganizationRows::OrganizationRows(AppModel& model, QObject* parent)
    : QIdentityProxyModel(parent), model_(&model) {
    setSourceModel(model.organizations().list());
    connect(&model, &AppModel::isPausedChanged, this, &OrganizationRows::refreshAll);
    for (auto changed : {&ScopesModel::deviceScopesChanged, &ScopesModel::scopeRefusalsChanged})
        connect(&model.scopes(), changed, this, &OrganizationRows::refreshAll);
    connect(&model.photos(), &PhotosModel::organizationPhotosChanged, this, &OrganizationRows::refreshAll);
    ticker_.setInterval(std::chrono::seconds(1));
    connect(&ticker_, &QTimer::timeout, this, &OrganizationRows::tick);
    connect(&model.organizations(), &OrganizationsModel::rowsChanged, this, &OrganizationRows::followRetries);
    // Rows already retrying get their start time now; the timer stays off because isShown_ starts
    // false.
    followRetries();
}

// Old time points belong to the old clock, so every retrying row restarts its wait at the new
// clock's time.
void OrganizationRows::setClock(Clock now) {
    now_ = std::move(now);
    retries_.clear();
    followRetries();
}

// The map is rebuilt, so rows that left or stopped retrying drop out. A row retrying with an equal
// state keeps its start; a changed state (other delay or reason) starts at now.
void OrganizationRows::followRetries() {
    if (!model_)
        return;
    std::map<std::string, Retry> retries;
    for (const auto& organization : model_->organizations().rows()) {
        if (organization.state.kind() != ConnectionState::Case::retrying)
            continue;
        auto known = retries_.find(organization.id());
        // The same state again is the same wait; a new one starts its own.
        if (known != retries_.end() && known->second.state == organization.state)
            retries.emplace(organization.id(), known->second);
        else
            retries.emplace(organization.id(), Retry{organization.state, now_()});
    }
    retries_ = std::move(retries);
    // A running timer is not restarted, so its one-second phase is kept.
    if (retries_.empty() || !isShown_)
        ticker_.stop();
    else if (!ticker_.isActive())
        ticker_.start();
}

void OrganizationRows::setShown(bool shown) {
    isShown_ = shown;
    followRetries();
    // What a closed panel's rows last said is a while old.
    if (shown)
        tick();
}

// Only the detail and description depend on the countdown, so only those roles are signalled, for
// rows in retries_.
void OrganizationRows::tick() {
    if (!model_)
        return;
    const auto& rows = model_->organizations().rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (retries_.count(rows[row].id())) {
            const auto at = index(static_cast<int>(row), 0);
            Q_EMIT dataChanged(at, at, {DetailRole, ActionsDescriptionRole});
        }
    }
}

// Only a retrying state equal to the recorded one is adjusted. Example: a 30000 ms delay recorded
// 12.4 s ago shows 17600 ms; after 31 s it shows 0, never negative. A clock reading before the
// start counts as no wait.
ConnectionState OrganizationRows::shownState(const std::string& deviceId,
                                             const ConnectionState& state) const {
    auto retry = retries_.find(deviceId);
    if (state.kind() != ConnectionState::Case::retrying || retry == retries_.end() ||
        retry->second.state != state)
        return state;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now_() - retry->second.since).count();
    const auto left =
        std::max<std::int64_t>(0, state.afterMilliseconds() - std::max<std::int64_t>(0, waited));
    return ConnectionState::retrying(left, state.reason());
}

// Skipped for an empty list, where index(-1, 0) would be invalid.
void OrganizationRows::refreshAll() {
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

QVariant OrganizationRows::data(const QModelIndex& index, int role) const {
    // Roles below DeviceIdRole, and every role once the model is gone, go to the source model.
    if (role < DeviceIdRole || !model_ || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const auto& rows = model_->organizations().rows();
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= rows.size())
        return {};
    const auto& organization = rows[row];
    const auto& deviceId = organization.id();
    const auto& scopes = model_->scopes();
    ScopeChoices choices{scopes.scopes(organization), std::nullopt};
    auto refusal = scopes.scopeRefusals().find(deviceId);
    if (refusal != scopes.scopeRefusals().end())
        choices.refusal = refusal->second;
    // A copy carries the counted-down state; the model's row is left untouched.
    auto shown = organization;
    shown.state = shownState(deviceId, organization.state);
    OrganizationRowPresentation presentation(shown, model_->isPaused(), choices);
    switch (role) {
    case DeviceIdRole:
        return QString::fromStdString(deviceId);
    case NameRole:
        return presentation.name;
    case TooltipRole:
        return presentation.tooltip;
    case ActionsLabelRole:
        return presentation.actionsLabel;
    case ActionsDescriptionRole:
        return presentation.actionsDescription;
    case ConnectionTitleRole:
        return QString::fromStdString(presentation.connection.title);
    case ConnectionTintRole:
        return static_cast<int>(presentation.connection.tint);
    case DetailRole:
        return presentation.detail.value_or(QString());
    case ProblemRole:
        return presentation.problem.value_or(QString());
    case MonogramRole:
        return presentation.monogram;
    case PictureAddressRole:
        return QString::fromStdString(presentation.pictureAddress);
    // Each item becomes a map with scope as an int, title, isHeld and isEnabled.
    case ScopeItemsRole: {
        QVariantList items;
        for (const auto& item : presentation.scopeItems)
            items.push_back(QVariantMap{{"scope", static_cast<int>(item.scope)},
                                        {"title", QString::fromStdString(item.title)},
                                        {"isHeld", item.isHeld},
                                        {"isEnabled", item.isEnabled}});
        return items;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> OrganizationRows::roleNames() const {
    return {{DeviceIdRole, "deviceId"},
            {NameRole, "name"},
            {TooltipRole, "tooltip"},
            {ActionsLabelRole, "actionsLabel"},
            {ConnectionTitleRole, "connectionTitle"},
            {ConnectionTintRole, "connectionTint"},
            {DetailRole, "detail"},
            {ProblemRole, "problem"},
            {MonogramRole, "monogram"},
            {PictureAddressRole, "pictureAddress"},
            {ScopeItemsRole, "scopeItems"},
            {ActionsDescriptionRole, "actionsDescription"}};
}

} // namespace velto
