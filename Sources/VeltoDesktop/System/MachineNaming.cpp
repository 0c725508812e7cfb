/*
 * Picks this machine's name: the pretty name, else the host name, else a fallback text; an empty
 * name counts as none.
 */
#include "VeltoDesktop/System/MachineNaming.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

std::string MachineNaming::machineName() {
    if (auto pretty = prettyName(); pretty && !pretty->empty())
        return *pretty;
    if (auto host = hostName(); host && !host->empty())
        return *host;
    return UserTexts::machineNameFallback().toStdString();
}

} // namespace velto
