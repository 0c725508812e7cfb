/*
 * Builds ConnectionError values, each holding its case, its text and its code, plus a message that
 * describe writes from all three. The named factories fill in only what their own case uses and
 * leave the text empty and the code 0 otherwise. forClose picks a case from a close code, and
 * forRefusedUpgrade picks one from an HTTP status and an authenticate header.
 */
#include "VeltoDevice/Server/ConnectionError.hpp"

#include "VeltoDevice/Support/OutsideText.hpp"

namespace velto {

namespace {

// Only upgradeRefused quotes its text through OutsideText::quoted. dropped appends its text as it
// is, and closedByServer shows only the code.
std::string describe(ConnectionError::Case kind, const std::string& text, int code) {
    using Case = ConnectionError::Case;
    switch (kind) {
    case Case::upgradeRefused:
        return "Velto refused the connection's proof (" + OutsideText::quoted(text) + ").";
    case Case::closedByServer:
        return "Velto closed the connection (" + std::to_string(code) + ").";
    case Case::dropped:
        return "The connection to Velto dropped: " + text;
    case Case::revoked:
        return "Velto no longer accepts this computer. It may have been revoked in Devices; enroll it again.";
    case Case::replaced:
        return "Another Velto app took over this computer's connection.";
    case Case::renewalMissed:
        return "Velto closed the connection because this computer renewed it too late.";
    case Case::welcomeTimedOut:
        return "Velto did not answer this computer's hello.";
    case Case::renewalUnanswered:
        return "Velto stopped answering this computer's renewals.";
    }
    return {};
}

} // namespace

// describe receives the text while it is still whole. The Error base is initialised before any
// member, so the later move into text_ cannot empty the text first.
ConnectionError::ConnectionError(Case kind, std::string text, int code)
    : Error(describe(kind, text, code)), kind_(kind), text_(std::move(text)), code_(code) {}

ConnectionError ConnectionError::upgradeRefused(std::string reason) {
    return {Case::upgradeRefused, std::move(reason), 0};
}
ConnectionError ConnectionError::closedByServer(int code) {
    return {Case::closedByServer, {}, code};
}
ConnectionError ConnectionError::dropped(std::string explanation) {
    return {Case::dropped, std::move(explanation), 0};
}
ConnectionError ConnectionError::revoked() {
    return {Case::revoked, {}, 0};
}
ConnectionError ConnectionError::replaced() {
    return {Case::replaced, {}, 0};
}
ConnectionError ConnectionError::renewalMissed() {
    return {Case::renewalMissed, {}, 0};
}
ConnectionError ConnectionError::welcomeTimedOut() {
    return {Case::welcomeTimedOut, {}, 0};
}
ConnectionError ConnectionError::renewalUnanswered() {
    return {Case::renewalUnanswered, {}, 0};
}

// Close codes 4001, 4003 and 4408 have their own cases. Any other code, 1000 for example, becomes
// closedByServer(1000), whose message reads "Velto closed the connection (1000).".
ConnectionError ConnectionError::forClose(int code) {
    switch (code) {
    case 4001:
        return replaced();
    case 4003:
        return revoked();
    case 4408:
        return renewalMissed();
    default:
        return closedByServer(code);
    }
}

// Any status other than 401 counts as a dropped connection, so a 403 gives "The connection to
// Velto dropped: HTTP 403". For a 401, use_dpop_nonce is searched for before invalid_dpop_proof,
// which means a header naming both is read as the nonce case.
ConnectionError ConnectionError::forRefusedUpgrade(int status,
                                                   const std::optional<std::string>& authenticate) {
    if (status != 401)
        return dropped("HTTP " + std::to_string(status));
    // A missing header is read as empty text, which matches neither search, so a 401 without one
    // ends as revoked.
    const std::string header = authenticate.value_or("");
    if (header.find("use_dpop_nonce") != std::string::npos)
        return upgradeRefused("use_dpop_nonce");
    if (header.find("invalid_dpop_proof") != std::string::npos)
        return upgradeRefused("invalid_dpop_proof");
    return revoked();
}

} // namespace velto
