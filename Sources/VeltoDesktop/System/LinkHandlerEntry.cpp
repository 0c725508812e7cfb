/*
 * Writes a hidden desktop entry that opens this app's link scheme with its executable, and asks
 * xdg-mime to make that entry the scheme's handler. `writeIfDifferent` rewrites the file only when
 * its text has changed. `claimScheme` leaves a scheme that already has a handler alone, and
 * otherwise runs xdg-mime. It then judges success by reading the handler again, and logs its
 * failures instead of throwing them.
 */
#include "VeltoDesktop/System/LinkHandlerEntry.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/DefaultApplications.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"

#include <chrono>
#include <exception>

namespace velto {

namespace {

// The longest one xdg-mime run may take before the runner gives up on it.
constexpr std::chrono::seconds xdgMimeTimeout{10};

} // namespace

LinkHandlerEntry::LinkHandlerEntry(std::filesystem::path executable, std::filesystem::path applicationsFolder)
    : executable_(std::move(executable)), folder_(std::move(applicationsFolder)) {}

// Nothing when the data home cannot be found, so no entry path is guessed.
std::optional<std::filesystem::path> LinkHandlerEntry::standardFolder() {
    auto data = UserFolders::dataHome();
    if (!data)
        return std::nullopt;
    return *data / "applications";
}

// Nothing when the executable cannot be written as an Exec command; the link the desktop opens
// takes the place of %u, after "--".
std::optional<DesktopEntry> LinkHandlerEntry::entry() const {
    auto exec = DesktopEntry::execCommand(executable_.string());
    if (!exec)
        return std::nullopt;
    return DesktopEntry{{{"Type", "Application"},
                         {"Name", "Velto"},
                         {"Exec", *exec + " -- %u"},
                         {"MimeType", std::string(scheme) + ";"},
                         {"NoDisplay", "true"},
                         {"Terminal", "false"}}};
}

// Returns whether the file was written; an entry whose text already matches is not rewritten.
bool LinkHandlerEntry::writeIfDifferent() const {
    auto ours = entry();
    if (!ours)
        return false;
    const auto text = ours->text();
    if (files::readBounded(file(), DesktopEntry::maximumFileSize, false) == text)
        return false;
    files::createFolders(folder_);
    files::writeAtomically(file(), text);
    return true;
}

boost::asio::awaitable<void> LinkHandlerEntry::claimScheme(ProcessRunning& runner, Environment environment,
                                                           std::filesystem::path xdgMime) {
    std::exception_ptr failure;
    try {
        // Any handler already set, this entry or another, ends the claim here.
        if (DefaultApplications::handler(scheme, environment))
            co_return;
        std::vector<std::string> choosing{"default", entryName, scheme};
        auto making = runner.run(xdgMime, std::move(choosing), environment, xdgMimeTimeout, std::nullopt);
        auto made = co_await std::move(making);
        // A zero exit is not enough: success also needs the handler read back to be this entry.
        if (made.exitCode != 0) {
            appLog().error("could not make Velto the handler of its links: xdg-mime exited " +
                           std::to_string(made.exitCode));
        } else if (DefaultApplications::handler(scheme, environment) != entryName) {
            appLog().error("could not make Velto the handler of its links: xdg-mime named it in no "
                           "mimeapps.list");
        } else {
            appLog().info("Velto now opens enrollment links");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation ends the claim without a log line; no failure leaves this coroutine.
    if (failure && !isCancellation(failure))
        appLog().error("could not make Velto the handler of its links: " + describe(failure));
}

} // namespace velto
