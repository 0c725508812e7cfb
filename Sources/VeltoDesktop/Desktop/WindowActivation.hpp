#pragma once

#include "VeltoDesktop/Support/SingleShotTimer.hpp"
#include "VeltoDesktop/System/ActivationToken.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

/// The activation token of the start that is bringing a window up (this process's own start, a later
/// start's handed over, or the tray's click), waiting for the next window that comes forward: that
/// window takes it, so that the desktop lets it take the focus from the application the user is in. A
/// token that no window takes is dropped, and its launch ended (an X11 launcher's busy feedback stops
/// with the id's "remove"): one replaced by a newer start's, one that waited `lifetime` (its link was
/// ignored), and one that nothing promised a window for once its start has been handled (`settle`).
/// One for the process, shared by the executable and the windows module. Main thread only.
class WindowActivation {
public:
    static constexpr std::chrono::seconds lifetime{30};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// Ends the launch of a token that no window took.
    using Dropped = std::function<void(const ActivationToken&)>;

    /// Where a token comes from: a start (this process's own, or a later start's handed over), or a click
    /// on the tray's item (the token its host hands for the window the click opens).
    enum class Source { start, click };

    /// Replaces the token that waits (which is dropped), but a click's never takes the place of a start's,
    /// which still waits for its window: it is dropped itself. An empty token changes nothing.
    static void offer(const ActivationToken& token, Source source = Source::start);
    /// The token that waits, taken; nothing when none waits, or it waited too long (it is dropped).
    static std::optional<ActivationToken> take();
    /// A window is on its way (its module or its content still loading): the token that waits is kept
    /// for it.
    static void promise();
    /// A start has been handled (launching has finished, a later start's links were routed): the token
    /// that waits is dropped unless a window was promised it.
    static void settle();
    /// Forgets the waiting token and sets the time, the lifetime's timer and what ends a launch (tests);
    /// empty ones are the steady clock, a timer on Qt's loop and the X11 launch's "remove".
    static void reset(Clock clock = {}, std::unique_ptr<SingleShotTimer> timer = {}, Dropped dropped = {});
};

} // namespace velto
