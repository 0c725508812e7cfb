/*
 * Holds the one activation token the process keeps waiting, together with the time it was offered.
 * `offer` replaces it, `take` removes it and returns it only if it is no older than `lifetime`,
 * and `reset` clears it and installs a test clock.
 */
#include "VeltoDesktop/Views/WindowActivation.hpp"

namespace velto {

namespace {

struct Waiting {
    WindowActivation::Clock clock;
    std::optional<ActivationToken> token;
    std::chrono::steady_clock::time_point offeredAt;

    std::chrono::steady_clock::time_point now() const {
        return clock ? clock() : std::chrono::steady_clock::now();
    }
};

Waiting& waiting() {
    // Made on first use and shared by every caller in the process.
    static Waiting one;
    return one;
}

} // namespace

void WindowActivation::offer(const ActivationToken& token) {
    if (token.empty())
        return;
    auto& state = waiting();
    state.token = token;
    state.offeredAt = state.now();
}

std::optional<ActivationToken> WindowActivation::take() {
    auto& state = waiting();
    // The token is removed before its age is checked, so a stale one is discarded too. For
    // example, a token offered 31 s earlier yields nothing, and so does a second take after that.
    auto token = std::exchange(state.token, std::nullopt);
    if (token && state.now() - state.offeredAt > lifetime)
        return std::nullopt;
    return token;
}

void WindowActivation::reset(Clock clock) {
    auto& state = waiting();
    state.token.reset();
    state.clock = std::move(clock);
}

} // namespace velto
