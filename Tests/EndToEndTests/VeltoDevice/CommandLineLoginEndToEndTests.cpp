/*
 * End-to-end tests of CommandLineLoginClient against the peer, with logins kept by
 * CommandLineLogins in a file under a temporary home folder. SetUp offers one enrollment code;
 * login runs client.login on the loop and folds ServerError and ConnectionError into the Outcome
 * variant, so each test compares whole outcomes with EXPECT_EQ. The tests cover a login fetched,
 * renewed and lost on revocation, a key the peer never enrolled, and scripted server replies
 * mapped to errors.
 */
#include "VeltoDevice/CommandLineTool/CommandLineLoginClient.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineLogins.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "EnrolledDeviceTest.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

using testing::EnrolledDeviceTest;

struct CommandLineLoginEndToEnd : EnrolledDeviceTest {
    void SetUp() override {
        offerCodes({{{"code", "7KQ2MX9D"},
                     {"organization", {{"id", "org-acme"}, {"name", "Acme"}, {"slug", "acme"}}}}});
    }

    using Outcome = std::variant<CommandLineLogin, ServerError, ConnectionError>;
    Outcome login(const CommandLineLoginClient& client) {
        try {
            // The awaitable is rewrapped by optionally and value() unwraps it; any exception other
            // than the two caught types escapes and fails the test.
            return loop.run(optionally(client.login())).value();
        } catch (const ServerError& error) {
            return error;
        } catch (const ConnectionError& error) {
            return error;
        }
    }
    // Awaits the operation and returns its value, which converts implicitly to std::optional;
    // exceptions from the operation propagate unchanged.
    static boost::asio::awaitable<std::optional<CommandLineLogin>>
    optionally(boost::asio::awaitable<CommandLineLogin> operation) {
        co_return co_await std::move(operation);
    }

    testing::TemporaryFolder home;
    // Declared after home, so home is constructed first and its path is ready when this
    // initialiser runs.
    CommandLineLogins logins{home.path() / ".velto" / "device-logins.json"};
};

TEST_F(CommandLineLoginEndToEnd, ALoginIsFetchedKeptAndLostWhenTheDeviceIsRevoked) {
    DeviceIdentity identity = newIdentity();
    Enrollment enrollment = enrolled(identity, "7KQ2MX9D");
    CommandLineLoginClient client(identity, enrollment.deviceId);

    Outcome fetched = login(client);
    ASSERT_TRUE(std::holds_alternative<CommandLineLogin>(fetched));
    const CommandLineLogin& first = std::get<CommandLineLogin>(fetched);
    // The peer's own list of issued sessions supplies the token and expiry the login must carry;
    // exactly one entry means one login issued one session.
    Json issued = peer.control("GET", "/control/sessions")["sessions"];
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(first, (CommandLineLogin{enrollment.deviceId,
                                       peer.baseURL(),
                                       issued[0]["token"],
                                       issued[0]["expiresAt"],
                                       {"Acme", "acme"}}));
    logins.keep(first);

    // A second login on the same client yields a new token; after keeping it only that login
    // remains, so keep replaces the earlier login for the same device instead of adding one.
    Outcome renewed = login(client);
    ASSERT_TRUE(std::holds_alternative<CommandLineLogin>(renewed));
    EXPECT_NE(std::get<CommandLineLogin>(renewed).token, first.token);
    logins.keep(std::get<CommandLineLogin>(renewed));
    EXPECT_EQ(logins.logins(), std::vector<CommandLineLogin>{std::get<CommandLineLogin>(renewed)});

    peer.control("POST", "/control/revoke", {{"deviceId", enrollment.deviceId}});
    // After revocation the peer's refusal surfaces as ConnectionError::revoked, not as a
    // ServerError.
    EXPECT_EQ(login(client), Outcome(ConnectionError::revoked()));
    logins.forget(enrollment.deviceId);
    // Forgetting the only kept login removes the file itself, not just its entry.
    EXPECT_FALSE(std::filesystem::exists(logins.file()));

    Json seen = peer.stats();
    EXPECT_EQ(seen["rejectedProofs"], 0) << seen["rejections"].dump();
}

TEST_F(CommandLineLoginEndToEnd, AKeyThePeerDoesNotKnowIsRevoked) {
    DeviceIdentity stranger = newIdentity();
    // A key never enrolled, paired with an id the peer never issued, is also reported as revoked.
    EXPECT_EQ(login(CommandLineLoginClient(stranger, "dev-unknown")), Outcome(ConnectionError::revoked()));
}

TEST_F(CommandLineLoginEndToEnd, OtherAnswersOfTheServer) {
    DeviceIdentity identity = newIdentity();
    Enrollment enrollment = enrolled(identity, "7KQ2MX9D");
    CommandLineLoginClient client(identity, enrollment.deviceId);
    // The peer consumes one scripted reply per login, in order: 503 with a raw body, 500 with an
    // empty body, 403 with DEVICES_UNKNOWN_DEVICE, then a 200 the client cannot use.
    peer.control("POST", "/control/session-replies",
                 {{"replies",
                   {{{"status", 503}, {"raw", "busy"}},
                    {{"status", 500}, {"raw", ""}},
                    {{"status", 403}, {"body", {{"error", "DEVICES_UNKNOWN_DEVICE"}}}},
                    {{"status", 200},
                     {"body", {{"token", "t"}, {"expiresAt", "e"}, {"organization", {{"name", "A"}}}}}}}}});
    EXPECT_EQ(login(client), Outcome(ServerError::unexpectedStatus(503)));
    EXPECT_EQ(login(client), Outcome(ServerError::unexpectedStatus(500)));
    // Only the 403 carrying DEVICES_UNKNOWN_DEVICE maps to revoked; the plain 5xx replies stay
    // unexpected-status errors.
    EXPECT_EQ(login(client), Outcome(ConnectionError::revoked()));
    EXPECT_EQ(login(client), Outcome(ServerError::malformedResponse()));
    EXPECT_TRUE(std::holds_alternative<CommandLineLogin>(login(client)))
        << "the scripted replies are used up";
}

} // namespace
} // namespace velto
