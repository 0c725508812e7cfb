#pragma once

#include "VeltoDesktop/Support/SingleShotTimer.hpp"

#include <chrono>
#include <functional>
#include <memory>

namespace velto::testing {

/// A single-shot timer that the test runs out by hand, instead of waiting for it; what it was last
/// started with is kept where the test can read it, also once the owner has taken the timer.
class ManualSingleShotTimer final : public SingleShotTimer {
public:
    struct State {
        int starts = 0;
        bool isRunning = false;
        std::chrono::milliseconds duration{0};
        std::function<void()> expired;

        /// Runs out now, as the timer would: only while started.
        void fire() {
            if (!isRunning)
                return;
            isRunning = false;
            auto callback = expired;
            callback();
        }
    };

    explicit ManualSingleShotTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void start(std::chrono::milliseconds after, std::function<void()> expired) override {
        ++state_->starts;
        state_->isRunning = true;
        state_->duration = after;
        state_->expired = std::move(expired);
    }
    void stop() override { state_->isRunning = false; }

private:
    std::shared_ptr<State> state_;
};

} // namespace velto::testing
