// Sleep and wake, quitting, and updates between jobs.
#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDevice/Connection/ClosingHandshakes.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

namespace velto {

// The coroutine is a lambda with no captures that takes the runner as a parameter, so the shared
// pointer is copied into the coroutine frame and stays alive until the coroutine ends; a captured
// copy would live in the closure, which is gone once the call returns. The coroutine runs on the
// device executor.
boost::asio::awaitable<void> AppModel::cancelAllJobs() {
    assertOnMainThread();
    auto cancelling = [](std::shared_ptr<JobRunnerControl> runner) -> boost::asio::awaitable<void> {
        co_await runner->cancelAll();
    }(runner_);
    co_await runOn(device_, std::move(cancelling));
}

boost::asio::awaitable<void> AppModel::quit(Clock::Duration jobGrace, Clock::Duration closeLimit) {
    assertOnMainThread();
    // Set before anything is awaited, so any later computation of the wish, such as one in sleep,
    // stays false and no socket starts again.
    isQuitting_ = true;
    // Jobs first: a job's failed finish goes out on its organization's socket.
    auto stopping = [](std::shared_ptr<JobRunnerControl> runner,
                       Clock::Duration grace) -> boost::asio::awaitable<void> {
        co_await runner->stopAll(grace);
    };
    auto stoppingJobs = stopping(runner_, jobGrace);
    co_await runOn(device_, std::move(stoppingJobs));
    // Only after the jobs have stopped, so their finishes can still go out on the sockets before
    // those sockets close.
    co_await connections_->apply(false);
    auto closing = [](std::shared_ptr<Clock> clock, Clock::Duration limit) -> boost::asio::awaitable<void> {
        // The wait for the closing handshakes is bounded by `closeLimit` on the model's clock.
        co_await ClosingHandshakes::shared().finished(*clock, limit);
    };
    auto closingSockets = closing(clock_, closeLimit);
    co_await runOn(device_, std::move(closingSockets));
}

boost::asio::awaitable<void> AppModel::sleep() {
    assertOnMainThread();
    isAsleep_ = true;
    // Always false here, because `isAsleep_` was just set.
    co_await connections_->apply(!isPaused_ && !isAsleep_ && !isQuitting_);
    // Jobs are cancelled only after the sockets have been told to stop.
    co_await cancelAllJobs();
}

boost::asio::awaitable<void> AppModel::wake() {
    assertOnMainThread();
    // Cleared first so that applying the wish can connect again, unless the model is paused or
    // quitting.
    isAsleep_ = false;
    co_await applyConnectionWish();
    co_await harnesses_->refresh();
    co_await commandLine_->refreshLogins();
}

void AppModel::startUpdates(std::function<void()> terminate) {
    assertOnMainThread();
    // The updates part is handed the model's `announcing()` function along with `terminate`.
    updates_->start(announcing(), std::move(terminate));
}

} // namespace velto
