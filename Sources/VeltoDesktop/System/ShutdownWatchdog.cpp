/*
 * Ends the process with `_exit(1)` if quitting takes longer than `limit` after `arm`. A detached
 * thread waits on shared state; the destructor marks that state done and wakes the thread, so a
 * finished quit stops the watchdog.
 */
#include "VeltoDesktop/System/ShutdownWatchdog.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace velto {

struct ShutdownWatchdog::State {
    std::mutex mutex;
    std::condition_variable finished;
    bool isArmed = false;
    bool isDone = false;
};

ShutdownWatchdog::ShutdownWatchdog() : state_(std::make_shared<State>()) {}

ShutdownWatchdog::~ShutdownWatchdog() {
    std::lock_guard lock(state_->mutex);
    state_->isDone = true;
    state_->finished.notify_all();
}

bool ShutdownWatchdog::isArmed() const {
    std::lock_guard lock(state_->mutex);
    return state_->isArmed;
}

void ShutdownWatchdog::arm() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->isArmed)
            return;
        state_->isArmed = true;
    }
    // The thread holds the state by shared_ptr, so the state outlives the watchdog; arming twice
    // starts one thread.
    std::thread([state = state_] {
        std::unique_lock lock(state->mutex);
        // The predicate covers spurious wakeups and a destructor that ran before the wait began.
        if (state->finished.wait_for(lock, limit, [&] { return state->isDone; }))
            return;
        appLog().fault("quitting took longer than 5 s: ending the process");
        _exit(1);
    }).detach();
}

} // namespace velto
