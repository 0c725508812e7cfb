/*
 * Builds the four kinds of KeyStoreError, each carrying its case, a status and a message, with the
 * user-facing text worked out once by describe and handed to the Error base. Only the keychain
 * case uses status and message; the other factories pass 0 and an empty message.
 */
#include "VeltoDevice/Keys/KeyStoreError.hpp"

#include "VeltoDevice/Support/OutsideText.hpp"

namespace velto {

namespace {

std::string describe(KeyStoreError::Case kind, int status, const std::string& message) {
    switch (kind) {
    case KeyStoreError::Case::keychain:
        // With an empty message the status stands in, for example "The login keyring refused the
        // device key: status 3."; otherwise the message is quoted through OutsideText.
        return "The login keyring refused the device key: " +
               (message.empty() ? "status " + std::to_string(status) : OutsideText::quoted(message)) + ".";
    case KeyStoreError::Case::secureEnclaveUnavailable:
        return "This computer cannot make a Velto device key.";
    case KeyStoreError::Case::keyCreationFailed:
        return "Velto could not create this computer's device key.";
    case KeyStoreError::Case::unreadableKey:
        return "The device key in the keyring no longer opens on this computer. Enroll it again.";
    }
    return {};
}

} // namespace

// The Error base is built before message_ takes the moved string, so describe still reads the
// caller's text.
KeyStoreError::KeyStoreError(Case kind, int status, std::string message)
    : Error(describe(kind, status, message)), kind_(kind), status_(status), message_(std::move(message)) {}

KeyStoreError KeyStoreError::keychain(int status, std::string message) {
    return {Case::keychain, status, std::move(message)};
}
KeyStoreError KeyStoreError::secureEnclaveUnavailable() {
    return {Case::secureEnclaveUnavailable, 0, {}};
}
KeyStoreError KeyStoreError::keyCreationFailed() {
    return {Case::keyCreationFailed, 0, {}};
}
KeyStoreError KeyStoreError::unreadableKey() {
    return {Case::unreadableKey, 0, {}};
}

} // namespace velto
