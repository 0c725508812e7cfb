/*
 * Builds and installs the application's desktop entry and moves the velto link scheme over to it.
 * entry() extends the library's base entry with categories, the scheme's MIME type and startup
 * hints. writeIfDifferent installs the icon and rewrites the file only when its text changed.
 * claimScheme, a coroutine, asks DefaultApplications which entry handles the scheme, runs xdg-mime
 * only when needed, reads the lists back to check the result and then clears out the earlier
 * entry.
 */
#include "VeltoDesktop/System/ApplicationEntry.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/DefaultApplications.hpp"
#include "VeltoDevice/LoginItem/ApplicationDesktopEntry.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"

#include <chrono>
#include <exception>

namespace velto {

namespace {

// The limit handed to the runner for one xdg-mime run.
constexpr std::chrono::seconds xdgMimeTimeout{10};

} // namespace

ApplicationEntry::ApplicationEntry(std::filesystem::path executable, Folders folders)
    : executable_(std::move(executable)), folders_(std::move(folders)) {}

std::optional<ApplicationEntry::Folders>
ApplicationEntry::standardFolders(std::optional<std::filesystem::path> iconSource) {
    auto data = UserFolders::dataHome();
    if (!data)
        return std::nullopt;
    return Folders{*data / "applications", *data / "icons", std::move(iconSource)};
}

std::optional<DesktopEntry> ApplicationEntry::entry() const {
    // %u is the desktop's blank for one URL; the "--" ahead of it marks the end of options before
    // the link. The last argument says whether the entry names an icon.
    auto made = ApplicationDesktopEntry::make(executable_.string(), "-- %u", folders_.iconSource.has_value());
    if (!made)
        return std::nullopt;
    // MimeType lists the scheme so that the desktop counts this entry among those able to open
    // velto links.
    made->fields.insert(made->fields.end(), {{"Categories", "Development;Network;"},
                                             {"MimeType", std::string(scheme) + ";"},
                                             // X11's WM_CLASS, which Qt takes from the application's name.
                                             {"StartupWMClass", "Velto"},
                                             {"StartupNotify", "true"},
                                             {"Terminal", "false"}});
    return made;
}

bool ApplicationEntry::writeIfDifferent() const {
    auto ours = entry();
    if (!ours)
        return false;
    // The icon goes in before the entry that may name it; a failed copy is logged inside
    // installIcon rather than thrown, so the entry is still written.
    if (folders_.iconSource)
        SystemLoginItemService::installIcon(*folders_.iconSource, folders_.icons);
    return files::writeIfDifferent(file(), ours->text());
}

void ApplicationEntry::removeEarlierEntry() const {
    try {
        files::removeIfPresent(earlierFile());
    } catch (const std::exception& error) {
        appLog().error(std::string("could not remove the earlier link handler's entry: ") + error.what());
    }
}

boost::asio::awaitable<void> ApplicationEntry::claimScheme(ProcessRunning& runner, Environment environment,
                                                           std::filesystem::path xdgMime) const {
    std::exception_ptr failure;
    bool claimed = false;
    try {
        auto handler = DefaultApplications::handler(scheme, environment);
        // Another installed handler, including this entry itself, is left in place and only the
        // earlier entry is removed; xdg-mime runs only when no handler is found or the earlier one
        // is.
        if (handler && *handler != earlierEntryName) {
            removeEarlierEntry();
            co_return;
        }
        std::vector<std::string> choosing{"default", entryName, scheme};
        auto making = runner.run(xdgMime, std::move(choosing), environment, xdgMimeTimeout, std::nullopt);
        auto made = co_await std::move(making);
        // A zero exit is not trusted alone: the handler is read back from the lists, and only a
        // match with entryName counts as claimed.
        if (made.exitCode != 0) {
            appLog().error("could not make Velto the handler of its links: xdg-mime exited " +
                           std::to_string(made.exitCode));
        } else if (DefaultApplications::handler(scheme, environment) != entryName) {
            appLog().error("could not make Velto the handler of its links: xdg-mime named it in no "
                           "mimeapps.list");
        } else {
            claimed = true;
            appLog().info("Velto now opens enrollment links");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure))
        co_return;
    if (failure)
        appLog().error("could not make Velto the handler of its links: " + describe(failure));
    // The earlier entry stays only while the lists still make it the installed handler, so a
    // failed claim never takes the links' current handler away; a claim that succeeded removes it
    // at once.
    if (claimed || DefaultApplications::handler(scheme, environment) != earlierEntryName)
        removeEarlierEntry();
}

} // namespace velto
