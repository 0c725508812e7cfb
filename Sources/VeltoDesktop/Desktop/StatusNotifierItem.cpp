/*
 * Keeps what the item shows and the activation tokens that peers hand over the bus. show stores
 * the icon and its pictures and emits the interface's signals for what changed. Each click slot
 * takes the calling peer's waiting token, offers it to WindowActivation and then emits activated;
 * Scroll only throws the token away.
 */
#include "VeltoDesktop/Desktop/StatusNotifierItem.hpp"

#include "VeltoDesktop/Desktop/WindowActivation.hpp"

#include <QDBusMessage>
#include <algorithm>

namespace velto {

StatusNotifierItem::StatusNotifierItem(QString id, QString iconThemePath, QObject* parent)
    : QObject(parent), id_(std::move(id)), iconThemePath_(std::move(iconThemePath)) {
    // The pixmap and tooltip types must be known to D-Bus before their properties are read; later
    // calls do nothing.
    registerStatusNotifierTypes();
}

QString StatusNotifierItem::status() const {
    return needsAttention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void StatusNotifierItem::show(const QIcon& icon, const QString& label, bool needsAttention) {
    icon_ = icon;
    pixmaps_ = statusNotifierPixmaps(icon);
    // The icon is not compared with the last one, so NewIcon goes out on every show.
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

QString StatusNotifierItem::caller() const {
    return calledFromDBus() ? message().service() : QString();
}

std::optional<QString> StatusNotifierItem::takeToken() {
    const auto peer = caller();
    // There is at most one entry per peer, since ProvideXdgActivationToken takes the older token
    // before it adds a new one.
    const auto found = std::find_if(tokens_.begin(), tokens_.end(),
                                    [&peer](const auto& waiting) { return waiting.first == peer; });
    if (found == tokens_.end())
        return std::nullopt;
    auto token = std::move(found->second);
    tokens_.erase(found);
    return token;
}

void StatusNotifierItem::clicked() {
    if (auto token = takeToken())
        WindowActivation::offer({token->toStdString(), ""}, WindowActivation::Source::click);
    Q_EMIT activated();
}

void StatusNotifierItem::Activate(int, int) {
    clicked();
}

void StatusNotifierItem::SecondaryActivate(int, int) {
    clicked();
}

void StatusNotifierItem::ContextMenu(int, int) {
    clicked();
}

// A scroll is no click: the peer's token is dropped so that it cannot count for a later click.
void StatusNotifierItem::Scroll(int, const QString&) {
    takeToken();
}

void StatusNotifierItem::ProvideXdgActivationToken(const QString& token) {
    // A newer token of the peer's replaces its older one.
    takeToken();
    // A token that is too long or not of a token's form is dropped, and the older one stays taken.
    if (token.size() > static_cast<qsizetype>(ActivationToken::maximumLength) ||
        !ActivationToken::isToken(token.toStdString()))
        return;
    tokens_.emplace_back(caller(), token);
    // A 17th peer's token pushes out the oldest waiting one.
    if (tokens_.size() > maximumWaitingTokens)
        tokens_.pop_front();
}

} // namespace velto
