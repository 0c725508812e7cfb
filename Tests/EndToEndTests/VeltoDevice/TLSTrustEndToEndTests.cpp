/*
 * End-to-end checks, against a local TLS peer, of how one TLSTrust object is shared and renewed.
 * Each test hands a single TLSTrust to HTTP transports and WebSocket dialers, drives real requests
 * through AsyncTestLoop, and reads contextsMade() and context() to see when a TLS context was
 * built. The tests cover three behaviours: connections from several organizations share one
 * context, a changed store file named by SSL_CERT_FILE yields one new context, and an unreadable
 * anchor fails as soon as the trust is constructed.
 */
#include "VeltoDevice/Connection/BeastWebSocketDialer.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/HTTP/TLSTrust.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"
#include "ScopedEnvironmentVariable.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

using testing::AsyncTestLoop;
using testing::EndToEndPeer;

// A POST to the peer's nonce route; a 200 status proves the TLS handshake with the test authority
// succeeded.
HTTPRequest nonceRequest(const EndToEndPeer& peer) {
    HTTPRequest request;
    request.method = "POST";
    request.url = boost::urls::url(peer.baseURL() + "api/devices/nonce");
    return request;
}

// Addressed by IP literal on the peer's port, the same host the nonce request reaches through
// baseURL.
HTTPRequest echoUpgrade(const EndToEndPeer& peer) {
    HTTPRequest request;
    request.url =
        boost::urls::url("wss://127.0.0.1:" + std::to_string(peer.port()) + "/api/test/socket/echo");
    return request;
}

TEST(TLSTrust, TwoOrganizationsConnectionsShareOneContext) {
    EndToEndPeer peer;
    AsyncTestLoop loop;
    // Built from the peer's authority file and passed to every transport and dialer below, so the
    // final count covers all four connections.
    auto trust = std::make_shared<TLSTrust>(peer.caFile());
    // What connecting two organizations makes: a transport and a dialer each.
    for (int organization = 0; organization < 2; ++organization) {
        SCOPED_TRACE(organization);
        BeastHTTPTransport transport({.trust = trust});
        BeastWebSocketDialer dialer(loop.executor(), {.trust = trust});
        EXPECT_EQ(loop.run(transport.send(nonceRequest(peer))).status, 200);
        auto channel = dialer.open(echoUpgrade(peer));
        loop.run(channel->send("hello"));
        EXPECT_EQ(loop.run(channel->receive()), "hello");
        channel->close();
    }
    // Two transports and two dialers each connected, yet only one context was made.
    EXPECT_EQ(trust->contextsMade(), 1u);
}

TEST(TLSTrust, AChangedStoreFileMakesANewContextAndOnlyThen) {
    EndToEndPeer peer;
    AsyncTestLoop loop;
    testing::TemporaryFolder folder;
    const auto store = folder.path() / "store.pem";
    // An empty store: with SSL_CERT_FILE pointing here, the first sends cannot verify the peer and
    // throw.
    std::ofstream(store) << "";
    testing::ScopedEnvironmentVariable storeVariable("SSL_CERT_FILE", store.c_str());
    // Made without an anchor, so it reads the store named by the environment variable; the
    // assertion below confirms which file that is.
    auto trust = std::make_shared<TLSTrust>();
    ASSERT_EQ(TLSTrust::storeFile(), store);
    BeastHTTPTransport transport({.trust = trust});

    EXPECT_THROW(loop.run(transport.send(nonceRequest(peer))), ServerError);
    EXPECT_THROW(loop.run(transport.send(nonceRequest(peer))), ServerError);
    // Two failed sends with an unchanged file still leave one context: a failure alone does not
    // rebuild it.
    EXPECT_EQ(trust->contextsMade(), 1u);
    // Kept to show that the change replaces the context instead of altering it.
    const auto before = trust->context();

    // The authority added to the system's store is trusted without a restart.
    std::filesystem::copy_file(peer.caFile(), store, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(loop.run(transport.send(nonceRequest(peer))).status, 200);
    EXPECT_EQ(loop.run(transport.send(nonceRequest(peer))).status, 200);
    // Two successful sends but only one more context: the changed file is read once, not once per
    // request.
    EXPECT_EQ(trust->contextsMade(), 2u);
    EXPECT_NE(trust->context(), before);
}

TEST(TLSTrust, AnAnchorThatCannotBeReadIsRefusedAtOnce) {
    testing::TemporaryFolder folder;
    // The missing file throws during construction, before any connection is attempted.
    EXPECT_THROW(TLSTrust(folder.path() / "missing.pem"), boost::system::system_error);
}

} // namespace
} // namespace velto
