#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

/// The tray icon's drawings installed as symbolic icons of the desktop's theme, one for each state, in
/// the user's icons folder beside the application's own icon ($XDG_DATA_HOME/icons/hicolor/scalable/
/// apps), where every theme finds them: a StatusNotifier host looks the item's icon name up there and
/// draws it in its bar's ink. Written only where the file holds other bytes, so that a host's cache of
/// the folder stays good.
struct TrayIconInstallation {
    static constexpr const char* folder = "hicolor/scalable/apps";

    /// Where the application's drawing of an icon name is (a file or a resource), when it has one.
    using Drawings = std::function<std::optional<QString>(std::string_view name)>;

    /// Installs the drawing of each of `names` under `icons` (the icons folder); the names of the files
    /// written. Throws FileError (or std::runtime_error for a drawing that is missing from the application).
    static std::vector<std::string> install(const std::filesystem::path& icons,
                                            const std::set<std::string>& names, const Drawings& drawings);
    /// `install` into $XDG_DATA_HOME/icons; a failure is logged, and the tray keeps its pixmaps.
    static void installForThisUser(const std::set<std::string>& names, const Drawings& drawings);
};

} // namespace velto
