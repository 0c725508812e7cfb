/*
 * Wraps a QSystemTrayIcon as a status item host: trigger, context and double-click all emit
 * activated, and show updates the icon and tooltip, showing it the first time.
 */
#include "VeltoDesktop/Desktop/TrayStatusItemHost.hpp"

namespace velto {

TrayStatusItemHost::TrayStatusItemHost(QObject* parent)
    : StatusItemHost(parent), icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
            reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT activated();
    });
}

void TrayStatusItemHost::show(const QIcon& icon, const QString& label) {
    icon_->setIcon(icon);
    icon_->setToolTip(label);
    if (!icon_->isVisible())
        icon_->show();
}

std::optional<QRect> TrayStatusItemHost::geometry() const {
    const auto rect = icon_->geometry();
    // An invalid or empty rectangle from the platform becomes nothing.
    if (!rect.isValid() || rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace velto
