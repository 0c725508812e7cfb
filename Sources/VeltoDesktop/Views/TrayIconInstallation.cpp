/*
 * Copies the tray icon drawings from the application into an icon theme folder. Each presentation
 * state gives an icon name, and names shared by several states are written once. A file is
 * rewritten only when its bytes differ from the application's drawing. The names of the files
 * actually written are returned. `installForThisUser` targets the user's icons folder, logs any
 * failure and never throws.
 */
#include "VeltoDesktop/Views/TrayIconInstallation.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"
#include "VeltoDevice/Support/Files.hpp"

#include <QFile>
#include <set>
#include <stdexcept>

namespace velto {

namespace {

/// A drawing of ours is a few hundred bytes.
constexpr std::uintmax_t maximumDrawing = 64 * 1024;

} // namespace

std::vector<std::string> TrayIconInstallation::install(const std::filesystem::path& icons,
                                                       const BrandArtwork& artwork) {
    // A sorted set, so the names are handled, and listed in `written`, in alphabetical order.
    std::set<std::string> names;
    for (auto state : StatusIconPresentation::states())
        names.insert(StatusIconPresentation(state).iconName);
    std::vector<std::string> written;
    const auto target = icons / folder;
    for (const auto& name : names) {
        auto source = artwork.file(name);
        QFile file(source.value_or(QString()));
        // A missing drawing stops the loop, and files written before it stay in place.
        if (!source || !file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the application has no drawing " + name);
        const auto drawing = file.readAll().toStdString();
        const auto installed = target / (name + ".svg");
        // Only an exact byte match skips the write, so a file that is already up to date keeps its
        // modification time.
        if (files::readBounded(installed, maximumDrawing, false) == drawing)
            continue;
        // Folders are made only when something must be written, so an install that finds
        // everything current touches nothing.
        files::createFolders(target);
        files::writeAtomically(installed, drawing);
        written.push_back(name + ".svg");
    }
    return written;
}

void TrayIconInstallation::installForThisUser() {
    try {
        install(SystemLoginItemService::iconsFolder());
    } catch (const std::exception& error) {
        appLog().error(std::string("could not install the tray's icons: ") + error.what());
    }
}

} // namespace velto
