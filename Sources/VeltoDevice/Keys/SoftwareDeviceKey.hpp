#pragma once

#include "VeltoDevice/Keys/DeviceSigningKey.hpp"
#include "VeltoDevice/Keys/P256PrivateKey.hpp"

namespace velto {

/// The device key of one enrollment: a software P-256 key of OpenSSL, kept in the login keyring
/// as its data representation, the private key's DER encoding.
class SoftwareDeviceKey final : public DeviceSigningKey {
public:
    explicit SoftwareDeviceKey(P256PrivateKey privateKey) : privateKey_(std::move(privateKey)) {}

    const P256PrivateKey& privateKey() const { return privateKey_; }

    P256PublicKey publicKey() const override;
    /// Signs with the private key; its errors pass through unchanged.
    P256Signature signature(const Bytes& data) const override;
    /// The blob to store, opened again by KeyringKeyStore::existingKey.
    Bytes dataRepresentation() const;

private:
    P256PrivateKey privateKey_;
};

} // namespace velto
