#pragma once

#include "VeltoDevice/Support/DesktopEntry.hpp"

#include <optional>
#include <string_view>

namespace velto {

/// The fields every desktop entry of the application starts with (the launcher's and the login item's):
/// its type, name and description, the Exec line that starts the executable with `arguments`, and the
/// themed icon's name where the icon is installed.
struct ApplicationDesktopEntry {
    /// Nothing when the executable's path cannot stand in an Exec line.
    static std::optional<DesktopEntry> make(std::string_view executable, std::string_view arguments,
                                            bool namesIcon);
};

} // namespace velto
