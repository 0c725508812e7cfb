#pragma once

#include "VeltoDevice/Support/Environment.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

/// What the desktop gives a start so that the window it brings up may take the focus from the
/// application the user is in: the xdg-activation token of a Wayland session (XDG_ACTIVATION_TOKEN) and
/// the startup notification id of X11 (DESKTOP_STARTUP_ID). Either may be missing; a launcher in a
/// session with both may give both. A value that is no token (empty, longer than `maximumLength`, or
/// holding anything but printable ASCII without spaces) is left out.
struct ActivationToken {
    static constexpr std::size_t maximumLength = 512;
    static constexpr const char* xdgActivationVariable = "XDG_ACTIVATION_TOKEN";
    static constexpr const char* startupIdVariable = "DESKTOP_STARTUP_ID";

    std::string xdgActivationToken;
    std::string startupId;

    bool empty() const { return xdgActivationToken.empty() && startupId.empty(); }
    bool operator==(const ActivationToken&) const = default;

    static bool isToken(std::string_view value);
    /// The tokens among `environment`'s variables.
    static ActivationToken fromEnvironment(const Environment& environment);
    /// The tokens of this process's start, taken out of its environment, so that neither Qt (which would
    /// spend them on whichever window shows first) nor a child process is given them. Only before any
    /// other thread runs.
    static ActivationToken takeFromThisProcess();
};

} // namespace velto
