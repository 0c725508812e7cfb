#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "ManualClock.hpp"

namespace velto {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using testing::AsyncTestLoop;
using testing::ManualClock;

/// A plain TCP server on 127.0.0.1, run on the test loop, for one connection: it records the raw
/// request (header block and Content-Length body), then writes `reply` as it stands and closes, or
/// holds the connection open without a word when there is no reply.
class LoopbackPeer {
public:
    LoopbackPeer(asio::io_context& context, std::optional<std::string> reply,
                 const std::string& address = "127.0.0.1")
        : acceptor_(context, tcp::endpoint(asio::ip::make_address(address), 0)), reply_(std::move(reply)) {
        asio::co_spawn(context, serve(), asio::detached);
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

    const std::string& received() const { return received_; }
    bool hasRequest() const { return hasRequest_; }
    /// The client closed its end while the peer held the connection.
    bool sawClientClose() const { return sawClientClose_; }

private:
    asio::awaitable<void> serve() {
        auto socket = co_await acceptor_.async_accept(asio::use_awaitable);
        boost::system::error_code error;
        std::string data;
        auto headerEnd = co_await asio::async_read_until(socket, asio::dynamic_buffer(data), "\r\n\r\n",
                                                         asio::redirect_error(asio::use_awaitable, error));
        if (error)
            co_return;
        std::size_t length = 0;
        auto lower = data.substr(0, headerEnd);
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto at = lower.find("\r\ncontent-length: "); at != std::string::npos)
            length = std::stoul(lower.substr(at + 18));
        if (data.size() < headerEnd + length)
            co_await asio::async_read(socket, asio::dynamic_buffer(data),
                                      asio::transfer_exactly(headerEnd + length - data.size()),
                                      asio::redirect_error(asio::use_awaitable, error));
        received_ = data;
        hasRequest_ = true;
        if (reply_) {
            co_await asio::async_write(socket, asio::buffer(*reply_),
                                       asio::redirect_error(asio::use_awaitable, error));
            socket.shutdown(tcp::socket::shutdown_both, error);
            co_return;
        }
        char byte;
        co_await socket.async_read_some(asio::buffer(&byte, 1),
                                        asio::redirect_error(asio::use_awaitable, error));
        sawClientClose_ = error == asio::error::eof || error == asio::error::connection_reset;
    }

    tcp::acceptor acceptor_;
    std::optional<std::string> reply_;
    std::string received_;
    bool hasRequest_ = false;
    bool sawClientClose_ = false;
};

HTTPRequest requestFor(const std::string& method, const std::string& url,
                       std::vector<std::pair<std::string, std::string>> headers = {}, std::string body = {}) {
    HTTPRequest request;
    request.method = method;
    request.url = boost::urls::url(url);
    request.headers = std::move(headers);
    request.body = toBytes(body);
    return request;
}

/// Runs the loop until `condition` holds; a guard against a broken test, never the thing tested.
void runUntil(AsyncTestLoop& loop, const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    loop.context().restart();
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        loop.context().run_one_for(10ms);
    ASSERT_TRUE(condition()) << "the loop did not get there in time";
}

ServerError serverErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ServerError& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a ServerError: " << error.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    return ServerError::missingNonce();
}

struct TransportTest : ::testing::Test {
    AsyncTestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    BeastHTTPTransport transport{{.clock = clock}};

    HTTPReply exchange(HTTPRequest request) { return loop.run(transport.send(std::move(request))); }
};

