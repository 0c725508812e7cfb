/*
 * End-to-end tests of DPoPHTTPClient over BeastHTTPTransport against the peer, which verifies each
 * proof and keeps counters. The fixture builds one VeltoServer, a signer over a fixed key, a
 * transport trusting the peer's authority and a NonceCache, and aims requests at the echo
 * endpoint, which reflects method, body, content type, nonce and key thumbprint. stats() fetches
 * the counters and fails the test if any proof was rejected. The tests cover nonce reuse across
 * requests, concurrent requests, nonce challenges and their single retry, nonce delivery by header
 * or body, and an untrusted certificate.
 */
#include "VeltoDevice/DPoP/DPoPProofSigner.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/HTTP/DPoPHTTPClient.hpp"
#include "VeltoDevice/HTTP/NonceCache.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"
#include "VeltoDevice/Support/Json.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "FixedSigningKey.hpp"

namespace velto {
namespace {

using namespace boost::asio::experimental::awaitable_operators;
using testing::AsyncTestLoop;
using testing::EndToEndPeer;
using testing::FixedSigningKey;

/// The real client over the real transport, against the peer that checks every proof with jose.
struct SignedClientTest : ::testing::Test {
    // Declared first because server, client and echo are initialised from its base URL and CA
    // file, and members initialise in declaration order.
    EndToEndPeer peer;
    AsyncTestLoop loop;
    VeltoServer server = VeltoServer::fromBaseURL(boost::urls::url(peer.baseURL()));
    DPoPProofSigner signer{std::make_shared<FixedSigningKey>()};
    DPoPHTTPClient client{
        server, signer,
        std::make_shared<BeastHTTPTransport>(BeastHTTPTransport::Options{.extraTrustAnchor = peer.caFile()}),
        std::make_shared<NonceCache>()};
    boost::urls::url echo{peer.baseURL() + "api/test/echo"};

