/*
 * Keeps the single waiting activation token in one process-wide Waiting record. offer stores it
 * and arms the lifetime timer; take hands it to a window and disarms the timer; promise shields it
 * from settle; settle drops a token that was not promised. Dropping ends the token's launch
 * through the callback set by reset, or otherwise through the X11 startup notification's
 * completion.
 */
#include "VeltoDesktop/Desktop/WindowActivation.hpp"

#include "VeltoDesktop/Desktop/X11Connection.hpp"
#include "VeltoDesktop/Desktop/X11StartupNotification.hpp"
#include "VeltoDesktop/Support/QtSingleShotTimer.hpp"

namespace velto {

namespace {

/// The X11 launcher's busy feedback ends with the id's "remove", whoever sends it.
void endX11Launch(const ActivationToken& token) {
    // A token without a startup id has no X11 launch to end.
    if (token.startupId.empty())
        return;
    if (auto* x = X11Connection::ofApplication())
        X11StartupNotification::complete(x, token.startupId);
}

struct Waiting {
    WindowActivation::Clock clock;
    std::unique_ptr<SingleShotTimer> timer;
    WindowActivation::Dropped dropped;
    std::optional<ActivationToken> token;
    WindowActivation::Source source = WindowActivation::Source::start;
    std::chrono::steady_clock::time_point offeredAt;
    bool isPromised = false;

    std::chrono::steady_clock::time_point now() const {
        return clock ? clock() : std::chrono::steady_clock::now();
    }
    SingleShotTimer& expiry() {
        if (!timer)
            timer = std::make_unique<QtSingleShotTimer>();
        return *timer;
    }
    /// The waiting token goes, its launch ended.
    void drop() {
        auto gone = std::exchange(token, std::nullopt);
        isPromised = false;
        if (timer)
            timer->stop();
        // Dropping with no token still clears the promise and stops the timer, but ends nothing.
        if (!gone)
            return;
        if (dropped)
            dropped(*gone);
        else
            endX11Launch(*gone);
    }
};

Waiting& waiting() {
    // Never destroyed: its timer must not outlive Qt's loop in a static destructor.
    static auto* one = new Waiting;
    return *one;
}

} // namespace

void WindowActivation::offer(const ActivationToken& token, Source source) {
    if (token.empty())
        return;
    auto& state = waiting();
    // A click within lifetime of a start's offer is ignored, so the starting window keeps its
    // token; once the start's token is older than 30 s, the click's token replaces it.
    if (source == Source::click && state.token && state.source == Source::start &&
        state.now() - state.offeredAt <= lifetime)
        return;
    state.drop();
    state.token = token;
    state.source = source;
    state.offeredAt = state.now();
    // Re-arming replaces any earlier timeout; when it fires, the token is dropped even if it was
    // promised.
    state.expiry().start(std::chrono::duration_cast<std::chrono::milliseconds>(lifetime),
                         [] { waiting().drop(); });
}

std::optional<ActivationToken> WindowActivation::take() {
    auto& state = waiting();
    if (!state.token)
        return std::nullopt;
    // Age is checked here too, so that a clock set by reset decides even without the timer firing.
    if (state.now() - state.offeredAt > lifetime) {
        state.drop();
        return std::nullopt;
    }
    // Taken without drop, so its launch is not ended here but left to the window that takes it.
    auto token = std::exchange(state.token, std::nullopt);
    state.isPromised = false;
    if (state.timer)
        state.timer->stop();
    return token;
}

void WindowActivation::promise() {
    auto& state = waiting();
    if (state.token)
        state.isPromised = true;
}

void WindowActivation::settle() {
    auto& state = waiting();
    if (state.token && !state.isPromised)
        state.drop();
}

void WindowActivation::reset(Clock clock, std::unique_ptr<SingleShotTimer> timer, Dropped dropped) {
    auto& state = waiting();
    // Reset forgets the token without ending its launch.
    state.token.reset();
    state.isPromised = false;
    if (state.timer)
        state.timer->stop();
    state.clock = std::move(clock);
    state.timer = std::move(timer);
    state.dropped = std::move(dropped);
}

} // namespace velto
