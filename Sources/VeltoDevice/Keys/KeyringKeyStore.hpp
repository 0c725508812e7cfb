#pragma once

#include "VeltoDevice/Keys/DeviceKeyring.hpp"
#include "VeltoDevice/Keys/SoftwareDeviceKey.hpp"

#include <memory>
#include <optional>
#include <string>

namespace velto {

/// Makes new device keys (software P-256 keys of OpenSSL) and reopens those stored in the login
/// keyring. It stores nothing itself.
class KeyringKeyStore {
public:
    explicit KeyringKeyStore(std::shared_ptr<DeviceKeyring> keyring) : keyring_(std::move(keyring)) {}

    const std::shared_ptr<DeviceKeyring>& keyring() const { return keyring_; }

    /// A fresh key; KeyStoreError::keyCreationFailed when none can be made.
    SoftwareDeviceKey makeKey() const;
    /// The key stored for `deviceId`, or nothing when none is stored. A read failure is passed on;
    /// stored bytes that do not open as a key are KeyStoreError::unreadableKey.
    std::optional<SoftwareDeviceKey> existingKey(const std::string& deviceId) const;

private:
    std::shared_ptr<DeviceKeyring> keyring_;
};

} // namespace velto