TEST_F(TransportTest, RequestsGoOutAsWritten) {
    struct Case {
        std::string name;
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string expected; // with PORT for the peer's port
    };
    std::vector<Case> cases = {
        {"signed post with a body",
         "POST",
         "/api/test/echo?a=b&c=%2F#fragment",
         {{"DPoP", "h.c.s"}, {"Content-Type", "application/json"}},
         R"({"a":1})",
         "POST /api/test/echo?a=b&c=%2F HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nDPoP: h.c.s\r\n"
         "Content-Type: application/json\r\nConnection: close\r\nContent-Length: 7\r\n\r\n{\"a\":1}"},
        {"post without a body says its length is zero",
         "POST",
         "/api/devices/nonce",
         {},
         "",
         "POST /api/devices/nonce HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n"
         "Content-Length: 0\r\n\r\n"},
        {"get has no length",
         "GET",
         "/base/api/devices/dev-1/scopes",
         {{"DPoP", "p"}},
         "",
         "GET /base/api/devices/dev-1/scopes HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nDPoP: p\r\n"
         "Connection: close\r\n\r\n"},
        {"an empty path is the root",
         "GET",
         "",
         {},
         "",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackPeer peer(loop.context(), "HTTP/1.1 204 No Content\r\n\r\n");
        auto reply = exchange(requestFor(test.method, peer.url(test.path), test.headers, test.body));
        EXPECT_EQ(reply.status, 204);
        auto expected = test.expected;
        expected.replace(expected.find("PORT"), 4, std::to_string(peer.port()));
        EXPECT_EQ(peer.received(), expected);
    }
}

TEST_F(TransportTest, UserInformationIsNeverSent) {
    LoopbackPeer peer(loop.context(), "HTTP/1.1 204 No Content\r\n\r\n");
    auto url = "http://user:secret@127.0.0.1:" + std::to_string(peer.port()) + "/x";
    exchange(requestFor("GET", url));
    EXPECT_EQ(peer.received().find("secret"), std::string::npos) << peer.received();
    EXPECT_EQ(peer.received().find("user"), std::string::npos) << peer.received();
}

TEST_F(TransportTest, LocalhostIsAcceptedWhateverItsCase) {
    LoopbackPeer peer(loop.context(), "HTTP/1.1 204 No Content\r\n\r\n");
    auto reply = exchange(requestFor("GET", "http://LocalHost:" + std::to_string(peer.port()) + "/x"));
    EXPECT_EQ(reply.status, 204);
    EXPECT_NE(peer.received().find("\r\nHost: LocalHost:" + std::to_string(peer.port()) + "\r\n"),
              std::string::npos);
}

TEST_F(TransportTest, AnIPv6LiteralKeepsItsBracketsInTheHostField) {
    std::unique_ptr<LoopbackPeer> peer;
    try {
        peer = std::make_unique<LoopbackPeer>(loop.context(), "HTTP/1.1 204 No Content\r\n\r\n", "::1");
    } catch (const boost::system::system_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    auto authority = "[::1]:" + std::to_string(peer->port());
    EXPECT_EQ(exchange(requestFor("GET", "http://" + authority + "/x")).status, 204);
    EXPECT_EQ(peer->received(), "GET /x HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n");
}

TEST_F(TransportTest, RepliesAreReadWithTheirHeadersAndBody) {
    struct Case {
        std::string name;
        std::string reply;
        int status;
        std::map<std::string, std::string> headers;
        std::string body;
    };
    std::vector<Case> cases = {
        {"with a length",
         "HTTP/1.1 201 Created\r\nDPoP-Nonce: n-1\r\nX-Mixed-Case: v\r\nContent-Length: 5\r\n\r\nhello",
         201,
         {{"dpop-nonce", "n-1"}, {"x-mixed-case", "v"}, {"content-length", "5"}},
         "hello"},
        {"chunked",
         "HTTP/1.1 401 Unauthorized\r\nTransfer-Encoding: "
         "chunked\r\n\r\n4\r\n{\"co\r\n1d\r\nde\":\"DEVICES_USE_DPOP_NONCE\"}\r\n0\r\n\r\n",
         401,
         {{"transfer-encoding", "chunked"}},
         R"({"code":"DEVICES_USE_DPOP_NONCE"})"},
        {"ended by the close",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end",
         200,
         {{"connection", "close"}},
         "until the end"},
        {"a field sent twice is read as one, its values joined in order",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer realm=\"velto\"\r\n"
         "www-authenticate: DPoP error=\"use_dpop_nonce\"\r\nContent-Length: 0\r\n\r\n",
         401,
         {{"www-authenticate", R"(Bearer realm="velto", DPoP error="use_dpop_nonce")"},
          {"content-length", "0"}},
         ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackPeer peer(loop.context(), test.reply);
        auto reply = exchange(requestFor("GET", peer.url("/x")));
        EXPECT_EQ(reply.status, test.status);
        EXPECT_EQ(reply.headers, test.headers);
        EXPECT_EQ(toString(reply.body), test.body);
        // Read from the bytes alone, as the fuzzers do, it is the same reply.
        auto read = BeastHTTPTransport::readReply(test.reply);
        EXPECT_EQ(read.status, test.status);
        EXPECT_EQ(read.headers, test.headers);
        EXPECT_EQ(toString(read.body), test.body);
    }
}

/// A reply whose header block, from the status line to the blank line, is `bytes` long.
std::string replyWithHeaderBlockOf(std::size_t bytes) {
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Padding: ";
    return start + std::string(bytes - start.size() - 4, 'p') + "\r\n\r\n";
}

TEST_F(TransportTest, RepliesThatAreNotHTTPOrTooLongAreMalformed) {
    BeastHTTPTransport small({.clock = clock, .bodyLimit = 16});
    for (std::string reply : {
             replyWithHeaderBlockOf(70 * 1024),
             std::string("SSH-2.0-OpenSSH_9.2\r\n\r\n"),
             std::string("HTTP/1.1 abc\r\n\r\n"),
             std::string("HTTP/1.1 021 Created\r\nContent-Length: 0\r\n\r\n"),
             std::string("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n12345678901234567"),
             std::string(
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n12345678901234567\r\n0\r\n\r\n"),
         }) {
        SCOPED_TRACE(reply);
        LoopbackPeer peer(loop.context(), reply);
        auto error = serverErrorOf([&] { loop.run(small.send(requestFor("GET", peer.url("/x")))); });
        EXPECT_EQ(error, ServerError::malformedResponse());
        EXPECT_EQ(serverErrorOf([&] { BeastHTTPTransport::readReply(reply, 16); }),
                  ServerError::malformedResponse());
    }
    // At the limits it is still a reply: 64 KiB of header block, and the body limit.
    LoopbackPeer peer(loop.context(), "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n1234567890123456");
    EXPECT_EQ(loop.run(small.send(requestFor("GET", peer.url("/x")))).body.size(), 16u);
    const std::string largeHeader = replyWithHeaderBlockOf(64 * 1024);
    LoopbackPeer headerPeer(loop.context(), largeHeader);
    auto reply = loop.run(small.send(requestFor("GET", headerPeer.url("/x"))));
    EXPECT_EQ(reply.status, 200);
    // The status line, the length field, the name and the line ends take 51 bytes of the block.
    EXPECT_EQ(reply.header("x-padding").value_or("").size(), largeHeader.size() - 51);
}

TEST_F(TransportTest, ConnectionsThatEndWithoutAReplyAreUnreachable) {
    struct Case {
        std::string reply;
        std::string description; // PEER for 127.0.0.1:<port>
    };
    for (const auto& test : std::vector<Case>{
             {"", "PEER closed the connection without answering."},
             {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
              "The connection to PEER ended before the reply was complete."},
         }) {
        LoopbackPeer peer(loop.context(), test.reply);
        auto error = serverErrorOf([&] { exchange(requestFor("GET", peer.url("/x"))); });
        auto description = test.description;
        description.replace(description.find("PEER"), 4, "127.0.0.1:" + std::to_string(peer.port()));
        EXPECT_EQ(error, ServerError::unreachable(description));
    }
}

TEST_F(TransportTest, RefusedConnectionIsUnreachable) {
    std::uint16_t port;
    {
        tcp::acceptor closed(loop.context(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = closed.local_endpoint().port();
    }
    auto error = serverErrorOf([&] {
        loop.run(transport.send(requestFor("GET", "http://127.0.0.1:" + std::to_string(port) + "/x")));
    });
    EXPECT_EQ(error, ServerError::unreachable("Could not connect to 127.0.0.1:" + std::to_string(port) +
                                              ": Connection refused."));
    EXPECT_EQ(error.what(), "Velto could not be reached: Could not connect to 127.0.0.1:" +
                                std::to_string(port) + ": Connection refused.");
}

// A link's server is outside text: a host that decodes to a direction override and cannot be found
// (the resolver refuses such a name without asking anyone) is quoted in the sentence that names it.
TEST_F(TransportTest, AHostThatIsNotFoundIsQuotedInTheSentence) {
    auto error = serverErrorOf([&] { exchange(requestFor("GET", "https://%E2%80%AEevil.invalid/x")); });
    EXPECT_EQ(error.kind(), ServerError::Case::unreachable);
    const std::string quotedHost =
        "Velto could not be reached: The server \u2068\u202Eevil.invalid\u202C\u2069 could not be found: ";
    EXPECT_EQ(error.description().substr(0, quotedHost.size()), quotedHost) << error.description();
}

TEST_F(TransportTest, AddressesItMustNotTalkToAreRefusedBeforeConnecting) {
    struct Case {
        std::string url;
        ServerError error;
    };
    for (const auto& test : std::vector<Case>{
             {"http://192.168.1.10/api", ServerError::insecureAddress("http://192.168.1.10/api")},
             {"http://localhost.example/api", ServerError::insecureAddress("http://localhost.example/api")},
             {"ftp://127.0.0.1/file", ServerError::insecureAddress("ftp://127.0.0.1/file")},
             {"https:///no-host", ServerError::invalidAddress("https:///no-host")},
             {"https://127.0.0.1:99999/", ServerError::invalidAddress("https://127.0.0.1:99999/")},
         }) {
        SCOPED_TRACE(test.url);
        EXPECT_EQ(serverErrorOf([&] { loop.run(transport.send(requestFor("GET", test.url))); }), test.error);
    }
}

TEST_F(TransportTest, FieldsThatWouldSplitTheHeaderAreRefused) {
    for (auto headers : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"DPoP", "a\r\nX-Injected: 1"}},
             {{"Bad Name", "v"}},
             {{"X", std::string("a\0b", 3)}},
         }) {
        EXPECT_THROW(loop.run(transport.send(requestFor("GET", "http://127.0.0.1:1/", headers))),
                     std::invalid_argument);
    }
}

TEST_F(TransportTest, APeerThatNeverAnswersIsBoundedByTheTimeOut) {
    LoopbackPeer peer(loop.context(), std::nullopt);
    auto request = requestFor("GET", peer.url("/x"));
    auto sent = loop.spawn(transport.send(request));
    runUntil(loop, [&] { return peer.hasRequest() && clock->sleeperCount() == 1; });
    EXPECT_EQ(clock->requestedSleeps(), std::vector<ManualClock::Duration>{60s});

    clock->advance(59s);
    loop.drain();
    EXPECT_FALSE(sent->done);

    clock->advance(1s);
    runUntil(loop, [&] { return sent->done && peer.sawClientClose(); });
    EXPECT_EQ(serverErrorOf([&] { sent->get(); }), ServerError::unreachable("The request timed out."));
    EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST_F(TransportTest, TheRequestsOwnTimeOutIsUsed) {
    LoopbackPeer peer(loop.context(), std::nullopt);
    auto request = requestFor("GET", peer.url("/x"));
    request.timeout = 5s;
    auto sent = loop.spawn(transport.send(request));
    runUntil(loop, [&] { return peer.hasRequest() && clock->sleeperCount() == 1; });
    clock->advance(5s);
    runUntil(loop, [&] { return sent->done; });
    EXPECT_EQ(serverErrorOf([&] { sent->get(); }), ServerError::unreachable("The request timed out."));
}

TEST_F(TransportTest, CancellationEndsTheRequestAtOnceAndClosesTheConnection) {
    LoopbackPeer peer(loop.context(), std::nullopt);
    asio::cancellation_signal cancel;
    bool done = false;
    std::exception_ptr failure;
    asio::co_spawn(loop.context(), transport.send(requestFor("GET", peer.url("/x"))),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, HTTPReply) {
                       failure = error;
                       done = true;
                   }));
    runUntil(loop, [&] { return peer.hasRequest() && clock->sleeperCount() == 1; });
    ASSERT_FALSE(done);

    cancel.emit(asio::cancellation_type::terminal);
    loop.drain();
    ASSERT_TRUE(done);
    try {
        std::rethrow_exception(failure);
        FAIL() << "a cancelled request must not succeed";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), asio::error::operation_aborted);
    }
    EXPECT_EQ(clock->sleeperCount(), 0u);
    runUntil(loop, [&] { return peer.sawClientClose(); });
}

} // namespace
} // namespace velto
