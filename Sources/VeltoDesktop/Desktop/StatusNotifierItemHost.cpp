/*
 * Serves one StatusNotifierItem on the given bus under a name built from the process id and a
 * counter, and passes on its clicks as activated. The item is registered with the watcher on the
 * first show, and again each time the watcher's name is registered on the bus. When the object or
 * the name cannot be served, one error line is logged and no watcher is followed.
 */
#include "VeltoDesktop/Desktop/StatusNotifierItemHost.hpp"

#include "VeltoDesktop/Desktop/StatusNotifierItem.hpp"
#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace velto {

namespace {

// Counts the hosts of this process: the second host in process 4242 serves
// "org.kde.StatusNotifierItem-4242-2".
int nextItem = 0;

} // namespace

StatusNotifierItemHost::StatusNotifierItemHost(QDBusConnection bus, QString iconThemePath, QObject* parent)
    : StatusItemHost(parent), bus_(std::move(bus)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++nextItem)),
      item_(std::make_unique<StatusNotifierItem>(QCoreApplication::applicationName(),
                                                 std::move(iconThemePath))) {
    connect(item_.get(), &StatusNotifierItem::activated, this, &StatusItemHost::activated);
    // The object path is fixed, so a second host on the same connection fails here and logs. Only
    // scriptable signals are exported, which keeps activated off the bus.
    if (!bus_.registerObject(StatusNotifierItem::path, item_.get(),
                             QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots |
                                 QDBusConnection::ExportScriptableSignals) ||
        !bus_.registerService(service_)) {
        appLog().error("could not serve the status item on the session bus");
        return;
    }
    // A watcher that (re)starts knows no item: tell it again.
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(SystemTrayDetection::watcherName),
                                                     bus_, QDBusServiceWatcher::WatchForRegistration);
    // This does not wait for show: a watcher that appears before the first show is told at once.
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItemHost::registerWithWatcher);
}

StatusNotifierItemHost::~StatusNotifierItemHost() {
    // The name is given up before the object is removed.
    bus_.unregisterService(service_);
    bus_.unregisterObject(StatusNotifierItem::path);
}

void StatusNotifierItemHost::registerWithWatcher() {
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(SystemTrayDetection::watcherName),
                                               QString::fromLatin1(SystemTrayDetection::watcherPath),
                                               QStringLiteral("org.kde.StatusNotifierWatcher"),
                                               QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // The reply is never awaited, so a refusal goes unnoticed.
    bus_.asyncCall(call);
}

void StatusNotifierItemHost::show(const QIcon& icon, const QString& label) {
    // Uses the attention state last set: a later setNeedsAttention takes effect only at the next
    // show.
    item_->show(icon, label, needsAttention_);
    // The watcher is told once there is something to show.
    if (!isShown_) {
        isShown_ = true;
        registerWithWatcher();
    }
}

} // namespace velto
