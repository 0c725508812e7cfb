/*
 * Tray item state for a StatusNotifier host: `show` stores the icon, its pixmaps, the label and
 * the attention flag, and raises the change signals a host listens for. Each click method
 * (primary, secondary, context menu) emits `activated`, and scrolling does nothing. A token the
 * host sends ahead of a click goes to WindowActivation, where the window that click brings up
 * takes it.
 */
#include "VeltoDesktop/Views/StatusNotifierItem.hpp"

#include "VeltoDesktop/Views/WindowActivation.hpp"

namespace velto {

StatusNotifierItem::StatusNotifierItem(QString id, QString iconThemePath, QObject* parent)
    : QObject(parent), id_(std::move(id)), iconThemePath_(std::move(iconThemePath)) {
    registerStatusNotifierTypes();
}

QString StatusNotifierItem::status() const {
    return needsAttention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

// The icon is not compared with the one it replaces, so NewIcon fires on every call and the
// pixmaps are rebuilt each time. Title and tooltip follow the label, and attention changes the
// status, only when those differ from what was stored.
void StatusNotifierItem::show(const QIcon& icon, const QString& label, bool needsAttention) {
    icon_ = icon;
    pixmaps_ = statusNotifierPixmaps(icon);
    Q_EMIT NewIcon();
    if (label != label_) {
        label_ = label;
        Q_EMIT NewTitle();
        Q_EMIT NewToolTip();
    }
    if (needsAttention != needsAttention_) {
        needsAttention_ = needsAttention;
        Q_EMIT NewAttentionIcon();
        Q_EMIT NewStatus(status());
    }
}

void StatusNotifierItem::Activate(int, int) {
    Q_EMIT activated();
}

void StatusNotifierItem::SecondaryActivate(int, int) {
    Q_EMIT activated();
}

void StatusNotifierItem::ContextMenu(int, int) {
    Q_EMIT activated();
}

void StatusNotifierItem::Scroll(int, const QString&) {}

// The length is checked first, so an oversized string is never converted or parsed. A token that
// fails either check is dropped, and any token already waiting stays.
void StatusNotifierItem::ProvideXdgActivationToken(const QString& token) {
    if (token.size() > static_cast<qsizetype>(ActivationToken::maximumLength) ||
        !ActivationToken::isToken(token.toStdString()))
        return;
    // Comes just before the click it is for: the panel that click opens takes the focus with it.
    WindowActivation::offer({token.toStdString(), ""});
}

} // namespace velto
