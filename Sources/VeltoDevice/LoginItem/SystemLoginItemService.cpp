/*
 * Keeps the application's XDG autostart entry. state reads the entry file, the new name else the
 * earlier one, and compares its Exec with the one entry() builds; registerItem writes it,
 * unregisterItem deletes both names, and rewriteEarlierEntry moves an older entry to this
 * version's Exec and name. The Folders fixed at construction decide every path, and the second
 * constructor takes them from the XDG homes. Installing the icon and removing the earlier entry
 * only log their failures, while writing and deleting the entry throw.
 */
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include "VeltoDevice/LoginItem/ApplicationDesktopEntry.hpp"
#include "VeltoDevice/LoginItem/LoginItemError.hpp"
#include "VeltoDevice/Support/DetachedProcessLauncher.hpp"
#include "VeltoDevice/Support/FileError.hpp"
#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Support/Log.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"

#include <stdexcept>
#include <system_error>

namespace velto {

namespace {

/// An icon file larger than this is no icon of ours.
constexpr std::size_t maximumIconSize = 1024 * 1024;

// Desktop entry booleans: "true" or "1" and "false" or "0"; a missing key is neither, so an absent
// Hidden does not hide and an absent X-GNOME-Autostart-enabled does not switch off.
bool isTrue(const std::optional<std::string>& value) {
    return value == "true" || value == "1";
}

bool isFalse(const std::optional<std::string>& value) {
    return value == "false" || value == "0";
}

// Logs the failure and returns false, so catch blocks can return its result directly.
bool openingFailed(const std::exception& error) {
    Logger("app").error(std::string("could not open the autostart folder: ") + error.what());
    return false;
}

} // namespace

SystemLoginItemService::SystemLoginItemService(std::filesystem::path executable, Folders folders)
    : executable_(std::move(executable)), folders_(std::move(folders)) {}

// The folder lookups run here, so a missing home folder throws at construction.
SystemLoginItemService::SystemLoginItemService(std::filesystem::path executable,
                                               std::optional<std::filesystem::path> iconSource)
    : SystemLoginItemService(std::move(executable),
                             Folders{autostartFolder(), iconsFolder(), std::move(iconSource)}) {}

std::filesystem::path SystemLoginItemService::autostartFolder() {
    auto config = UserFolders::configHome();
    if (!config)
        throw FileError::noHomeFolder();
    return *config / "autostart";
}

std::filesystem::path SystemLoginItemService::iconsFolder() {
    auto data = UserFolders::dataHome();
    if (!data)
        throw FileError::noHomeFolder();
    return *data / "icons";
}

std::optional<DesktopEntry> SystemLoginItemService::entry() const {
    return ApplicationDesktopEntry::make(executable_.string(), loginArgument,
                                         folders_.iconSource.has_value());
}

// symlink_status counts a dangling symlink as present, and an error_code makes a status failure
// count as absent instead of throwing. With only the earlier file present, the earlier file is
// read.
std::filesystem::path SystemLoginItemService::readEntryFile() const {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(entryFile(), error)) &&
        std::filesystem::exists(std::filesystem::symlink_status(earlierEntryFile(), error)))
        return earlierEntryFile();
    return entryFile();
}

LoginItemState SystemLoginItemService::state() const {
    auto ours = entry();
    if (!ours)
        return LoginItemState::unavailable;
    auto text = files::readBounded(readEntryFile(), DesktopEntry::maximumFileSize);
    auto found = text ? DesktopEntry::parse(*text) : std::nullopt;
    // A missing, unreadable or unparsable file counts as off, as does a hidden or disabled entry.
    if (!found || isTrue(found->value("Hidden")) || isFalse(found->value("X-GNOME-Autostart-enabled")))
        return LoginItemState::off;
    auto exec = found->value("Exec");
    // An exact Exec match is on; otherwise only the program counts, so an entry starting this
    // executable without --at-login is still on.
    if (exec == ours->value("Exec"))
        return LoginItemState::on;
    // A path with "%" starts only through our launcher: an entry naming it directly never starts.
    auto program = exec ? DesktopEntry::execProgram(*exec) : std::nullopt;
    // When the path holds "%", only the exact match above can count as on.
    bool direct = executable_.string().find('%') == std::string::npos;
    return direct && program == executable_.string() ? LoginItemState::on : LoginItemState::off;
}

