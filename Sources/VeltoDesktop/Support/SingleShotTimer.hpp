#pragma once

#include <chrono>
#include <functional>

namespace velto {

/// A timer that runs out once, on the main thread; tests run it out by hand.
class SingleShotTimer {
public:
    virtual ~SingleShotTimer() = default;

    /// Starts it again: `expired` is called once `after` has passed, unless it is stopped or started
    /// anew before.
    virtual void start(std::chrono::milliseconds after, std::function<void()> expired) = 0;
    virtual void stop() = 0;
};

} // namespace velto
