/*
 * Creates, registers, follows and removes the device connections of the enrolled organizations for
 * the main-thread model. The connection work runs in small coroutines that are started on the
 * device executor through runOn, while the main side keeps only weak references. For each device
 * id, entries_ keeps the connection's weak pointer and two main-thread tasks that follow its
 * states and profiles. add() checks isStillWanted before and after the socket is registered, so a
 * connect that is replaced or removed meanwhile leaves nothing behind. cancelObservations() drops
 * an id's entry and its observers.
 */
#include "VeltoDesktop/Model/OrganizationConnections.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Support/Follow.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

#include <sstream>

namespace velto {

namespace {

// Each takes the connection by value, so that the last owner on the main side hands it over and it is
// only ever released on the device io_context, where it lives.

boost::asio::awaitable<void> registerSocket(std::shared_ptr<OrganizationSockets> sockets,
                                            std::shared_ptr<DeviceConnection> connection, std::string id) {
    co_await sockets->add(std::move(connection), std::move(id));
}

boost::asio::awaitable<void> release(std::shared_ptr<DeviceConnection> connection) {
    connection.reset();
    co_return;
}

// Drops the socket only if the sockets still hold this very connection for the id. A newer
// connection registered under the same id stays untouched, and an expired weak pointer does
// nothing.
boost::asio::awaitable<void> removeIfCurrent(std::shared_ptr<OrganizationSockets> sockets, std::string id,
                                             std::weak_ptr<DeviceConnection> weak) {
    auto connection = weak.lock();
    if (connection && sockets->socket(id) == connection) {
        // Drops this frame's reference before the awaited removal, so the coroutine does not keep
        // the connection alive while it is removed.
        connection.reset();
        co_await sockets->remove(std::move(id));
    }
}

boost::asio::awaitable<void> removeSocket(std::shared_ptr<OrganizationSockets> sockets, std::string id) {
    co_await sockets->remove(std::move(id));
}

// A connection that is already gone is simply skipped.
boost::asio::awaitable<void> stopConnection(std::weak_ptr<DeviceConnection> weak) {
    if (auto connection = weak.lock())
        co_await connection->stop();
}

boost::asio::awaitable<void> applyWish(std::shared_ptr<OrganizationSockets> sockets, bool wantsConnection) {
    co_await sockets->apply(wantsConnection);
}

boost::asio::awaitable<void> announceHello(std::shared_ptr<OrganizationSockets> sockets,
                                           DeviceMessage::Hello hello) {
    co_await sockets->announce(std::move(hello));
}

// Renders the state through its stream operator for the log line.
std::string text(const ConnectionState& state) {
    std::ostringstream out;
    out << state;
    return out.str();
}

} // namespace

OrganizationConnections::OrganizationConnections(boost::asio::any_io_executor main,
                                                 boost::asio::any_io_executor device,
                                                 std::shared_ptr<OrganizationSockets> sockets)
    : main_(std::move(main)), device_(std::move(device)), sockets_(std::move(sockets)) {}

// Cancels every observer task that is still following, because their callbacks reach into the
// model that owns this object.
OrganizationConnections::~OrganizationConnections() {
    for (auto& [id, entry] : entries_) {
        for (auto& task : entry.observations)
            task->cancel();
    }
}

boost::asio::awaitable<bool> OrganizationConnections::add(std::shared_ptr<DeviceConnection> connection,
                                                          std::string deviceId, OnState onState,
                                                          OnProfile onProfile,
                                                          std::function<bool()> isStillWanted) {
    // Lets the later current-connection check and connection() find this connection without
    // keeping it alive after ownership moves into the sockets.
    std::weak_ptr<DeviceConnection> weak = connection;
    // Taken while the connection is held (it has not started): the observers then never need it.
    auto states = connection->states().reader();
    auto profiles = connection->profiles().reader();
    // The first check covers a connect replaced before anything was registered. The connection is
    // then released on the device executor, and the caller gets false.
    if (!isStillWanted()) {
        auto released = release(std::move(connection));
        co_await runOn(device_, std::move(released));
        co_return false;
    }
    // The connection is moved into the coroutine, so after this the sockets own it.
    auto registering = registerSocket(sockets_, std::move(connection), deviceId);
    co_await runOn(device_, std::move(registering));
    if (!isStillWanted()) {
        // Removed or replaced while the socket was being registered: nothing of it may stay.
        auto removing = removeIfCurrent(sockets_, deviceId, weak);
        co_await runOn(device_, std::move(removing));
        co_return false;
    }
    // Removes any earlier entry for this id and cancels its observers, so that the lookup below
    // starts a fresh entry. A same-id reconnect relies on this to retire the old observers.
    cancelObservations(deviceId);
    auto& entry = entries_[deviceId];
    entry.connection = weak;

    // The observers run as main-thread tasks, and follow reads from the device executor. Each
    // state change is logged with the device id before onState gets it.
    auto stateObserver = std::make_shared<CancellableTask>(main_, appLog(), "follow the connection states");
    stateObserver->start(
        follow<ConnectionState>(device_, std::move(states), [deviceId, onState](ConnectionState state) {
            appLog().info("connection " + deviceId + ": " + text(state));
            onState(std::move(state));
        }));
    auto profileObserver = std::make_shared<CancellableTask>(main_, appLog(), "follow the profiles");
    profileObserver->start(follow<DeviceProfile>(
        device_, std::move(profiles), [onProfile](DeviceProfile profile) { onProfile(std::move(profile)); }));
    entry.observations = {stateObserver, profileObserver};
    co_return true;
}

void OrganizationConnections::cancelObservations(const std::string& deviceId) {
    auto found = entries_.find(deviceId);
    if (found == entries_.end())
        return;
    auto observations = std::move(found->second.observations);
    entries_.erase(found);
    for (auto& task : observations)
        task->cancel();
}

boost::asio::awaitable<void> OrganizationConnections::remove(std::string deviceId) {
    // Each public operation builds the coroutine here and runs it on the device executor, then
    // resumes the caller where it was awaited.
    auto removing = removeSocket(sockets_, std::move(deviceId));
    co_await runOn(device_, std::move(removing));
}

boost::asio::awaitable<void> OrganizationConnections::stop(std::weak_ptr<DeviceConnection> connection) {
    auto stopping = stopConnection(std::move(connection));
    co_await runOn(device_, std::move(stopping));
}

// An unknown id gives an empty weak pointer, which stop() then ignores.
std::weak_ptr<DeviceConnection> OrganizationConnections::connection(const std::string& deviceId) const {
    auto found = entries_.find(deviceId);
    return found == entries_.end() ? std::weak_ptr<DeviceConnection>() : found->second.connection;
}

boost::asio::awaitable<void> OrganizationConnections::apply(bool wantsConnection) {
    auto applying = applyWish(sockets_, wantsConnection);
    co_await runOn(device_, std::move(applying));
}

boost::asio::awaitable<void> OrganizationConnections::announce(DeviceMessage::Hello hello) {
    auto announcing = announceHello(sockets_, std::move(hello));
    co_await runOn(device_, std::move(announcing));
}

// Ids come in the map's iteration order and include only ids whose observers were started.
std::vector<std::string> OrganizationConnections::observedIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : entries_)
        ids.push_back(id);
    return ids;
}

} // namespace velto
