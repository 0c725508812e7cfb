/*
 * Builds the federation step's rows, one per scope in `agreedDeviceScopes` order, from the agreed
 * set. Each row records whether its scope is on, whether `ScopeAgreement` allows its switch, and,
 * when it does not, a reason naming the scopes it widens.
 */
#include "VeltoDesktop/Setup/ScopeConsentRow.hpp"

#include "VeltoDesktop/Setup/ScopeAgreement.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <QStringList>

namespace velto {

namespace {

QString text(std::string_view view) {
    // The explicit size means the view need not be null-terminated.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

std::vector<ScopeConsentRow> ScopeConsentRow::rows(const std::set<DeviceScope>& agreed) {
    std::vector<ScopeConsentRow> rows;
    for (auto scope : agreedDeviceScopes) {
        const bool isEnabled = ScopeAgreement::isEnabled(agreed, scope);
        QString reason;
        if (!isEnabled) {
            QStringList widened;
            for (auto other : widens(scope))
                widened.push_back(text(velto::title(other)));
            // The widened titles are joined as alternatives, so scopes titled A and B give "A or
            // B". Enabled rows keep an empty reason.
            reason = UserTexts::scopeNeedsWidened(widened.join(QStringLiteral(" or ")));
        }
        rows.push_back({scope, text(velto::title(scope)), text(velto::consent(scope)),
                        agreed.count(scope) > 0, isEnabled, reason});
    }
    return rows;
}

} // namespace velto
