#include "VeltoDevice/Keys/P256PrivateKey.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixedSigningKey.hpp"
#include "HexBytes.hpp"

namespace velto {
namespace {

// Signing is set up once per key and copied for each signature: every signature, from the key or a
// copy of it, on any thread, must stand on its own message alone.
TEST(P256PrivateKey, EverySignatureOfOneKeyVerifiesForItsOwnMessageOnly) {
    const auto key = P256PrivateKey::generate();
    const auto publicKey = key.publicKey();
    constexpr int threads = 4;
    constexpr int each = 25;
    std::vector<std::vector<std::pair<Bytes, P256Signature>>> signed_(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&signed_, t, copy = key] {
            for (int i = 0; i < each; ++i) {
                auto data = toBytes("proof " + std::to_string(t) + "." + std::to_string(i));
                signed_[static_cast<std::size_t>(t)].emplace_back(data, copy.signature(data));
            }
        });
    }
    for (auto& worker : workers)
        worker.join();

    std::vector<std::pair<Bytes, P256Signature>> all;
    for (const auto& batch : signed_)
        all.insert(all.end(), batch.begin(), batch.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * each));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& [data, signature] = all[i];
        EXPECT_TRUE(publicKey.isValidSignature(signature, data)) << i;
        const auto& other = all[(i + 1) % all.size()].first;
        EXPECT_FALSE(publicKey.isValidSignature(signature, other)) << i;
    }
    // The same message twice: a fresh nonce each time.
    auto data = toBytes("the same proof");
    EXPECT_NE(key.signature(data).rawRepresentation(), key.signature(data).rawRepresentation());
}

// What the keyring holds opens only as a key whose signatures its public key verifies; the public
// point may be stored in either form.
TEST(P256PrivateKey, ADataRepresentationOpensAsAKeyThatSignsForItsPublicKey) {
    const auto known = testing::FixedSigningKey::known().privateKey();
    const auto stored = known.dataRepresentation();
    // The DER: the private value from byte 7, the uncompressed public point in the last 65.
    auto withOtherPoint = stored;
    const auto other = P256PrivateKey::generate().dataRepresentation();
    std::copy(other.end() - 65, other.end(), withOtherPoint.end() - 65);
    auto withZero = stored;
    std::fill(withZero.begin() + 7, withZero.begin() + 39, 0);
    struct Case {
        const char* name;
        Bytes data;
        bool opens;
    };
    const Case cases[] = {
        {"as written", stored, true},
        {"its point compressed",
         testing::hexBytes(
             "3057020101042046fb2abb0f13575fddc08715b7dae326cc011e49ef35ec146603c2b2a3f16e53a00a06082a86"
             "48ce3d030107a12403220002919998ae8be72edd635f9d44622fa996b0e7dd288c51d28f256e0f3a42d74070"),
         true},
        {"another key's point", withOtherPoint, false},
        {"a private value of 0", withZero, false},
    };
    const auto proof = toBytes("proof");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = P256PrivateKey::fromDataRepresentation(c.data);
        ASSERT_EQ(key.has_value(), c.opens);
        if (!key)
            continue;
        EXPECT_EQ(key->publicKey(), known.publicKey());
        EXPECT_TRUE(key->publicKey().isValidSignature(key->signature(proof), proof));
        EXPECT_EQ(P256PrivateKey::fromDataRepresentation(key->dataRepresentation())->dataRepresentation(),
                  key->dataRepresentation());
    }
}

} // namespace
} // namespace velto
