#pragma once

#include "VeltoDevice/LoginItem/LoginItemService.hpp"
#include "VeltoDevice/Support/DesktopEntry.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace velto {

/// The login item as an XDG autostart entry, "velto.desktop" in the autostart folder (the name of the
/// application's entry), that starts this copy's executable with `loginArgument` and carries the name, a
/// description and the application's icon, which registering installs where the icon theme finds it,
/// so that the desktop's startup settings list it as Velto. An entry of the earlier name,
/// "app.velto.desktop.desktop", is read while no entry of the new name is there, and goes when the new
/// one is written or the item is unregistered. needsApproval never occurs here.
class SystemLoginItemService final : public LoginItemService {
public:
    static constexpr const char* entryName = "velto.desktop";
    static constexpr const char* earlierEntryName = "app.velto.desktop.desktop";
    /// The argument that tells the executable it was started at login.
    static constexpr const char* loginArgument = "--at-login";
    /// The themed icon's name, and its file under an icons folder.
    static constexpr const char* iconName = "velto";
    static constexpr const char* iconPath = "hicolor/scalable/apps/velto.svg";

    /// Where the entry and the icon go, and the icon's drawing (nothing: the entry names no icon).
    struct Folders {
        std::filesystem::path autostart;
        /// The user's icons folder ($XDG_DATA_HOME/icons).
        std::filesystem::path icons;
        std::optional<std::filesystem::path> iconSource;
    };

    SystemLoginItemService(std::filesystem::path executable, Folders folders);
    /// The entry in $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart), the icon in
    /// $XDG_DATA_HOME/icons. Throws FileError::noHomeFolder.
    SystemLoginItemService(std::filesystem::path executable, std::optional<std::filesystem::path> iconSource);

    /// $XDG_CONFIG_HOME/autostart. Throws FileError::noHomeFolder.
    static std::filesystem::path autostartFolder();
    /// $XDG_DATA_HOME/icons. Throws FileError::noHomeFolder.
    static std::filesystem::path iconsFolder();

    const std::filesystem::path& executable() const { return executable_; }
    std::filesystem::path entryFile() const { return folders_.autostart / entryName; }
    std::filesystem::path earlierEntryFile() const { return folders_.autostart / earlierEntryName; }
    std::filesystem::path iconFile() const { return folders_.icons / iconPath; }

    /// The entry this copy writes; nothing when its executable's path cannot stand in an Exec line.
    std::optional<DesktopEntry> entry() const;

    /// on when the entry (of the earlier name while the new one is missing) is there, is neither hidden
    /// nor switched off, and its Exec starts this executable (for a path holding "%", only through the
    /// launcher of `DesktopEntry::execCommand`), whatever its arguments; unavailable when the executable
    /// cannot be named in an entry; off otherwise.
    LoginItemState state() const override;
    /// Installs the icon (a copy that fails is logged: the entry still starts the application), writes
    /// the entry atomically, making the folder, and removes an entry of the earlier name. Throws
    /// LoginItemError::unavailable or FileError.
    void registerItem() override;
    /// Removes the entry, under either name. Throws FileError.
    void unregisterItem() override;
    /// An entry that opens this copy at login as an earlier version wrote it (of the earlier name, or
    /// starting it without `loginArgument`) gets this version's Exec line, under the new name, the rest
    /// of its text kept as it is; true when it was rewritten. Never throws: a failure is logged and the
    /// entry stays as it was.
    bool rewriteEarlierEntry();
    /// Copies the application's drawing to the icon theme's folder under `icons` ("hicolor"), unless the
    /// same drawing is there; false, with an error log line, when it cannot.
    static bool installIcon(const std::filesystem::path& drawing, const std::filesystem::path& icons);

    /// Opens the autostart folder (made first when missing) with `opener`, the desktop's way to show
    /// what opens at login; the opener is not waited for (it is reaped on `executor`). False, with an
    /// error log line, when the folder cannot be made or the opener cannot start.
    bool openFolder(boost::asio::any_io_executor executor, const Environment& environment,
                    const std::filesystem::path& opener = "/usr/bin/xdg-open") const;
    /// `openFolder` of $XDG_CONFIG_HOME/autostart with xdg-open.
    static bool openSystemSettings(boost::asio::any_io_executor executor, const Environment& environment);

private:
    /// The entry that decides the state: the new one, else the earlier one.
    std::filesystem::path readEntryFile() const;
    /// Removes an entry of the earlier name; a failure is logged.
    void removeEarlierEntry() const;

    std::filesystem::path executable_;
    Folders folders_;
};

} // namespace velto
