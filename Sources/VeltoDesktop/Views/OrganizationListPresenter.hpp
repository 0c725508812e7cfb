#pragma once

#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Model/EnrolledOrganization.hpp"
#include "VeltoDesktop/Views/OrganizationRows.hpp"
#include "VeltoDevice/Scopes/DeviceScope.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

namespace velto {

class AppModel;

/// The organization card's rows and its two confirmations. A confirmation names its organization by
/// device id: it vanishes when that organization leaves the list, and both clear when the panel
/// closes. A removal wins over a consent. Main thread.
class OrganizationListPresenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    /// Empty without a confirmation; else kind ("removal" or "consent"), headline, caption, note,
    /// confirmTitle and isDestructive.
    Q_PROPERTY(QVariantMap confirmation READ confirmation NOTIFY confirmationChanged)

public:
    /// The most the rows take before they scroll, at the views' own text size.
    static constexpr double maximumRowsHeight = 154;

    OrganizationListPresenter(AppModel& model, std::shared_ptr<UrlOpening> urls, QObject* parent = nullptr);

    QObject* rows() { return &rows_; }
    int rowCount() const { return rows_.rowCount(); }
    QString problem() const;
    QVariantMap confirmation() const;

    /// The scroll view's height for the rows' measured height; `room` is how much larger the texts are
    /// drawn (TextSizes), so that as many rows show before they scroll.
    Q_INVOKABLE double scrollHeight(double rowsHeight, double room = 1) const {
        const double most = maximumRowsHeight * (room > 1 ? room : 1);
        return rowsHeight > most ? most : rowsHeight;
    }

    /// "Open in Velto": closes the menu, then opens the organization's server.
    Q_INVOKABLE void openInVelto(const QString& deviceId);
    Q_INVOKABLE void askToRemove(const QString& deviceId);
    /// A scope switch turned on: asks first.
    Q_INVOKABLE void askToAgree(const QString& deviceId, int scope);
    /// A scope switch turned off: the answer goes at once.
    Q_INVOKABLE void takeBack(const QString& deviceId, int scope);
    /// "Allow" or "Remove <name>".
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    /// The panel closed: no confirmation outlives it.
    void clearConfirmations();
    /// The panel opened or closed: its rows' countdowns run only while it is open.
    void setShown(bool shown) { rows_.setShown(shown); }

Q_SIGNALS:
    void rowCountChanged();
    void problemChanged();
    void confirmationChanged();
    /// A removal was confirmed: its organization is about to go.
    void removing();

private:
    struct PendingConsent {
        std::string deviceId;
        DeviceScope scope;
    };
    const EnrolledOrganization* find(const std::string& deviceId) const;
    void dropVanished();
    void answer(const std::string& deviceId, DeviceScope scope, bool isGranted);

    QPointer<AppModel> model_;
    std::shared_ptr<UrlOpening> urls_;
    OrganizationRows rows_;
    std::optional<std::string> pendingRemoval_;
    std::optional<PendingConsent> pendingConsent_;
};

} // namespace velto
