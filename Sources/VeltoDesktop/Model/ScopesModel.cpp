/*
 * Keeps, per device id, the scopes each organization's server last returned, and a message for
 * each device's last failed answer. `requestScopes` is the one path to a server: it finds the
 * device's identity among the command line model's identities, builds a `DeviceScopesClient`, runs
 * the given request on the device executor and stores what comes back. `refreshScopes` and
 * `setScopeGranted` pass it a fetch or an answer and then decide what to log or record as a
 * refusal. `agreeEverywhere` and `takeBackEverywhere` walk the ids from `deviceIds_` and await one
 * answer at a time. The public coroutines assert they run on the main thread.
 */
#include "VeltoDesktop/Model/ScopesModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

namespace velto {

ScopesModel::ScopesModel(boost::asio::any_io_executor device, CommandLineModel& commandLine,
                         DeviceIds deviceIds)
    : device_(std::move(device)), commandLine_(commandLine), deviceIds_(std::move(deviceIds)) {}

boost::asio::awaitable<ScopesModel::ScopesReply> ScopesModel::requestScopes(std::string deviceId,
                                                                            ScopesRequest request) {
    ScopesReply reply;
    // A device without an identity returns a reply with `isAsked` false and no failure, so callers
    // can tell a device that never connected from one whose request failed.
    auto identity = commandLine_.identities().find(deviceId);
    if (identity == commandLine_.identities().end())
        co_return reply;
    reply.isAsked = true;
    DeviceScopesClient client{identity->second.server, identity->second.http, deviceId};
    std::optional<DeviceScopes> scopes;
    try {
        // Building the request inside the `try` means a throw from the request callable is caught
        // just like a failure while running on `device_`.
        auto requesting = request(std::move(client));
        scopes = co_await runOn(device_, std::move(requesting));
    } catch (...) {
        reply.failure = std::current_exception();
    }
    if (scopes) {
        // The map is copied, changed and assigned whole through `assignNotifying` with
        // `deviceScopesChanged`. A failed request leaves the stored scopes as they were.
        auto updated = deviceScopes_;
        updated.insert_or_assign(deviceId, std::move(*scopes));
        assignNotifying(*this, deviceScopes_, std::move(updated), &ScopesModel::deviceScopesChanged);
    }
    co_return reply;
}

boost::asio::awaitable<void> ScopesModel::refreshScopes(std::string deviceId) {
    assertOnMainThread();
    auto reply = co_await requestScopes(deviceId, [](DeviceScopesClient client) { return client.fetch(); });
    // A cancellation is not logged, and a device without an identity gives no failure, so it is
    // skipped without a word.
    if (reply.failure && !isCancellation(reply.failure))
        appLog().error("could not read the scopes of " + deviceId + ": " + describe(reply.failure));
}

boost::asio::awaitable<void> ScopesModel::setScopeGranted(DeviceScope scope, bool isGranted,
                                                          std::string deviceId) {
    assertOnMainThread();
    auto reply = co_await requestScopes(
        deviceId, [scope, isGranted](DeviceScopesClient client) { return client.answer(scope, isGranted); });
    // Nothing is recorded when the request was never sent or was cancelled; any earlier refusal
    // stays.
    if (!reply.isAsked || (reply.failure && isCancellation(reply.failure)))
        co_return;
    if (!reply.failure) {
        // A successful answer clears the device's earlier refusal, and the signal is emitted only
        // when there was one to clear.
        if (scopeRefusals_.erase(deviceId) > 0)
            Q_EMIT scopeRefusalsChanged();
        co_return;
    }
    auto description = describe(reply.failure);
    appLog().error("could not answer " + std::string(rawValue(scope)) + " for " + deviceId + ": " +
                   description);
    // The refusal is `scopeAnswerFailed` followed by the failure's description, and it replaces
    // any earlier refusal for this device.
    auto refusals = scopeRefusals_;
    refusals.insert_or_assign(deviceId, UserTexts::scopeAnswerFailed().toStdString() + description);
    assignNotifying(*this, scopeRefusals_, std::move(refusals), &ScopesModel::scopeRefusalsChanged);
}

boost::asio::awaitable<void> ScopesModel::agreeEverywhere(std::set<DeviceScope> scopes) {
    assertOnMainThread();
    // The ids are read once, so a device added while the answers are awaited is not visited.
    const auto ids = deviceIds_();
    for (const auto& id : ids) {
        // Scopes are granted in the order of `agreedDeviceScopes`, skipping any not in `scopes`.
        // Each answer is awaited before the next one, and a failure is recorded per device without
        // stopping the loop.
        for (auto scope : agreedDeviceScopes) {
            if (scopes.count(scope) > 0)
                co_await setScopeGranted(scope, true, id);
        }
    }
}

boost::asio::awaitable<void> ScopesModel::takeBackEverywhere(std::set<DeviceScope> scopes) {
    assertOnMainThread();
    const auto ids = deviceIds_();
    for (const auto& id : ids) {
        // Scopes are taken back in the reverse of `agreedDeviceScopes` order.
        for (auto scope = agreedDeviceScopes.rbegin(); scope != agreedDeviceScopes.rend(); ++scope) {
            // The lookup is repeated on each pass because the previous answer may have replaced
            // `deviceScopes_`. A scope that is no longer held after an earlier answer is skipped.
            const auto held = deviceScopes_.find(id);
            if (scopes.count(*scope) > 0 && held != deviceScopes_.end() && held->second.holds(*scope))
                co_await setScopeGranted(*scope, false, id);
        }
    }
}

void ScopesModel::forget(const std::string& deviceId) {
    // The signal is emitted only when scopes were stored; the device's refusal, if any, is left in
    // place.
    if (deviceScopes_.erase(deviceId) > 0)
        Q_EMIT deviceScopesChanged();
}

std::optional<DeviceScopes> ScopesModel::scopes(const EnrolledOrganization& organization) const {
    // The map is keyed by device id, and here it is looked up with the organization's `id()`. The
    // result is a copy of the stored scopes.
    auto found = deviceScopes_.find(organization.id());
    if (found == deviceScopes_.end())
        return std::nullopt;
    return found->second;
}

} // namespace velto
