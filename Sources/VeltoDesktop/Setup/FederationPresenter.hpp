#pragma once

#include "VeltoDevice/Scopes/DeviceScope.hpp"

#include <boost/asio/awaitable.hpp>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <set>
#include <string>

namespace velto {

class SetupModel;

/// The federation step: the kinds of work agreed to with the widening rule, the signed-in harnesses,
/// and lending the user's subscriptions. A switch shows its scope as the organizations hold it (on
/// when every organization whose scopes are known holds it) until the user turns it; lending grants
/// what is on and takes back what the user turned off of what was held. Each property notifies only
/// when its value changed. Main thread only.
class FederationPresenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY enrollmentsChanged)
    Q_PROPERTY(QVariantMap firstEnrollment READ firstEnrollment NOTIFY enrollmentsChanged)
    Q_PROPERTY(QVariantList scopeRows READ scopeRows NOTIFY agreedScopesChanged)
    /// The rows as the step shows them with nothing switched on: what the window is measured with.
    Q_PROPERTY(QVariantList restingScopeRows READ restingScopeRows CONSTANT)
    Q_PROPERTY(QVariantList harnessChips READ harnessChips NOTIFY harnessesChanged)
    /// Why the last choice did not go through; empty while it did or none was made.
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY noticeChanged)

public:
    explicit FederationPresenter(SetupModel& model, QObject* parent = nullptr);

    const std::set<DeviceScope>& agreedScopes() const { return agreedScopes_; }
    /// The user's switch of one kind of work, with the widening rule.
    void setAgreement(DeviceScope scope, bool isOn);
    Q_INVOKABLE void setScope(const QString& scope, bool isOn);

    /// Stores the choice, announces the hello and, when lending, agrees to the agreed scopes in every
    /// organization (whose refusals the model keeps) and takes back the held ones the user turned off.
    /// A failure that ends it is the step's notice (while the presenter lives) and is thrown on, for
    /// the task's log line; a cancellation is only thrown on.
    boost::asio::awaitable<void> choose(bool lends);

    // What the views show.
    QString message() const;
    QVariantMap firstEnrollment() const;
    QVariantList scopeRows() const;
    QVariantList restingScopeRows() const;
    QVariantList harnessChips() const;
    QVariantMap notice() const;

Q_SIGNALS:
    void enrollmentsChanged();
    void agreedScopesChanged();
    void harnessesChanged();
    void noticeChanged();
    /// A scope just turned on, first in agreed order: its consent should come into view.
    void scopeAgreed(const QString& scope);

private:
    static QVariantList rowsFor(const std::set<DeviceScope>& agreed);
    void setFailure(std::optional<std::string> sentence);
    /// The switches the user has not turned follow what the organizations hold.
    void followHeldScopes();

    SetupModel& model_;
    std::set<DeviceScope> agreedScopes_;
    /// What every organization held when last read.
    std::set<DeviceScope> heldScopes_;
    /// The scopes whose switch the user turned.
    std::set<DeviceScope> turnedScopes_;
    std::optional<std::string> failure_;
};

} // namespace velto
