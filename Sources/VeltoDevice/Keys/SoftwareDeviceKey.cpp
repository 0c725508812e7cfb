/*
 * Forwards the DeviceSigningKey calls and the stored blob to the wrapped P256PrivateKey, adding no
 * checks and catching nothing.
 */
#include "VeltoDevice/Keys/SoftwareDeviceKey.hpp"

namespace velto {

P256PublicKey SoftwareDeviceKey::publicKey() const {
    return privateKey_.publicKey();
}

P256Signature SoftwareDeviceKey::signature(const Bytes& data) const {
    return privateKey_.signature(data);
}

Bytes SoftwareDeviceKey::dataRepresentation() const {
    return privateKey_.dataRepresentation();
}

} // namespace velto
