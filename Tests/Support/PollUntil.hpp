#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velto::testing {

/// Looks at `holds` every `every` until it is true or `within` has passed: whether it held. For what
/// another process (an X server, a compositor, a bar, the agent) shows in its own time; never a wait
/// for a time-out of the code under test.
inline bool pollUntil(const std::function<bool()>& holds,
                      std::chrono::milliseconds within = std::chrono::seconds(30),
                      std::chrono::milliseconds every = std::chrono::milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (holds())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
}

} // namespace velto::testing
