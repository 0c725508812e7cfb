/*
 * Builds a server's prompt text: its authority and full address, each passed through
 * DisplayText::line, plus the cleartext note only when the server reports cleartext.
 */
#include "VeltoDesktop/Presentation/ServerAuthority.hpp"

#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

ServerAuthority::ServerAuthority(const VeltoServer& server)
    : authority(DisplayText::line(server.authority())),
      address(DisplayText::line(server.baseURL().buffer())) {
    if (server.isCleartext())
        cleartextNote = UserTexts::cleartextNote();
}

} // namespace velto
