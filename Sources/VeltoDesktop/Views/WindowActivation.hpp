#pragma once

#include "VeltoDesktop/System/ActivationToken.hpp"

#include <chrono>
#include <functional>
#include <optional>

namespace velto {

/// The activation token of the start that is bringing a window up (this process's own start, a later
/// start's handed over, or the tray's click), waiting for the next window that comes forward: that
/// window takes it, so that the desktop lets it take the focus from the application the user is in. A
/// token that no window took within `lifetime` (its link was ignored) is no longer this start's: it goes.
/// One for the process, shared by the executable and the windows module. Main thread only.
class WindowActivation {
public:
    static constexpr std::chrono::seconds lifetime{30};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// Replaces the token that waits; an empty token changes nothing.
    static void offer(const ActivationToken& token);
    /// The token that waits, taken; nothing when none waits, or it waited too long.
    static std::optional<ActivationToken> take();
    /// Forgets the waiting token and sets the time (tests); an empty clock is the steady clock.
    static void reset(Clock clock = {});
};

} // namespace velto
