#pragma once

#include "VeltoDesktop/Desktop/StatusItemHost.hpp"

#include <QDBusConnection>
#include <QString>
#include <memory>

class QDBusServiceWatcher;

namespace velto {

class StatusNotifierItem;

/// The status item as a StatusNotifier item of our own on the session bus, in place of Qt's (whose title
/// is the application's name and whose status is always "Active"): served under a name of its own and
/// registered with the desktop's StatusNotifierWatcher, again each time a watcher (re)appears. The label
/// is the item's title and tooltip; the item needs attention while `setNeedsAttention` says so.
class StatusNotifierItemHost final : public StatusItemHost {
    Q_OBJECT

public:
    /// `iconThemePath` is where the themed icons are installed (a folder of icon themes), or empty.
    explicit StatusNotifierItemHost(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QString iconThemePath = {}, QObject* parent = nullptr);
    ~StatusNotifierItemHost() override;

    void show(const QIcon& icon, const QString& label) override;
    void setNeedsAttention(bool needsAttention) override { needsAttention_ = needsAttention; }
    /// A StatusNotifier host gives no place.
    std::optional<QRect> geometry() const override { return std::nullopt; }

    /// The name the item is served under.
    const QString& serviceName() const { return service_; }

private:
    /// Asks the watcher to show the item (without waiting for its answer).
    void registerWithWatcher();

    QDBusConnection bus_;
    QString service_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool needsAttention_ = false;
    bool isShown_ = false;
};

} // namespace velto
