/*
 * Turns the menu's row actions into model calls and holds at most one pending question of each
 * kind: a removal keyed by device id, or a scope consent keyed by device id and scope. Each ask
 * first checks that the organization is still listed. When the organizations' rows change, the
 * count is re-announced and any question whose organization has left is dropped. Confirmed answers
 * and removals go to the model as spawned tasks.
 */
#include "VeltoDesktop/Views/OrganizationListPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/ConfirmationTexts.hpp"

namespace velto {

namespace {

// Only values matching one of agreedDeviceScopes pass; any other integer gives nothing, so
// askToAgree and takeBack ignore it.
std::optional<DeviceScope> agreedScope(int value) {
    for (auto scope : agreedDeviceScopes) {
        if (static_cast<int>(scope) == value)
            return scope;
    }
    return std::nullopt;
}

} // namespace

OrganizationListPresenter::OrganizationListPresenter(AppModel& model, std::shared_ptr<UrlOpening> urls,
                                                     QObject* parent)
    : QObject(parent), model_(&model), urls_(std::move(urls)), rows_(model) {
    connect(&model.organizations(), &OrganizationsModel::rowsChanged, this, [this] {
        Q_EMIT rowCountChanged();
        // Runs after the count signal, so a dropped question is announced after the new count.
        dropVanished();
    });
    connect(&model.organizations(), &OrganizationsModel::problemChanged, this,
            &OrganizationListPresenter::problemChanged);
}

QString OrganizationListPresenter::problem() const {
    if (!model_ || !model_->organizations().problem())
        return {};
    return DisplayText::sentence(*model_->organizations().problem());
}

// Null when the model is gone (model_ is a QPointer) or when no current row has that id.
const EnrolledOrganization* OrganizationListPresenter::find(const std::string& deviceId) const {
    if (!model_)
        return nullptr;
    for (const auto& row : model_->organizations().rows()) {
        if (row.id() == deviceId)
            return &row;
    }
    return nullptr;
}

// A question survives only while its organization is listed; confirmationChanged fires once even
// if both questions are dropped.
void OrganizationListPresenter::dropVanished() {
    bool changed = false;
    if (pendingRemoval_ && !find(*pendingRemoval_)) {
        pendingRemoval_.reset();
        changed = true;
    }
    if (pendingConsent_ && !find(pendingConsent_->deviceId)) {
        pendingConsent_.reset();
        changed = true;
    }
    if (changed)
        Q_EMIT confirmationChanged();
}

// A pending removal hides a pending consent. The texts are rebuilt from the live row on each read,
// and an organization no longer found gives an empty map, as with no question.
QVariantMap OrganizationListPresenter::confirmation() const {
    std::optional<ConfirmationTexts> texts;
    QString kind;
    if (pendingRemoval_) {
        if (const auto* organization = find(*pendingRemoval_)) {
            texts = ConfirmationTexts::removal(organization->enrollment.organization.name);
            kind = QStringLiteral("removal");
        }
    } else if (pendingConsent_) {
        if (const auto* organization = find(pendingConsent_->deviceId)) {
            texts = ConfirmationTexts::consent(pendingConsent_->scope,
                                               organization->enrollment.organization.name);
            kind = QStringLiteral("consent");
        }
    }
    if (!texts)
        return {};
    return {{"kind", kind},
            {"headline", texts->headline},
            {"caption", texts->caption},
            {"note", texts->note},
            {"confirmTitle", texts->confirmTitle},
            {"isDestructive", texts->isDestructive},
            // Said with the button that takes the focus when the question comes.
            {"announcement", UserTexts::spoken({texts->headline, texts->caption, texts->note})}};
}

void OrganizationListPresenter::openInVelto(const QString& deviceId) {
    const auto* organization = find(deviceId.toStdString());
    if (!organization)
        return;
    const auto url = organization->enrollment.server.baseURL();
    model_->closeMenu();
    urls_->open(url);
}

// Replaces any earlier removal; a pending consent is kept but stays hidden until the removal is
// answered.
void OrganizationListPresenter::askToRemove(const QString& deviceId) {
    if (!find(deviceId.toStdString()))
        return;
    pendingRemoval_ = deviceId.toStdString();
    Q_EMIT confirmationChanged();
}

void OrganizationListPresenter::askToAgree(const QString& deviceId, int scope) {
    auto asked = agreedScope(scope);
    if (!asked || !find(deviceId.toStdString()))
        return;
    pendingConsent_ = PendingConsent{deviceId.toStdString(), *asked};
    Q_EMIT confirmationChanged();
}

// No question and no change to the pending state: the refusal goes straight to the model.
void OrganizationListPresenter::takeBack(const QString& deviceId, int scope) {
    auto taken = agreedScope(scope);
    if (!taken || !find(deviceId.toStdString()))
        return;
    answer(deviceId.toStdString(), *taken, false);
}

void OrganizationListPresenter::answer(const std::string& deviceId, DeviceScope scope, bool isGranted) {
    model_->spawn("answer a scope", model_->scopes().setScopeGranted(scope, isGranted, deviceId));
}

// Each question is cleared and announced before acting, so the view closes it even when the
// organization has gone meanwhile. A removal returns at once, leaving any consent pending.
// Example: ask consent for A, then removal for B; confirm removes B, and the consent for A then
// shows.
void OrganizationListPresenter::confirm() {
    if (pendingRemoval_) {
        const auto* organization = find(*pendingRemoval_);
        pendingRemoval_.reset();
        Q_EMIT confirmationChanged();
        if (!organization)
            return;
        Q_EMIT removing();
        model_->spawn("remove an organization", model_->organizations().remove(*organization));
        return;
    }
    if (pendingConsent_) {
        auto pending = *pendingConsent_;
        pendingConsent_.reset();
        Q_EMIT confirmationChanged();
        if (find(pending.deviceId))
            answer(pending.deviceId, pending.scope, true);
    }
}

// Cancels only the question shown: the removal if any, else the consent; with neither, nothing is
// signalled.
void OrganizationListPresenter::cancel() {
    if (pendingRemoval_)
        pendingRemoval_.reset();
    else if (pendingConsent_)
        pendingConsent_.reset();
    else
        return;
    Q_EMIT confirmationChanged();
}

// Unlike cancel, drops both questions at once.
void OrganizationListPresenter::clearConfirmations() {
    if (!pendingRemoval_ && !pendingConsent_)
        return;
    pendingRemoval_.reset();
    pendingConsent_.reset();
    Q_EMIT confirmationChanged();
}

} // namespace velto
