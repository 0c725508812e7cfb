#include "VeltoDevice/Keys/KeyringKeyStore.hpp"

#include "VeltoDevice/Keys/KeyStoreError.hpp"

namespace velto {

SoftwareDeviceKey KeyringKeyStore::makeKey() const {
    // A software key is always at hand here, so secureEnclaveUnavailable is never reported.
    try {
        return SoftwareDeviceKey(P256PrivateKey::generate());
    } catch (const std::exception&) {
        throw KeyStoreError::keyCreationFailed();
    }
}

std::optional<SoftwareDeviceKey> KeyringKeyStore::existingKey(const std::string& deviceId) const {
    auto data = keyring_->item(deviceId)->read();
    if (!data)
        return std::nullopt;
    auto privateKey = P256PrivateKey::fromDataRepresentation(*data);
    if (!privateKey)
        throw KeyStoreError::unreadableKey();
    return SoftwareDeviceKey(std::move(*privateKey));
}

} // namespace velto
