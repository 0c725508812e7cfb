/*
 * Mirrors a login item's state and the last refusal to change it. `refresh` reads the state again
 * and drops the refusal once that state settles it; `setOpensAtLogin` stores the refusal that
 * `change` returns, then refreshes, logs any refusal and returns it.
 */
#include "VeltoDesktop/Model/LoginItemModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"

namespace velto {

// The state is read at construction, so `loginItem` must not be null.
LoginItemModel::LoginItemModel(std::shared_ptr<LoginItem> loginItem)
    : loginItem_(std::move(loginItem)), state_(loginItem_->state()) {}

void LoginItemModel::refresh() {
    assertOnMainThread();
    assignNotifying(*this, state_, loginItem_->state(), &LoginItemModel::stateChanged);
    // needsApproval and unavailable settle no refusal.
    if (refusal_ && refusal_->isSettled(state_))
        assignNotifying(*this, refusal_, std::optional<LoginItemRefusal>(), &LoginItemModel::refusalChanged);
}

std::optional<LoginItemRefusal> LoginItemModel::setOpensAtLogin(bool opensAtLogin) {
    assertOnMainThread();
    auto refusal = loginItem_->change(opensAtLogin);
    assignNotifying(*this, refusal_, refusal, &LoginItemModel::refusalChanged);
    // The refusal is stored before refreshing, so a state that already settles it clears it in the
    // same call.
    refresh();
    if (refusal)
        appLog().error("could not change the login item: " + refusal->message());
    return refusal;
}

} // namespace velto
