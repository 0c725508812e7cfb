// The organizations: restoring, connecting, adopting and removing them, and the profiles they send.
#include "VeltoDesktop/Model/OrganizationsModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Connection/Backoff.hpp"
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/Support/Blocking.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace velto {

// tasks_ is declared after dependencies_, so dependencies_.main is already set when tasks_ is
// built. The saved list is used only when a SavedEnrollments was supplied, and it is confined to
// the storage executor.
OrganizationsModel::OrganizationsModel(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), tasks_(*this, dependencies_.main, appLog()) {
    QObject::connect(list_.get(), &OrganizationListModel::rowsChanged, this,
                     &OrganizationsModel::rowsChanged);
    if (dependencies_.saved)
        savedEnrollments_.emplace(dependencies_.storage, *dependencies_.saved);
}

void OrganizationsModel::setProblem(std::optional<std::string> problem) {
    assignNotifying(*this, problem_, std::move(problem), &OrganizationsModel::problemChanged);
}

std::vector<Enrollment> OrganizationsModel::enrollments() const {
    std::vector<Enrollment> list;
    for (const auto& row : rows())
        list.push_back(row.enrollment);
    return list;
}

std::vector<std::string> OrganizationsModel::deviceIds() const {
    std::vector<std::string> ids;
    for (const auto& row : rows())
        ids.push_back(row.id());
    return ids;
}

// Folds the states of all rows, in row order, into one overall connection.
OverallConnection OrganizationsModel::overallConnection() const {
    std::vector<ConnectionState> states;
    for (const auto& row : rows())
        states.push_back(row.state);
    return velto::overallConnection(states);
}

// One counter is shared by all ids, so each connect gets a unique number. For example, connecting
// A gives 1, connecting B gives 2, and connecting A again gives 3; A's entry is now 3, so the task
// holding 1 no longer counts as current.
std::uint64_t OrganizationsModel::nextConnectGeneration(const std::string& deviceId) {
    connectGenerations_[deviceId] = ++connectCounter_;
    return connectCounter_;
}

// Runs the operation on the storage strand and catches any exception. The exception is logged with
// the `failing` prefix and shown as the problem, and the result stays empty, which callers take as
// a reason to stop.
template <typename Result, typename Operation>
boost::asio::awaitable<std::optional<Result>> OrganizationsModel::onSavedList(std::string failing,
                                                                              Operation operation) {
    std::exception_ptr failure;
    std::optional<Result> result;
    try {
        auto running = savedEnrollments_->run(std::move(operation));
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto description = describe(failure);
        appLog().error(failing + ": " + description);
        setProblem(description);
    }
    co_return result;
}

// Does nothing without a saved list or an earlier enrollment. earlierKey is dereferenced whenever
// earlierEnrollment is set. A failure only sets the problem, and restoring goes on.
boost::asio::awaitable<void> OrganizationsModel::moveEarlierEnrollment() {
    assertOnMainThread();
    if (!savedEnrollments_)
        co_return;
    auto earlier = dependencies_.earlierEnrollment;
    if (!earlier)
        co_return;
    auto key = dependencies_.earlierKey;
    auto moving =
        onSavedList<bool>("could not move the earlier enrollment", [earlier, key](SavedEnrollments& saved) {
            saved.moveEarlierEnrollment(*earlier, *key);
            return true;
        });
    co_await std::move(moving);
}

// If the list cannot be read, nothing is restored and the problem holds the reason. Without a
// saved list, the list counts as empty and only "not enrolled" is logged. Enrollments are restored
// one by one, each waiting for its key read.
boost::asio::awaitable<void> OrganizationsModel::restore() {
    assertOnMainThread();
    co_await moveEarlierEnrollment();
    std::vector<Enrollment> saved;
    if (savedEnrollments_) {
        auto loading = onSavedList<std::vector<Enrollment>>(
            "could not read the enrollments",
            [](SavedEnrollments& enrollments) { return enrollments.load(); });
        auto loaded = co_await std::move(loading);
        if (!loaded)
            co_return;
        saved = std::move(*loaded);
    }
    if (saved.empty()) {
        appLog().info("not enrolled");
        co_return;
    }
    for (auto& enrollment : saved)
        co_await restore(std::move(enrollment));
}

// The key is read on the storage executor, and a missing key becomes an unreadable-key error. On
// any failure the organization still gets a row, stopped with the description, and its cached
// photo is loaded, but no connection is made.
boost::asio::awaitable<void> OrganizationsModel::restore(Enrollment enrollment) {
    assertOnMainThread();
    std::exception_ptr failure;
    std::optional<SoftwareDeviceKey> key;
    try {
        auto reading =
            runBlocking(dependencies_.storage, [store = dependencies_.keyStore, id = enrollment.deviceId] {
                return store->existingKey(id);
            });
        key = co_await std::move(reading);
        if (!key)
            throw KeyStoreError::unreadableKey();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto description = describe(failure);
        appLog().error("could not restore " + enrollment.organization.name + ": " + description);
        list_->append(EnrolledOrganization{enrollment, ConnectionState::stopped(description)});
        dependencies_.photos.loadCachedPhoto(enrollment.deviceId);
        co_return;
    }
    appLog().info("restored enrollment in " + enrollment.organization.name);
    addAndConnect(enrollment, std::make_shared<SoftwareDeviceKey>(std::move(*key)));
}

// Saves first, so a failure to save propagates out of adopt before any row or connection exists.
// Without a saved list, nothing is replaced and nothing is returned.
boost::asio::awaitable<std::optional<Enrollment>>
OrganizationsModel::adopt(Enrollment enrollment, std::shared_ptr<SoftwareDeviceKey> key) {
    assertOnMainThread();
    std::optional<Enrollment> replaced;
    if (savedEnrollments_) {
        auto saving =
            savedEnrollments_->run([enrollment = enrollment, data = key->dataRepresentation()](
                                       SavedEnrollments& saved) { return saved.add(enrollment, data); });
        replaced = co_await std::move(saving);
    }
    addAndConnect(enrollment, key);
    co_return replaced;
}

// An enrollment for an organization already listed replaces that row at the same index instead of
// adding a second row.
void OrganizationsModel::addAndConnect(const Enrollment& enrollment,
                                       std::shared_ptr<const DeviceSigningKey> key) {
    assertOnMainThread();
    EnrolledOrganization row{enrollment, ConnectionState::offline()};
    const auto& rows = this->rows();
    auto same = std::find_if(rows.begin(), rows.end(), [&](const EnrolledOrganization& existing) {
        return existing.enrollment.isSameOrganization(enrollment);
    });
    if (same == rows.end()) {
        list_->append(std::move(row));
    } else {
        const auto index = static_cast<int>(same - rows.begin());
        const std::string oldId = same->id();
        list_->replace(index, std::move(row));
        // connection(oldId) is read now, before connectOrganization's add replaces the entry, so
        // it names the old connection. The new connection's add then cancels the old observers.
        if (oldId == enrollment.deviceId) {
            // The server kept the device id: only the old connection stops; the identity, the
            // observers and the login now belong to the new one.
            tasks_.spawn("stop the replaced connection",
                         dependencies_.connections.stop(dependencies_.connections.connection(oldId)));
        } else {
            // With a new device id, the old id's observers and connect number are dropped at once,
            // so an old connect still in flight finds itself no longer current.
            dependencies_.connections.cancelObservations(oldId);
            connectGenerations_.erase(oldId);
            tasks_.spawn(
                "remove the replaced connection",
                [](QPointer<OrganizationsModel> model, std::string id) -> boost::asio::awaitable<void> {
                    co_await model->dependencies_.connections.remove(id);
                    // Checked after the await because the model may be destroyed while the socket
                    // is removed.
                    if (model)
                        co_await model->dependencies_.commandLine.forgetLogin(id);
                }(QPointer<OrganizationsModel>(this), oldId));
        }
    }
    dependencies_.photos.loadCachedPhoto(enrollment.deviceId);
    connectOrganization(enrollment, std::move(key));
}

void OrganizationsModel::connectOrganization(const Enrollment& enrollment,
                                             std::shared_ptr<const DeviceSigningKey> key) {
    assertOnMainThread();
    // The identity is handed to the command line before the connection exists. Its number is taken
    // now, so a later connect of the same id makes this one stale.
    DeviceIdentity identity(enrollment.server, std::move(key), dependencies_.makeTransport());
    SessionHandlers handlers{dependencies_.runner->jobs(), dependencies_.updates};
    dependencies_.commandLine.remember(enrollment.deviceId, identity);
    const auto generation = nextConnectGeneration(enrollment.deviceId);
    auto connection = std::make_shared<DeviceConnection>(
        dependencies_.device, identity, dependencies_.makeDialer(), Backoff::standard(), dependencies_.clock,
        handlers, dependencies_.makeHello);
    tasks_.spawn(
        "connect " + enrollment.deviceId,
        [](QPointer<OrganizationsModel> model, std::shared_ptr<DeviceConnection> made, std::string id,
           DeviceIdentity signer, std::uint64_t number) -> boost::asio::awaitable<void> {
            // The connect is current only while the model lives and its id still maps to this
            // task's number. Removing, replacing or reconnecting the id changes or erases that
            // number.
            std::function<bool()> isCurrent = [model, id, number] {
                if (!model)
                    return false;
                auto found = model->connectGenerations_.find(id);
                return found != model->connectGenerations_.end() && found->second == number;
            };
            // The callbacks hold a guarded pointer and drop updates that arrive after the model is
            // destroyed.
            OrganizationConnections::OnState onState = [model, id](ConnectionState state) {
                if (model)
                    model->setConnectionState(state, id);
            };
            OrganizationConnections::OnProfile onProfile = [model, id, signer](DeviceProfile profile) {
                if (model)
                    model->takeProfile(profile, id, signer);
            };
            auto adding = model->dependencies_.connections.add(std::move(made), id, std::move(onState),
                                                               std::move(onProfile), std::move(isCurrent));
            const bool added = co_await std::move(adding);
            // A stale connect or a destroyed model ends here, and the connection add made has
            // already been cleaned up.
            if (!added || !model)
                co_return;
            // The callable is copied into this frame, so it outlives the awaited call even if the
            // model goes away.
            auto wish = model->dependencies_.applyConnectionWish;
            auto applying = wish();
            co_await std::move(applying);
            if (model)
                co_await model->dependencies_.commandLine.refreshLogin(id);
        }(QPointer<OrganizationsModel>(this), std::move(connection), enrollment.deviceId, identity,
                                                        generation));
}

// A state for a device id with no row, for instance one just removed, is ignored. Otherwise the
// row is copied, updated and put back at the same index.
void OrganizationsModel::setConnectionState(const ConnectionState& state, const std::string& deviceId) {
    assertOnMainThread();
    const int index = list_->indexOf(deviceId);
    if (index < 0)
        return;
    auto row = rows()[static_cast<std::size_t>(index)];
    row.state = state;
    list_->replace(index, std::move(row));
}

// A failure to remove the enrollment from the saved list returns before anything else changes, so
// the row and its connection stay. After that, the row is removed first and the connect number
// erased, then the observers are cancelled before the socket is removed and the login, photo and
// scopes are forgotten.
boost::asio::awaitable<void> OrganizationsModel::remove(EnrolledOrganization organization) {
    assertOnMainThread();
    const auto deviceId = organization.id();
    if (savedEnrollments_) {
        auto removing = onSavedList<bool>("could not remove " + organization.enrollment.organization.name,
                                          [enrollment = organization.enrollment](SavedEnrollments& saved) {
                                              saved.remove(enrollment);
                                              return true;
                                          });
        auto removed = co_await std::move(removing);
        if (!removed)
            co_return;
    }
    list_->removeAll(deviceId);
    connectGenerations_.erase(deviceId);
    dependencies_.connections.cancelObservations(deviceId);
    co_await dependencies_.connections.remove(deviceId);
    co_await dependencies_.commandLine.forgetLogin(deviceId);
    dependencies_.photos.forgetPhoto(deviceId);
    dependencies_.scopes.forget(deviceId);
}

// The three fetches run as independent tasks, so a slow or failing one does not hold up the
// others.
void OrganizationsModel::takeProfile(const DeviceProfile& profile, const std::string& deviceId,
                                     const DeviceIdentity& identity) {
    assertOnMainThread();
    updateRecord(deviceId, profile);
    tasks_.spawn("sync the photo of " + deviceId,
                 dependencies_.photos.syncPhoto(profile.organization, deviceId, identity));
    tasks_.spawn("renew the command's login of " + deviceId,
                 dependencies_.commandLine.refreshLogin(deviceId));
    tasks_.spawn("refresh the scopes of " + deviceId, dependencies_.scopes.refreshScopes(deviceId));
}

// The row takes the profile even without a saved list. The save runs as its own task on a copy of
// the strand-confined list, and it logs any failure except cancellation.
void OrganizationsModel::updateRecord(const std::string& deviceId, const DeviceProfile& profile) {
    const int index = list_->indexOf(deviceId);
    if (index < 0)
        return;
    auto row = rows()[static_cast<std::size_t>(index)];
    row.enrollment = row.enrollment.updated(profile);
    list_->replace(index, std::move(row));
    if (!savedEnrollments_)
        return;
    tasks_.spawn("save the profile of " + deviceId,
                 [](StrandConfined<SavedEnrollments> saved, std::string id,
                    DeviceProfile received) -> boost::asio::awaitable<void> {
                     std::exception_ptr failure;
                     try {
                         auto saving = saved.run([id, received](SavedEnrollments& enrollments) {
                             return enrollments.refresh(id, received);
                         });
                         co_await std::move(saving);
                     } catch (...) {
                         failure = std::current_exception();
                     }
                     if (failure && !isCancellation(failure))
                         appLog().error("could not save the profile of " + id + ": " + describe(failure));
                 }(*savedEnrollments_, deviceId, profile));
}

} // namespace velto
