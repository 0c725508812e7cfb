/*
 * Presents the federation step over SetupModel. The switch states live in agreedScopes_.
 * followHeldScopes recomputes them whenever the model's scopes or organizations change: a scope
 * the user turned keeps its state, and every other one follows what all organizations hold.
 * setAgreement marks a scope as turned and applies ScopeAgreement::setting. choose derives what to
 * grant and what to take back from these sets, then calls the model's hello, agreement and
 * take-back in that order. The other getters turn model data and rows into QVariant maps for the
 * views.
 */
#include "VeltoDesktop/Setup/FederationPresenter.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Setup/FirstEnrollment.hpp"
#include "VeltoDesktop/Setup/HarnessChip.hpp"
#include "VeltoDesktop/Setup/ScopeAgreement.hpp"
#include "VeltoDesktop/Setup/ScopeConsentRow.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/SetupNames.hpp"
#include "VeltoDesktop/Setup/SetupNotice.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"

#include <QPointer>
#include <exception>

namespace velto {

namespace {

// Uses the view's explicit size, so the view need not end in a null character.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

FederationPresenter::FederationPresenter(SetupModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &SetupModel::organizationsChanged, this, &FederationPresenter::enrollmentsChanged);
    connect(&model_, &SetupModel::harnessesChanged, this, &FederationPresenter::harnessesChanged);
    connect(&model_, &SetupModel::scopesChanged, this, &FederationPresenter::followHeldScopes);
    connect(&model_, &SetupModel::organizationsChanged, this, &FederationPresenter::followHeldScopes);
    // Run once so the switches start from what the organizations hold before any signal arrives.
    followHeldScopes();
}

void FederationPresenter::followHeldScopes() {
    heldScopes_ = ScopeAgreement::heldEverywhere(model_.organizationScopes());
    std::set<DeviceScope> agreed;
    for (auto scope : agreedDeviceScopes) {
        // A turned scope keeps its current agreed state; an untouched one is on only if held
        // everywhere. For example, held {a, b} and turned {b} with b off: a is on, b stays off.
        const bool isOn =
            turnedScopes_.count(scope) ? agreedScopes_.count(scope) > 0 : heldScopes_.count(scope) > 0;
        if (isOn)
            agreed.insert(scope);
    }
    // The set is settled by ScopeAgreement::settled before it is compared and stored.
    assignNotifying(*this, agreedScopes_, ScopeAgreement::settled(std::move(agreed)),
                    &FederationPresenter::agreedScopesChanged);
}

void FederationPresenter::setAgreement(DeviceScope scope, bool isOn) {
    // Marked as turned even if the switch ends where it was, so from now on it no longer follows
    // the organizations.
    turnedScopes_.insert(scope);
    // Kept to compare with the settled result; only a scope the setting newly added emits
    // scopeAgreed.
    auto before = agreedScopes_;
    assignNotifying(*this, agreedScopes_, ScopeAgreement::setting(agreedScopes_, scope, isOn),
                    &FederationPresenter::agreedScopesChanged);
    if (auto added = ScopeAgreement::firstAdded(before, agreedScopes_))
        Q_EMIT scopeAgreed(text(rawValue(*added)));
}

void FederationPresenter::setScope(const QString& scope, bool isOn) {
    // A raw value that names no scope is ignored.
    if (auto parsed = deviceScopeFromRawValue(scope.toStdString()))
        setAgreement(*parsed, isOn);
}

boost::asio::awaitable<void> FederationPresenter::choose(bool lends) {
    QPointer<FederationPresenter> self(this);
    auto& model = model_;
    // Cleared before the first suspension, while this is still surely alive.
    setFailure(std::nullopt);
    // Granted everywhere: only what the user turned on here. A switch shown on because the
    // organizations whose scopes are known hold it grants nothing to one whose scopes are not known.
    std::set<DeviceScope> granted;
    // For example, agreed {a, b} with turned {b}: only b is granted, since a is on only because
    // the organizations hold it.
    for (auto scope : agreedScopes_) {
        if (turnedScopes_.count(scope))
            granted.insert(scope);
    }
    // Only what the user turned off of what was on when shown: a scope some organizations hold and
    // others not was shown off, and stays as it is.
    std::set<DeviceScope> takenBack;
    // For example, held {a} and agreed {}: a is taken back; a scope that was never held is never
    // taken back.
    for (auto scope : heldScopes_) {
        if (!agreedScopes_.count(scope))
            takenBack.insert(scope);
    }
    // Stored before any call to the server, so the choice stays even if those calls fail.
    model.setLendsSubscriptions(lends);
    std::exception_ptr failure;
    try {
        // The hello is always announced; agreeing and taking back happen only when lending, in
        // that order, and taking back is skipped when nothing was turned off.
        auto announcing = model.announceHello();
        co_await std::move(announcing);
        if (lends) {
            auto agreeing = model.agreeEverywhere(std::move(granted));
            co_await std::move(agreeing);
            if (!takenBack.empty()) {
                auto takingBack = model.takeBackEverywhere(takenBack);
                co_await std::move(takingBack);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Success returns without touching this.
    if (!failure)
        co_return;
    // A cancellation is rethrown without a notice; any other failure becomes the notice if the
    // presenter still lives.
    if (self && !isCancellation(failure))
        self->setFailure(describe(failure));
    std::rethrow_exception(failure);
}

void FederationPresenter::setFailure(std::optional<std::string> sentence) {
    assignNotifying(*this, failure_, std::move(sentence), &FederationPresenter::noticeChanged);
}

QVariantMap FederationPresenter::notice() const {
    return SetupNotice::map(SetupNotice::failure(failure_));
}

QString FederationPresenter::message() const {
    return UserTexts::federationMessage(SetupNames::organizationsOrYours(model_.enrollments()));
}

QVariantMap FederationPresenter::firstEnrollment() const {
    return FirstEnrollment::of(model_.enrollments());
}

QVariantList FederationPresenter::scopeRows() const {
    return rowsFor(agreedScopes_);
}

QVariantList FederationPresenter::restingScopeRows() const {
    // Built from an empty set, so the result never depends on state, which is why the property can
    // be CONSTANT.
    return rowsFor({});
}

QVariantList FederationPresenter::rowsFor(const std::set<DeviceScope>& agreed) {
    QVariantList rows;
    for (const auto& row : ScopeConsentRow::rows(agreed)) {
        rows.push_back(QVariantMap{{QStringLiteral("scope"), text(rawValue(row.scope))},
                                   {QStringLiteral("title"), row.title},
                                   {QStringLiteral("consent"), row.consent},
                                   {QStringLiteral("isOn"), row.isOn},
                                   {QStringLiteral("isEnabled"), row.isEnabled},
                                   {QStringLiteral("disabledReason"), row.disabledReason}});
    }
    return rows;
}

QVariantList FederationPresenter::harnessChips() const {
    QVariantList chips;
    // Chips are rebuilt from the model's harnesses on every read.
    for (const auto& chip : HarnessChip::chips(model_.harnesses())) {
        chips.push_back(QVariantMap{{QStringLiteral("kind"), text(rawValue(chip.kind))},
                                    {QStringLiteral("name"), chip.name},
                                    {QStringLiteral("isSignedIn"), chip.isSignedIn}});
    }
    return chips;
}

} // namespace velto
