/*
 * Builds ServerError values whose message describe writes from the case, a text and an HTTP
 * status. Each factory fills in only the field its case uses and leaves the text empty and the
 * status 0 otherwise.
 */
#include "VeltoDevice/Server/ServerError.hpp"

#include "VeltoDevice/Support/OutsideText.hpp"

namespace velto {

namespace {

// invalidAddress and insecureAddress quote the address through OutsideText::quoted, while
// unreachable appends its description as it is.
std::string describe(ServerError::Case kind, const std::string& text, int status) {
    switch (kind) {
    case ServerError::Case::invalidAddress:
        return OutsideText::quoted(text) + " is not a Velto address.";
    case ServerError::Case::insecureAddress:
        return OutsideText::quoted(text) + " is not https. Velto only talks to its server over https.";
    case ServerError::Case::unreachable:
        return "Velto could not be reached: " + text;
    case ServerError::Case::unexpectedStatus:
        return "Velto answered with HTTP " + std::to_string(status) + ".";
    case ServerError::Case::missingNonce:
        return "Velto did not issue a DPoP nonce.";
    case ServerError::Case::malformedResponse:
        return "Velto sent a response this app does not understand. It may need updating.";
    }
    return {};
}

} // namespace

// The Error base is built from the text before text_ takes it by move, because bases are
// initialised ahead of members.
ServerError::ServerError(Case kind, std::string text, int status)
    : Error(describe(kind, text, status)), kind_(kind), text_(std::move(text)), status_(status) {}

ServerError ServerError::invalidAddress(std::string text) {
    return {Case::invalidAddress, std::move(text), 0};
}
ServerError ServerError::insecureAddress(std::string url) {
    return {Case::insecureAddress, std::move(url), 0};
}
ServerError ServerError::unreachable(std::string description) {
    return {Case::unreachable, std::move(description), 0};
}
// For example, unexpectedStatus(503) gives the message "Velto answered with HTTP 503.".
ServerError ServerError::unexpectedStatus(int status) {
    return {Case::unexpectedStatus, {}, status};
}
ServerError ServerError::missingNonce() {
    return {Case::missingNonce, {}, 0};
}
ServerError ServerError::malformedResponse() {
    return {Case::malformedResponse, {}, 0};
}

} // namespace velto
