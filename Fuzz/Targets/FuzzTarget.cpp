/*
 * Holds the fixed table that pairs each fuzz target's name with its run function, and a lookup by
 * name over it.
 */
#include "Targets/FuzzTarget.hpp"

#include <algorithm>
#include <array>

#include "Targets/Targets.hpp"

namespace velto::fuzz {

std::span<const FuzzTarget> fuzzTargets() {
    // A function-local static constexpr array, so the span handed out points at storage that lives
    // for the whole program; callers see the targets in this order.
    static constexpr std::array targets = {
        FuzzTarget{"server-frames", runServerFrame},
        FuzzTarget{"runner-lines", runRunnerLine},
        FuzzTarget{"enrollment-links", runEnrollmentLink},
        FuzzTarget{"enrollment-codes", runEnrollmentCode},
        FuzzTarget{"server-addresses", runServerAddress},
        FuzzTarget{"enrollment-files", runEnrollmentFile},
        FuzzTarget{"reply-bodies", runReplyBody},
        FuzzTarget{"reply-headers", runReplyHeaders},
        FuzzTarget{"info-plists", runInfoPlist},
        FuzzTarget{"connection-targets", runConnectionTarget},
        FuzzTarget{"pictures", runPicture},
        FuzzTarget{"display-texts", runDisplayText},
        FuzzTarget{"device-keys", runDeviceKey},
        FuzzTarget{"host-names", runHostName},
        FuzzTarget{"mimeapps-lists", runMimeAppsList},
        FuzzTarget{"portal-settings", runPortalSetting},
        FuzzTarget{"http-replies", runHTTPReply},
        FuzzTarget{"download-replies", runDownloadReply},
    };
    return targets;
}

const FuzzTarget* findFuzzTarget(std::string_view name) {
    auto targets = fuzzTargets();
    auto found = std::find_if(targets.begin(), targets.end(),
                              [&](const FuzzTarget& target) { return target.name == name; });
    // The pointer goes into that static table and stays valid for the program's lifetime; an
    // unknown name gives null, and with duplicate names the first entry would win.
    return found == targets.end() ? nullptr : &*found;
}

} // namespace velto::fuzz
