/*
 * Stores the input as the single blob of a stand-alone keyring and opens it through
 * KeyringKeyStore. existingKey may only throw an unreadable-key error, and then P256PrivateKey
 * must refuse the same bytes too. Otherwise the returned key's data representation must reopen to
 * identical bytes and the same public key, and its signature must verify under that public key.
 */
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"

#include <memory>
#include <optional>
#include <string>

#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

/// A keyring holding one blob, the input, as the login keyring holds a device's key.
class OneBlobKeyring final : public DeviceKeyring {
public:
    explicit OneBlobKeyring(Bytes blob) : storage_(std::make_shared<Storage>(std::move(blob))) {}

    // The item name is ignored, so every lookup gets the same storage and sees any write the store
    // makes.
    std::shared_ptr<DeviceKeyStorage> item(const std::string&) const override { return storage_; }

private:
    struct Storage final : DeviceKeyStorage {
        explicit Storage(Bytes stored) : blob(std::move(stored)) {}
        std::optional<Bytes> read() const override { return blob; }
        void write(const Bytes& data) override { blob = data; }
        // Removal leaves an empty blob, not a missing item, so read still returns a value
        // afterwards.
        void remove() override { blob.clear(); }
        Bytes blob;
    };

    std::shared_ptr<Storage> storage_;
};

} // namespace

void runDeviceKey(std::string_view input) {
    const KeyringKeyStore store(std::make_shared<OneBlobKeyring>(toBytes(input)));
    std::optional<SoftwareDeviceKey> key;
    try {
        key = store.existingKey("device");
    } catch (const KeyStoreError& error) {
        require(error.kind() == KeyStoreError::Case::unreadableKey, "a stored key fails only as unreadable");
        require(!P256PrivateKey::fromDataRepresentation(toBytes(input)), "an unreadable key does not open");
        return;
    }
    // Neither throwing nor returning a key would mean a blob that is present was treated as no key
    // at all.
    require(key.has_value(), "a stored blob opens as a key or fails");

    // What is stored again opens as the same key, which signs what its public key verifies.
    const auto stored = key->dataRepresentation();
    auto reopened = P256PrivateKey::fromDataRepresentation(stored);
    require(reopened.has_value(), "a key's data representation opens");
    require(reopened->dataRepresentation() == stored, "a key's data representation opens to itself");
    const auto publicKey = key->publicKey();
    require(reopened->publicKey() == publicKey, "a reopened key has the same public key");
    const auto proof = toBytes("a proof of possession");
    require(publicKey.isValidSignature(key->signature(proof), proof),
            "a key's signature verifies under its public key");
}

} // namespace velto::fuzz
