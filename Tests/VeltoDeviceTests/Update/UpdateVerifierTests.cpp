#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Update/Ed25519PrivateKey.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"
#include "VeltoDevice/Update/UpdateVerifier.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velto {
namespace {

using Case = UpdateRefusal::Case;
using Offer = ServerMessage::UpdateOffer;

const std::string kDigest(64, 'a');
const std::string kURL = "https://downloads.velto.example/Velto-1.3.zip";

Bytes hex(std::string_view text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

struct Signed {
    Ed25519PrivateKey key = Ed25519PrivateKey::generate();

    std::string publicKey() const { return Base64::encode(key.publicKey().raw()); }

    /// An offer signed over its own texts, or over `signedURL` when given.
    Offer offer(std::string version, std::string sha256 = kDigest, std::string url = kURL,
                std::optional<std::string> signedURL = std::nullopt) const {
        auto signature = key.sign(UpdateVerifier::signedMessage(version, sha256, signedURL.value_or(url)));
        return Offer{std::move(version), std::move(url), std::move(sha256), Base64::encode(signature)};
    }
};

std::optional<Case> refusalOf(const UpdateVerifier& verifier, const Offer& offer) {
    try {
        verifier.verify(offer);
        return std::nullopt;
    } catch (const UpdateRefusal& refusal) {
        return refusal.kind();
    }
}

TEST(UpdateVerifier, SignsTheExactTextsAfterItsPrefix) {
    EXPECT_EQ(UpdateVerifier::signedMessage("1.3", "ab", "https://x/y"),
              "velto-desktop-update:v1\nmacos\n1.3\nab\nhttps://x/y");
}

TEST(UpdateVerifier, AcceptsASignedNewerOffer) {
    Signed signer;
    UpdateVerifier verifier("1.2.0", signer.publicKey());
    auto update = verifier.verify(signer.offer("1.3"));
    EXPECT_EQ(update.version.text(), "1.3");
    EXPECT_EQ(update.url.buffer(), kURL);
    EXPECT_EQ(update.sha256, kDigest);
    // The scheme in capitals passes, and is signed as written.
    EXPECT_EQ(refusalOf(verifier, signer.offer("1.3", kDigest, "HTTPS://downloads.velto.example/a.zip")),
              std::nullopt);
}

// Each row breaks one thing more than the previous rows allow, so the earlier check must win.
TEST(UpdateVerifier, RefusesWithTheFirstFailingCheck) {
    Signed signer;
    Signed other;
    struct Row {
        const char* name;
        std::string running;
        bool withKey;
        std::function<Offer()> offer;
        std::optional<Case> refusal;
    };
    auto garbage = [&](Offer offer) {
        offer.signature = "not a signature";
        return offer;
    };
    const Row rows[] = {
        {"unreadable version beats all", "1.2", true,
         [&] {
             return Offer{"v1.3", "http://x", "XYZ", "!"};
         },
         Case::unreadableVersion},
        {"same version", "1.2", true, [&] { return signer.offer("1.2"); }, Case::notNewer},
        {"same but for trailing zeros", "1.2", true, [&] { return signer.offer("1.2.0"); }, Case::notNewer},
        {"older", "1.2", true, [&] { return signer.offer("1.1.9"); }, Case::notNewer},
        {"unreadable running version counts as zero", "dev", true, [&] { return signer.offer("0.0.1"); },
         std::nullopt},
        {"zero offered to an unreadable running version", "dev", true, [&] { return signer.offer("0.0"); },
         Case::notNewer},
        {"http with an upper-case digest", "1.2", true,
         [&] { return signer.offer("1.3", std::string(64, 'A'), "http://downloads.velto.example/a.zip"); },
         Case::notHTTPS},
        {"no host", "1.2", true, [&] { return signer.offer("1.3", kDigest, "https:///Velto.zip"); },
         Case::notHTTPS},
        {"not a URL", "1.2", true, [&] { return signer.offer("1.3", kDigest, "https://exa mple/"); },
         Case::notHTTPS},
        // Addresses that parse, yet no download could connect to.
        {"an IPvFuture host", "1.2", true,
         [&] { return signer.offer("1.3", kDigest, "https://[v1.x]/a.zip"); }, Case::notHTTPS},
        {"a port run into letters", "1.2", true,
         [&] { return signer.offer("1.3", kDigest, "https://u.test:844AA"); }, Case::notHTTPS},
        {"port 0", "1.2", true, [&] { return signer.offer("1.3", kDigest, "https://u.test:0/a.zip"); },
         Case::notHTTPS},
        {"an IPv6 literal and a port", "1.2", true,
         [&] { return signer.offer("1.3", kDigest, "https://[::1]:8443/a.zip"); }, std::nullopt},
        {"one upper-case A", "1.2", true, [&] { return signer.offer("1.3", std::string(63, 'a') + "A"); },
         Case::malformedDigest},
        {"63 characters", "1.2", true, [&] { return signer.offer("1.3", std::string(63, 'a')); },
         Case::malformedDigest},
        {"65 characters", "1.2", true, [&] { return signer.offer("1.3", std::string(65, 'a')); },
         Case::malformedDigest},
        {"no key with a garbage signature", "1.2", false, [&] { return garbage(signer.offer("1.3")); },
         Case::noPublicKey},
        {"garbage signature", "1.2", true, [&] { return garbage(signer.offer("1.3")); }, Case::badSignature},
        {"trailing line break", "1.2", true,
         [&] {
             auto offer = signer.offer("1.3");
             offer.signature += "\n";
             return offer;
         },
         Case::badSignature},
        {"63 bytes", "1.2", true,
         [&] {
             auto offer = signer.offer("1.3");
             offer.signature = Base64::encode(Bytes(63, 1));
             return offer;
         },
         Case::badSignature},
        {"65 bytes", "1.2", true,
         [&] {
             auto offer = signer.offer("1.3");
             offer.signature = Base64::encode(Bytes(65, 1));
             return offer;
         },
         Case::badSignature},
        {"another key", "1.2", true, [&] { return other.offer("1.3"); }, Case::badSignature},
        {"signed over a percent-encoded url", "1.2", true,
         [&] {
             return signer.offer("1.3", kDigest, kURL, "https://downloads.velto.example/Velto%2D1.3.zip");
         },
         Case::badSignature},
        {"signed over a trailing slash", "1.2", true,
         [&] {
             return signer.offer("1.3", kDigest, "https://downloads.velto.example",
                                 "https://downloads.velto.example/");
         },
         Case::badSignature},
        {"signed over the lower-case scheme", "1.2", true,
         [&] {
             return signer.offer("1.3", kDigest, "HTTPS://downloads.velto.example/a",
                                 "https://downloads.velto.example/a");
         },
         Case::badSignature},
    };
    for (const auto& row : rows) {
        UpdateVerifier verifier(row.running, row.withKey ? std::optional(signer.publicKey()) : std::nullopt);
        EXPECT_EQ(refusalOf(verifier, row.offer()), row.refusal) << row.name;
    }
}

TEST(UpdateVerifier, RefusesABundleSignatureAsAnOfferSignature) {
    Signed signer;
    auto offer = signer.offer("1.3");
    // The same key over the same texts, but under the bundle manifest's prefix.
    auto message = UpdateVerifier::signedMessage(offer.version, offer.sha256, offer.url);
    message.replace(0, UpdateVerifier::messagePrefix.size(), "velto-desktop-bundle:v1\n");
    offer.signature = Base64::encode(signer.key.sign(message));
    EXPECT_EQ(refusalOf(UpdateVerifier("1.2", signer.publicKey()), offer), Case::badSignature);
}

TEST(UpdateVerifier, TakesOnlyAStrictStandardBase64RawKey) {
    Signed signer;
    auto key = signer.publicKey();
    EXPECT_TRUE(UpdateVerifier("1.2", key).publicKey().has_value());
    EXPECT_EQ(key.size(), 44u);
    for (std::string text : {key + "\n", " " + key, key.substr(0, 43), std::string(""),
                             Base64::encode(Bytes(31, 7)), Base64::encode(Bytes(33, 7))}) {
        EXPECT_FALSE(UpdateVerifier("1.2", text).publicKey().has_value()) << text;
    }
    EXPECT_FALSE(UpdateVerifier("1.2", std::nullopt).publicKey().has_value());
    EXPECT_EQ(UpdateVerifier("garbage", std::nullopt).runningVersion(), AppVersion::zero());
    EXPECT_EQ(UpdateVerifier("1.2.3", std::nullopt).runningVersion().text(), "1.2.3");
}

// RFC 8032, section 7.1, test 1: the empty message.
TEST(Ed25519, MatchesTheRFCVector) {
    auto key =
        Ed25519PrivateKey::fromSeed(hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->publicKey().raw(),
              hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    auto signature = hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61"
                         "e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_EQ(key->sign(""), signature);
    EXPECT_TRUE(key->publicKey().isValidSignature(signature, ""));
    signature[0] ^= 1;
    EXPECT_FALSE(key->publicKey().isValidSignature(signature, ""));
    EXPECT_FALSE(key->publicKey().isValidSignature(Bytes(64, 0), "x"));
    auto reread = Ed25519PrivateKey::fromPEM(key->pem());
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->publicKey().raw(), key->publicKey().raw());
    EXPECT_FALSE(
        Ed25519PrivateKey::fromPEM("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
}

} // namespace
} // namespace velto