// Reads at most 1 MiB of the drawing and writes it only when it differs; any exception is logged
// and gives false.
bool SystemLoginItemService::installIcon(const std::filesystem::path& drawing,
                                         const std::filesystem::path& icons) {
    try {
        auto read = files::readBounded(drawing, maximumIconSize);
        if (!read)
            throw std::runtime_error("the application has no readable icon");
        files::writeIfDifferent(icons / iconPath, *read);
        return true;
    } catch (const std::exception& error) {
        Logger("app").error(std::string("could not install the application's icon: ") + error.what());
        return false;
    }
}

// The icon goes first and its failure is ignored; the earlier entry is removed only after the new
// one has been written.
void SystemLoginItemService::registerItem() {
    auto ours = entry();
    if (!ours)
        throw LoginItemError::unavailable();
    if (folders_.iconSource)
        installIcon(*folders_.iconSource, folders_.icons);
    files::createFolders(folders_.autostart);
    files::writeAtomically(entryFile(), ours->text());
    removeEarlierEntry();
}

void SystemLoginItemService::removeEarlierEntry() const {
    // The new entry decides from now on: one of the earlier name that stays is only listed twice.
    try {
        files::removeIfPresent(earlierEntryFile());
    } catch (const std::exception& error) {
        Logger("app").error(std::string("could not remove the login item's earlier entry: ") + error.what());
    }
}

void SystemLoginItemService::unregisterItem() {
    // A failure here throws before the earlier entry is tried.
    files::removeIfPresent(entryFile());
    files::removeIfPresent(earlierEntryFile());
}

// Works only on an entry that already counts as on, and does nothing when the new file already
// holds this Exec exactly.
bool SystemLoginItemService::rewriteEarlierEntry() {
    try {
        if (state() != LoginItemState::on)
            return false;
        const auto ours = entry();
        const auto file = readEntryFile();
        const auto text = files::readBounded(file, DesktopEntry::maximumFileSize);
        const auto found = text ? DesktopEntry::parse(*text) : std::nullopt;
        if (!ours || !found || (file == entryFile() && found->value("Exec") == ours->value("Exec")))
            return false;
        // Only the Exec line is ours to change: what the user or the desktop added to the entry (a
        // delay, a switch, a name in their language) stays as it is.
        const auto rewritten = DesktopEntry::withValue(*text, "Exec", *ours->value("Exec"));
        if (!rewritten)
            return false;
        if (folders_.iconSource)
            installIcon(*folders_.iconSource, folders_.icons);
        files::writeIfDifferent(entryFile(), *rewritten);
        removeEarlierEntry();
        return true;
    } catch (const std::exception& error) {
        Logger("app").error(std::string("could not rewrite the login item's entry: ") + error.what());
        return false;
    }
}

// The opener gets the autostart folder as its only argument.
bool SystemLoginItemService::openFolder(boost::asio::any_io_executor executor, const Environment& environment,
                                        const std::filesystem::path& opener) const {
    try {
        files::createFolders(folders_.autostart);
        DetachedProcessLauncher(std::move(executor), environment)
            .start({opener.string(), folders_.autostart.string()});
        return true;
    } catch (const std::exception& error) {
        return openingFailed(error);
    }
}

bool SystemLoginItemService::openSystemSettings(boost::asio::any_io_executor executor,
                                                const Environment& environment) {
    try {
        // A throwaway service with no executable and no icon, built only to reuse openFolder;
        // openFolder catches its own errors, so only the FileError from autostartFolder reaches
        // here.
        return SystemLoginItemService({}, Folders{autostartFolder(), {}, std::nullopt})
            .openFolder(std::move(executor), environment);
    } catch (const FileError& error) {
        return openingFailed(error);
    }
}

} // namespace velto
