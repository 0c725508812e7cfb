/*
 * End-to-end tests that drive BeastHTTPTransport against a live EndToEndPeer over TLS, each test
 * on its own AsyncTestLoop. nonceRequest builds a plain POST used as a probe, and serverErrorOf
 * turns a thrown ServerError into a value so tests can compare whole errors. The tests check that
 * a trusted peer answers and sees the right SNI, that an untrusted authority or a certificate for
 * another host fails before any request reaches the peer, and that a request the peer keeps
 * without answering times out on the manual clock instead of real time.
 */
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Support/Json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "ManualClock.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using testing::AsyncTestLoop;
using testing::EndToEndPeer;
using testing::ManualClock;

// Builds a POST to api/devices/nonce under baseURL; the path is joined by plain string
// concatenation, so baseURL must end with a slash.
HTTPRequest nonceRequest(const std::string& baseURL) {
    HTTPRequest request;
    request.method = "POST";
    request.url = boost::urls::url(baseURL + "api/devices/nonce");
    return request;
}

// Runs action and returns the ServerError it throws; other exceptions pass through. If nothing is
// thrown it records a failure and returns missingNonce, so a caller expecting another error fails
// a second time.
ServerError serverErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ServerError& error) {
        return error;
    }
    ADD_FAILURE() << "no ServerError";
    return ServerError::missingNonce();
}

TEST(TransportOverTLS, TrustedPeerAnswersAndGetsTheHostNameAsSNI) {
    EndToEndPeer peer;
    AsyncTestLoop loop;
    BeastHTTPTransport transport({.extraTrustAnchor = peer.caFile()});
    // The address literal goes first and the name second, which fixes the order of serverNames
    // checked below: null for the literal, "localhost" for the name.
    for (std::string host : {"127.0.0.1", "localhost"}) {
        auto reply = loop.run(transport.send(nonceRequest(peer.baseURL(host))));
        EXPECT_EQ(reply.status, 200);
        auto nonce = reply.header("DPoP-Nonce");
        ASSERT_TRUE(nonce);
        // The body must echo the same nonce as the DPoP-Nonce header; an unparsable body becomes
        // an empty Json and fails the comparison.
        EXPECT_EQ(parseJson(reply.body).value_or(Json{}), Json({{"nonce", *nonce}}));
    }
    // An address literal is never sent as SNI.
    EXPECT_EQ(peer.stats()["serverNames"], Json({nullptr, "localhost"}));
}

TEST(TransportOverTLS, AnUntrustedAuthorityIsUnreachable) {
    EndToEndPeer peer;
    AsyncTestLoop loop;
    // Default options add no extra trust anchor, so the peer's own authority is not trusted.
    BeastHTTPTransport transport;
    auto error = serverErrorOf([&] { loop.run(transport.send(nonceRequest(peer.baseURL()))); });
    EXPECT_EQ(error,
              ServerError::unreachable("A secure connection to 127.0.0.1:" + std::to_string(peer.port()) +
                                       " could not be made: certificate verify failed (unable to get local "
                                       "issuer certificate)."));
    // Zero nonce requests shows the handshake failed before the HTTP request was written.
    EXPECT_EQ(peer.stats()["nonceRequests"], 0);
}

TEST(TransportOverTLS, ACertificateForAnotherHostIsUnreachable) {
    struct Case {
        std::string names;
        std::string host;
    };
    // Each certificate names neither the host dialled nor anything equal to it: a DNS name for an
    // address, an address for a DNS name, and an unrelated name plus a neighbouring address.
    for (const auto& test : {Case{"DNS:other.test", "127.0.0.1"}, Case{"IP:127.0.0.1", "localhost"},
                             Case{"DNS:localhost.other.test,IP:127.0.0.2", "127.0.0.1"}}) {
        SCOPED_TRACE(test.names);
        EndToEndPeer peer({.subjectAltNames = test.names});
        AsyncTestLoop loop;
        BeastHTTPTransport transport({.extraTrustAnchor = peer.caFile()});
        auto error = serverErrorOf([&] { loop.run(transport.send(nonceRequest(peer.baseURL(test.host)))); });
        EXPECT_EQ(error, ServerError::unreachable(
                             "A secure connection to " + test.host + ":" + std::to_string(peer.port()) +
                             " could not be made: its certificate is not valid for " + test.host + "."));
        EXPECT_EQ(peer.stats()["nonceRequests"], 0);
    }
}

TEST(TransportOverTLS, APeerThatTakesTheRequestAndNeverAnswersTimesOut) {
    EndToEndPeer peer;
    AsyncTestLoop loop;
    auto clock = std::make_shared<ManualClock>();
    BeastHTTPTransport transport({.extraTrustAnchor = peer.caFile(), .clock = clock});
    HTTPRequest request;
    request.url = boost::urls::url(peer.baseURL() + "api/test/silent");
    // spawn starts the send without waiting for it, so the test can run the loop in slices and
    // watch the peer meanwhile.
    auto sent = loop.spawn(transport.send(request));

    // A guard for a broken test only: the time-out itself is the manual clock's.
    auto guard = std::chrono::steady_clock::now() + 20s;
    // Only once the peer has counted the request is it certain to be in flight and waiting for a
    // reply that never comes.
    while (peer.stats()["silentRequests"] != 1 && std::chrono::steady_clock::now() < guard)
        loop.context().run_for(10ms);
    ASSERT_EQ(peer.stats()["silentRequests"], 1);
    ASSERT_FALSE(sent->done);

    // Moving the manual clock 60s must be enough to fire the transport's time-out; no real time
    // passes for it.
    clock->advance(60s);
    while (!sent->done && std::chrono::steady_clock::now() < guard)
        loop.context().run_one_for(10ms);
    ASSERT_TRUE(sent->done);
    EXPECT_EQ(serverErrorOf([&] { sent->get(); }), ServerError::unreachable("The request timed out."));
}

} // namespace
} // namespace velto
