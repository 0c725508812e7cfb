#pragma once

#include "VeltoDevice/Harness/ProcessRunning.hpp"
#include "VeltoDevice/Support/DesktopEntry.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>

namespace velto {

/// The application's one desktop entry, "velto.desktop" in the applications folder: listed in the
/// desktop's menus (name, description, icon, categories), and the handler of enrollment links, starting
/// this copy's executable with "--" and the link. Starting it while the agent runs brings the agent
/// forward. Its name is the app id of every window, so that title bars, taskbars and the window
/// switcher find the entry's name and icon. Written by an installable copy when the file differs; it
/// replaces the hidden link handler of earlier versions, "app.velto.desktop.desktop", which goes once the
/// scheme's handler has moved over.
class ApplicationEntry {
public:
    static constexpr const char* entryName = "velto.desktop";
    static constexpr const char* earlierEntryName = "app.velto.desktop.desktop";
    /// The entry's name without ".desktop": Qt's desktop file name, the windows' app id.
    static constexpr const char* desktopFileName = "velto";
    static constexpr const char* scheme = "x-scheme-handler/velto";

    /// Where the entry goes; the icon's drawing (nothing: the entry names no icon) and the user's icons
    /// folder ($XDG_DATA_HOME/icons) that it is installed in.
    struct Folders {
        std::filesystem::path applications;
        std::filesystem::path icons;
        std::optional<std::filesystem::path> iconSource;
    };

    ApplicationEntry(std::filesystem::path executable, Folders folders);

    /// $XDG_DATA_HOME/applications and $XDG_DATA_HOME/icons (by default under ~/.local/share); nothing
    /// without a home.
    static std::optional<Folders> standardFolders(std::optional<std::filesystem::path> iconSource);

    std::filesystem::path file() const { return folders_.applications / entryName; }
    std::filesystem::path earlierFile() const { return folders_.applications / earlierEntryName; }
    /// The entry this copy writes; nothing when its executable's path cannot stand in an Exec line.
    std::optional<DesktopEntry> entry() const;

    /// Installs the icon (a copy that fails is logged), then writes the entry atomically when the file
    /// holds other text; true when it wrote. Throws FileError.
    bool writeIfDifferent() const;

    /// When no mimeapps.list of `environment`'s folders names an installed handler of the scheme, or the
    /// one it names is the earlier entry, makes this entry the handler with `xdgMime default`; then the
    /// earlier entry goes, unless it still handles the links (the claim failed). Never fails: a tool that
    /// cannot run, hangs, refuses or leaves no list naming the entry is logged ("app").
    boost::asio::awaitable<void> claimScheme(ProcessRunning& runner, Environment environment,
                                             std::filesystem::path xdgMime = "/usr/bin/xdg-mime") const;

private:
    /// Removes the earlier entry; a failure is logged.
    void removeEarlierEntry() const;

    std::filesystem::path executable_;
    Folders folders_;
};

} // namespace velto
