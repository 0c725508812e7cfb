/*
 * Builds the shared desktop entry fields in a fixed order: Type, Name, Comment, Exec, then Icon
 * only when asked. Exec joins DesktopEntry::execCommand's form of the executable, one space, and
 * the arguments as given; when execCommand gives nothing, so does make.
 */
#include "VeltoDevice/LoginItem/ApplicationDesktopEntry.hpp"

#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <string>

namespace velto {

std::optional<DesktopEntry> ApplicationDesktopEntry::make(std::string_view executable,
                                                          std::string_view arguments, bool namesIcon) {
    auto exec = DesktopEntry::execCommand(executable);
    if (!exec)
        return std::nullopt;
    DesktopEntry made{{{"Type", "Application"},
                       {"Name", "Velto"},
                       {"Comment", "Lends this computer's coding agents to your Velto organizations"},
                       {"Exec", *exec + " " + std::string(arguments)}}};
    if (namesIcon)
        made.fields.emplace_back("Icon", SystemLoginItemService::iconName);
    return made;
}

} // namespace velto
