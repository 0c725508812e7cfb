#pragma once

#include "VeltoDesktop/Views/BrandArtwork.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velto {

/// The tray icon's drawings installed as symbolic icons of the desktop's theme, one for each state, in
/// the user's icons folder beside the application's own icon ($XDG_DATA_HOME/icons/hicolor/scalable/
/// apps), where every theme finds them: a StatusNotifier host looks the item's icon name up there and
/// draws it in its bar's ink. Written only where the file holds other bytes, so that a host's cache of
/// the folder stays good.
struct TrayIconInstallation {
    static constexpr const char* folder = "hicolor/scalable/apps";

    /// Installs every state's drawing under `icons` (the icons folder); the names of the files written.
    /// Throws FileError (or std::runtime_error for a drawing that is missing from the application).
    static std::vector<std::string> install(const std::filesystem::path& icons,
                                            const BrandArtwork& artwork = BrandArtwork());
    /// `install` into $XDG_DATA_HOME/icons; a failure is logged, and the tray keeps its pixmaps.
    static void installForThisUser();
};

} // namespace velto