    // The rejection check runs on every call, so each snapshot also asserts that no proof has been
    // refused so far.
    Json stats() {
        auto seen = peer.stats();
        EXPECT_EQ(seen["rejectedProofs"], 0) << "the peer refused: " << seen["rejections"].dump();
        return seen;
    }
};

// An unparsable body becomes an empty Json value.
Json bodyOf(const HTTPReply& reply) {
    return parseJson(reply.body).value_or(Json{});
}

// The counters below show one unsigned nonce request serving all three calls: each reply's nonce
// is cached and used by the next signed request.
TEST_F(SignedClientTest, OneNonceRequestThenEverySignedMethodIsAccepted) {
    auto got = loop.run(client.get(echo));
    auto posted = loop.run(client.post(echo, toBytes(R"({"a":"b/c"})")));
    auto put = loop.run(client.put(echo, toBytes(R"({"scope":"reviews","granted":true})")));

    for (const auto* reply : {&got, &posted, &put})
        EXPECT_EQ(reply->status, 200) << toString(reply->body);
    EXPECT_EQ(bodyOf(got)["method"], "GET");
    EXPECT_EQ(bodyOf(got)["body"], nullptr);
    EXPECT_EQ(bodyOf(posted)["method"], "POST");
    EXPECT_EQ(bodyOf(posted)["contentType"], "application/json");
    EXPECT_EQ(bodyOf(posted)["body"], Json({{"a", "b/c"}}));
    EXPECT_EQ(bodyOf(put)["method"], "PUT");
    EXPECT_EQ(bodyOf(put)["body"], Json({{"scope", "reviews"}, {"granted", true}}));
    // The peer's own thumbprint of the proof's key is the device's.
    EXPECT_EQ(bodyOf(got)["jkt"], signer.publicJWK().thumbprint());

    auto seen = stats();
    EXPECT_EQ(seen["nonceRequests"], 1);
    EXPECT_EQ(seen["signedNonceRequests"], 0);
    EXPECT_EQ(seen["verifiedProofs"], 3);
}

TEST_F(SignedClientTest, ConcurrentRequestsNeverShareANonce) {
    // With replyNonce off, echo replies carry no fresh nonce, so each request must fetch its own;
    // && runs both GETs concurrently, and distinct nonces show the cache never hands one nonce to
    // both.
    peer.configure({{"replyNonce", false}});
    auto [first, second] = loop.run(client.get(echo) && client.get(echo));
    EXPECT_EQ(first.status, 200) << toString(first.body);
    EXPECT_EQ(second.status, 200) << toString(second.body);
    EXPECT_NE(bodyOf(first)["nonce"], bodyOf(second)["nonce"]);
    auto seen = stats();
    EXPECT_EQ(seen["nonceRequests"], 2);
    EXPECT_EQ(seen["verifiedProofs"], 2);
}

TEST_F(SignedClientTest, ANonceChallengeIsRetriedOnceWithTheNewNonce) {
    // Both challenge forms are tried on the same client; for each, the challenged proof and its
    // retry both verify, giving a rise of 2, and pendingChallenges 0 shows the script was
    // consumed.
    for (std::string challenge : {"nonce", "www-authenticate"}) {
        SCOPED_TRACE(challenge);
        auto before = stats();
        peer.scriptChallenges({challenge});
        auto reply = loop.run(client.post(echo, toBytes("{}")));
        EXPECT_EQ(reply.status, 200) << toString(reply.body);
        auto seen = stats();
        EXPECT_EQ(seen["verifiedProofs"].get<int>() - before["verifiedProofs"].get<int>(), 2);
        EXPECT_EQ(seen["pendingChallenges"], 0);
    }
    // Still one nonce request in total: each challenge carried the new nonce, so no fetch was
    // needed.
    EXPECT_EQ(stats()["nonceRequests"], 1);
}

// Two scripted challenges: the retry is challenged too and that 401 goes back to the caller; 2
// proofs for 2 challenges shows no third attempt.
TEST_F(SignedClientTest, TheRetrysChallengeIsReturnedWithoutASecondRetry) {
    peer.scriptChallenges({"nonce", "nonce"});
    auto reply = loop.run(client.get(echo));
    EXPECT_EQ(reply.status, 401);
    EXPECT_TRUE(reply.isNonceChallenge());
    auto seen = stats();
    EXPECT_EQ(seen["verifiedProofs"], 2);
    EXPECT_EQ(seen["challengesSent"], 2);
}

// A bare challenge carries no DPoP-Nonce, so the client has nothing to retry with and returns the
// 401 after one proof.
TEST_F(SignedClientTest, AChallengeWithoutANonceIsReturnedAsItIs) {
    peer.scriptChallenges({"bare"});
    auto reply = loop.run(client.put(echo, toBytes("{}")));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(bodyOf(reply), Json({{"code", "DEVICES_USE_DPOP_NONCE"}}));
    EXPECT_FALSE(reply.header("DPoP-Nonce"));
    auto seen = stats();
    EXPECT_EQ(seen["verifiedProofs"], 1);
    EXPECT_EQ(seen["nonceRequests"], 1);
}

TEST_F(SignedClientTest, TheNonceIsReadFromTheHeaderOrTheBody) {
    // For each delivery form, freshNonce must find a nonce, and with replyNonce off the following
    // GET also needs one delivered in that form.
    for (auto settings : {Json({{"nonceDelivery", "body"}, {"nonceStatus", 201}}),
                          Json({{"nonceDelivery", "header"}, {"nonceStatus", 200}})}) {
        SCOPED_TRACE(settings.dump());
        peer.configure(settings);
        EXPECT_FALSE(loop.run(client.freshNonce()).empty());
        peer.configure({{"replyNonce", false}});
        EXPECT_EQ(loop.run(client.get(echo)).status, 200);
        // Restores nonce replies so the next setting starts from the same state.
        peer.configure({{"replyNonce", true}});
    }
    // Two GETs give two proofs; the nonce fetches add none to this count.
    EXPECT_EQ(stats()["verifiedProofs"], 2);
}

TEST_F(SignedClientTest, AServerWhoseCertificateIsNotTrustedIsUnreachable) {
    // A transport with default options, so the peer's authority is not trusted.
    DPoPHTTPClient untrusting(server, signer, std::make_shared<BeastHTTPTransport>(),
                              std::make_shared<NonceCache>());
    try {
        loop.run(untrusting.get(echo));
        ADD_FAILURE() << "the request went through";
    } catch (const ServerError& error) {
        EXPECT_EQ(error.kind(), ServerError::Case::unreachable);
        // rfind at position 0 tests for a prefix; the port varies per run, so only the text up to
        // it is compared.
        EXPECT_EQ(error.text().rfind("A secure connection to 127.0.0.1:", 0), 0u) << error.what();
    }
    EXPECT_EQ(peer.stats()["nonceRequests"], 0);
}

} // namespace
} // namespace velto
