/*
 * Copies each named drawing into the icons folder's hicolor/scalable/apps as name.svg, reading it
 * through QFile so that a resource path works as well as a file.
 */
#include "VeltoDesktop/Desktop/TrayIconInstallation.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"
#include "VeltoDevice/Support/Files.hpp"

#include <QFile>
#include <stdexcept>

namespace velto {

std::vector<std::string> TrayIconInstallation::install(const std::filesystem::path& icons,
                                                       const std::set<std::string>& names,
                                                       const Drawings& drawings) {
    std::vector<std::string> written;
    const auto target = icons / folder;
    for (const auto& name : names) {
        // A drawing that is missing or cannot be opened stops the whole install, while files
        // already written for earlier names stay.
        auto source = drawings ? drawings(name) : std::nullopt;
        QFile file(source.value_or(QString()));
        if (!source || !file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the application has no drawing " + name);
        // Only changed files are listed; an up-to-date folder gives an empty list.
        if (files::writeIfDifferent(target / (name + ".svg"), file.readAll().toStdString()))
            written.push_back(name + ".svg");
    }
    return written;
}

void TrayIconInstallation::installForThisUser(const std::set<std::string>& names, const Drawings& drawings) {
    try {
        install(SystemLoginItemService::iconsFolder(), names, drawings);
    } catch (const std::exception& error) {
        appLog().error(std::string("could not install the tray's icons: ") + error.what());
    }
}

} // namespace velto
