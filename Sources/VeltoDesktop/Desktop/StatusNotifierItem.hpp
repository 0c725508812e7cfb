#pragma once

#include "VeltoDesktop/Desktop/StatusNotifierTypes.hpp"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QString>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace velto {

/// The object a StatusNotifier host reads ("org.kde.StatusNotifierItem" at "/StatusNotifierItem"): the
/// icon by its themed name with its pictures, the title and the tooltip (the item's label: its state in
/// the panel's words), and the status ("NeedsAttention" while the item asks for attention, else
/// "Active"). The host's clicks come out as `activated`. The host hands the activation token of a click
/// just before it, on its own connection: every program of the user's can call the item, so a token
/// counts only for the next call of the peer that gave it, when that is a click, and is then offered to
/// the window the click opens (WindowActivation) as a click's, which never takes the place of a start's
/// token; a value that is no token is dropped. Main thread.
class StatusNotifierItem final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(velto::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ overlayIconName)
    Q_PROPERTY(velto::StatusNotifierPixmaps OverlayIconPixmap READ overlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(velto::StatusNotifierPixmaps AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ attentionMovieName)
    Q_PROPERTY(velto::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    static constexpr const char* path = "/StatusNotifierItem";
    /// The most peers whose tokens wait for their clicks; a new one beyond lets the oldest go.
    static constexpr std::size_t maximumWaitingTokens = 16;

    /// `id` names the application to the host; `iconThemePath` is where the themed icons are installed
    /// (a folder of icon themes), or empty.
    StatusNotifierItem(QString id, QString iconThemePath, QObject* parent = nullptr);

    /// Sets what the item shows, telling the host of each part that changed.
    void show(const QIcon& icon, const QString& label, bool needsAttention);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return id_; }
    QString title() const { return label_; }
    QString status() const;
    int windowId() const { return 0; }
    QString iconThemePath() const { return iconThemePath_; }
    QString iconName() const { return icon_.name(); }
    StatusNotifierPixmaps iconPixmap() const { return pixmaps_; }
    QString overlayIconName() const { return {}; }
    StatusNotifierPixmaps overlayIconPixmap() const { return {}; }
    QString attentionIconName() const { return needsAttention_ ? iconName() : QString(); }
    StatusNotifierPixmaps attentionIconPixmap() const {
        return needsAttention_ ? pixmaps_ : StatusNotifierPixmaps();
    }
    QString attentionMovieName() const { return {}; }
    StatusNotifierToolTip toolTip() const { return {iconName(), {}, label_, {}}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

Q_SIGNALS:
    // The interface's own signals, the only ones on the bus.
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    /// A click of the host's, on either button.
    void activated();

private:
    /// The peer that calls (empty when not called over the bus).
    QString caller() const;
    /// The token that the calling peer handed for this call, taken.
    std::optional<QString> takeToken();
    /// A click of the calling peer's.
    void clicked();

    QString id_;
    QString iconThemePath_;
    QIcon icon_;
    StatusNotifierPixmaps pixmaps_;
    QString label_;
    bool needsAttention_ = false;
    /// The tokens handed, each with its peer, oldest first.
    std::deque<std::pair<QString, QString>> tokens_;
};

} // namespace velto
