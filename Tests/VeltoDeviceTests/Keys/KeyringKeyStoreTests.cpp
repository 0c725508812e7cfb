/*
 * Runs `KeyringKeyStore` against an in-memory keyring that the fixture also holds, so a test can
 * write or corrupt stored bytes directly and see what the store reads back. `makeKey` only
 * generates a key and stores nothing. A test persists a key by writing its `dataRepresentation`
 * into a named item, after which `existingKey` on that name must reopen the same key. A missing
 * item gives `nullopt`, bytes that do not decode throw `unreadableKey`, and an error thrown by the
 * keyring read reaches the caller unchanged.
 */
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"

#include <gtest/gtest.h>

#include "InMemoryKeyring.hpp"

namespace velto::testing {
namespace {

// `store_` is built from `keyring_`, so `keyring_` must be declared first; declaration order gives
// that.
class KeyringKeyStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeyring> keyring_ = std::make_shared<InMemoryKeyring>();
    KeyringKeyStore store_{keyring_};
};

TEST_F(KeyringKeyStoreTest, AMadeKeySignsVerifiablyAndStoresNothing) {
    auto key = store_.makeKey();
    auto data = toBytes("GET https://velto.example/api");
    auto signature = key.signature(data);

    // 64 bytes is the raw P-256 signature form: r and s, 32 bytes each, side by side.
    EXPECT_EQ(signature.rawRepresentation().size(), 64u);
    EXPECT_TRUE(key.publicKey().isValidSignature(signature, data));
    // The message differs only in its last character, so the signature must bind to the exact
    // bytes.
    EXPECT_FALSE(key.publicKey().isValidSignature(signature, toBytes("GET https://velto.example/apj")));
    EXPECT_EQ(key.publicKey(), key.privateKey().publicKey());
    EXPECT_TRUE(keyring_->contents().empty());
}

TEST_F(KeyringKeyStoreTest, EveryMadeKeyIsNew) {
    EXPECT_NE(store_.makeKey().publicKey(), store_.makeKey().publicKey());
}

TEST_F(KeyringKeyStoreTest, AStoredKeyReopensAsTheSameKey) {
    auto key = store_.makeKey();
    keyring_->item("device-1")->write(key.dataRepresentation());

    auto reopened = store_.existingKey("device-1");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->publicKey(), key.publicKey());
    EXPECT_EQ(reopened->dataRepresentation(), key.dataRepresentation());
    auto data = toBytes("proof");
    EXPECT_TRUE(key.publicKey().isValidSignature(reopened->signature(data), data));
}

TEST_F(KeyringKeyStoreTest, NothingStoredIsNothing) {
    // Lookup goes by item name only: a key stored under "other" must not answer for another name.
    EXPECT_EQ(store_.existingKey("device-without-key"), std::nullopt);
    keyring_->item("other")->write(store_.makeKey().dataRepresentation());
    EXPECT_EQ(store_.existingKey("device-without-key"), std::nullopt);
}

TEST_F(KeyringKeyStoreTest, BytesThatAreNotAKeyAreUnreadable) {
    auto valid = store_.makeKey().dataRepresentation();
    Bytes truncated(valid.begin(), valid.end() - 1);
    Bytes extended = valid;
    extended.push_back(0x00);
    // Empty, not a key, one byte short and one byte over: a decoder that accepted a prefix or
    // ignored trailing bytes would fail one of these.
    const Bytes cases[] = {{}, toBytes("not a key"), truncated, extended};
    for (const auto& data : cases) {
        keyring_->item("device-1")->write(data);
        try {
            (void)store_.existingKey("device-1");
            ADD_FAILURE() << "expected unreadableKey for " << data.size() << " bytes";
        } catch (const KeyStoreError& error) {
            EXPECT_EQ(error, KeyStoreError::unreadableKey());
        }
    }
}

TEST_F(KeyringKeyStoreTest, AReadErrorIsPassedOnUnchanged) {
    // The item is set to throw on read; `existingKey` must let that same error out rather than
    // turn it into `unreadableKey` or `nullopt`.
    keyring_->storage("device-1")
        ->failReads(std::make_exception_ptr(KeyStoreError::keychain(-25308, "locked")));
    try {
        (void)store_.existingKey("device-1");
        FAIL() << "expected the read error";
    } catch (const KeyStoreError& error) {
        EXPECT_EQ(error, KeyStoreError::keychain(-25308, "locked"));
    }
}

} // namespace
} // namespace velto::testing
