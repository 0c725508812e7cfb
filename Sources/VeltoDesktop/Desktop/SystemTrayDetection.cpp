/*
 * Tells whether a tray can show the status item: a StatusNotifier watcher on the session bus that
 * reports a registered host, or else an X11 tray as the X11 watch reports it. The constructor
 * blocks briefly, once, to learn whether the watcher's name has an owner and whether that owner
 * reports a host. After that, a service watcher follows the name's owner, and askForHost sends
 * non-blocking Properties.Get calls whose answers update the cached flags. onChange installs the
 * callback and a listener that turns host signals into new questions and X11 tray changes into
 * notifications; kind and hasWatcher read the cached flags.
 */
#include "VeltoDesktop/Desktop/SystemTrayDetection.hpp"

#include "VeltoDesktop/Desktop/X11TrayWatch.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <utility>

namespace velto {

/// The watcher's signals, which Qt's D-Bus delivers to a slot only.
class TrayChangeListener final : public QObject {
    Q_OBJECT

public:
    explicit TrayChangeListener(std::function<void()> heard) : heard_(std::move(heard)) {}

public Q_SLOTS:
    // The callback given here is askForHost, so a host signal only prompts a new question rather
    // than being trusted as the answer.
    void hostChanged() { heard_(); }

private:
    std::function<void()> heard_;
};

namespace {

// Properties.Get takes the interface name as its first argument, and the watcher's interface
// carries the same name as its bus name.
QDBusMessage hostQuestion() {
    auto ask = QDBusMessage::createMethodCall(QString::fromLatin1(SystemTrayDetection::watcherName),
                                              QString::fromLatin1(SystemTrayDetection::watcherPath),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    ask << QString::fromLatin1(SystemTrayDetection::watcherName)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    return ask;
}

// An error, a time-out, an empty reply, or a value that is not a boolean all count as no host; the
// property arrives wrapped in a variant.
bool isHostRegistered(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const auto value = reply.arguments().front().value<QDBusVariant>().variant();
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

} // namespace

SystemTrayDetection::SystemTrayDetection(QDBusConnection bus)
    : SystemTrayDetection(std::move(bus), X11TrayWatch::ofApplication()) {}

SystemTrayDetection::SystemTrayDetection(QDBusConnection bus, std::unique_ptr<X11TrayWatch> x11)
    : bus_(std::move(bus)), x11_(std::move(x11)) {
    // Without a connected bus nothing follows the name, and both flags stay false, so only the X11
    // tray can answer.
    if (!bus_.isConnected())
        return;
    const auto name = QString::fromLatin1(watcherName);
    // Followed before asking, so that an owner arriving between the two is not missed.
    follower_ = std::make_unique<QDBusServiceWatcher>(name, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(follower_.get(), &QDBusServiceWatcher::serviceOwnerChanged, follower_.get(),
                     [this](const QString&, const QString&, const QString& newOwner) {
                         // The host counts as lost only if the old owner had one; a new owner
                         // starts without a host until its own answer comes.
                         const bool hadHost = watcherNamed_ && hostRegistered_;
                         watcherNamed_ = !newOwner.isEmpty();
                         hostRegistered_ = false;
                         // An answer of the previous owner no longer counts.
                         pending_.reset();
                         asksAgain_ = false;
                         if (hadHost)
                             notify();
                         // Asks the new owner at once; this returns without a call when the name
                         // was just released, since watcherNamed_ is then false.
                         askForHost();
                     });
    // The first answer decides between the tray and the window at launch, so it is waited for (briefly);
    // later ones come while the main thread goes on.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << name;
    // An invalid reply, such as no answer from the bus daemon within a second, counts as no
    // watcher.
    QDBusReply<bool> reply = bus_.call(call, QDBus::Block, firstAnswerTimeoutMs);
    watcherNamed_ = reply.isValid() && reply.value();
    // The host is asked only when the name has an owner, again blocking, for up to answerTimeout.
    if (watcherNamed_)
        hostRegistered_ = isHostRegistered(
            bus_.call(hostQuestion(), QDBus::Block, static_cast<int>(answerTimeout.count())));
}

SystemTrayDetection::~SystemTrayDetection() = default;

void SystemTrayDetection::askForHost() {
    if (!watcherNamed_)
        return;
    // One question is under way at a time: a request made meanwhile is remembered and sent once
    // the answer lands, so a burst of signals costs at most one more call.
    if (pending_) {
        asksAgain_ = true;
        return;
    }
    pending_ = std::make_unique<QDBusPendingCallWatcher>(
        bus_.asyncCall(hostQuestion(), static_cast<int>(answerTimeout.count())));
    // With the follower as context, the handler goes when the follower does; an answer that lands
    // after the name lost its owner leaves hostRegistered_ false.
    QObject::connect(pending_.get(), &QDBusPendingCallWatcher::finished, follower_.get(),
                     [this](QDBusPendingCallWatcher* answered) {
                         const bool hadHost = hostRegistered_;
                         hostRegistered_ = watcherNamed_ && isHostRegistered(answered->reply());
                         // Not deleted inside its own signal.
                         pending_.release()->deleteLater();
                         if (hadHost != hostRegistered_)
                             notify();
                         if (std::exchange(asksAgain_, false))
                             askForHost();
                     });
}

void SystemTrayDetection::onChange(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (listener_)
        return;
    // Made once: a later onChange only replaces the callback, and the bus and X11 connections stay
    // on the first listener.
    auto* listener = new TrayChangeListener([this] { askForHost(); });
    listener_.reset(listener);
    if (bus_.isConnected()) {
        const auto name = QString::fromLatin1(watcherName);
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus_.connect(name, QString::fromLatin1(watcherPath), name, QString::fromLatin1(signal), listener,
                         SLOT(hostChanged()));
    }
    // X11 tray changes call notify directly, since no state is cached here for them.
    if (x11_)
        QObject::connect(x11_.get(), &X11TrayWatch::changed, listener, [this] { notify(); });
}

void SystemTrayDetection::notify() {
    if (changed_)
        changed_();
}

bool SystemTrayDetection::hasWatcher() {
    // The latest answer; the next look sees a host registered meanwhile.
    askForHost();
    return watcherNamed_ && hostRegistered_;
}

SystemTrayDetection::Kind SystemTrayDetection::kind() {
    if (hasWatcher())
        return Kind::statusNotifier;
    // For example, a watcher without a host on an X11 desktop whose tray is present gives xembed;
    // with no X11 watch it gives none.
    return x11_ && x11_->hasTray() ? Kind::xembed : Kind::none;
}

} // namespace velto

#include "SystemTrayDetection.moc"
