// The organizations' sockets and their observers: what is registered when a connection is still
// wanted, what stays when it is not, and how a second connection of the same device takes the place
// of the first.
#include "VeltoDesktop/Model/OrganizationConnections.hpp"
#include "VeltoDevice/Connection/Backoff.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeJobRunner.hpp"
#include "FixedSigningKey.hpp"
#include "ManualClock.hpp"
#include "RoutedTransport.hpp"
#include "ScriptedWebSocketDialer.hpp"

namespace velto {
namespace {

// One OrganizationConnections over a shared socket set; every connection it is given dials through
// the same scripted dialer, manual clock and fake runner, and states collects each state its
// observers report.
class OrganizationConnectionsTest : public ::testing::Test {
protected:
    // Destroying connections first and then draining lets any work it leaves on the loop run
    // before the fixture's other members are destroyed.
    void TearDown() override {
        connections.reset();
        loop.drain();
    }

    // Each call makes a distinct connection that dials through the shared dialer; its hello
    // coroutine returns an empty Hello.
    std::shared_ptr<DeviceConnection> made() {
        DeviceIdentity identity(VeltoServer::fromAddress("https://velto.example"),
                                std::make_shared<testing::FixedSigningKey>(),
                                std::make_shared<testing::RoutedTransport>());
        DeviceConnection::MakeHello hello = []() -> boost::asio::awaitable<DeviceMessage::Hello> {
            co_return DeviceMessage::Hello{};
        };
        return std::make_shared<DeviceConnection>(loop.deviceExecutor(), identity, dialer,
                                                  Backoff::standard(), clock,
                                                  SessionHandlers{runner->jobs(), nullptr}, hello);
    }

    /// Adds the connection under the device id, wanted as `wanted` says at each ask; its states go to
    /// `states`.
    bool add(std::shared_ptr<DeviceConnection> connection, const std::string& deviceId,
             std::vector<bool> wanted) {
        // The answers are held in shared storage so every copy of the callable consumes the same
        // list.
        auto asks = std::make_shared<std::vector<bool>>(std::move(wanted));
        // Each ask returns the first answer and drops it while more remain, so the last one
        // repeats: {true, false} answers true, then false to every later ask.
        std::function<bool()> isStillWanted = [asks] {
            const bool answer = asks->front();
            if (asks->size() > 1)
                asks->erase(asks->begin());
            return answer;
        };
        OrganizationConnections::OnState onState = [this](ConnectionState state) { states.push_back(state); };
        OrganizationConnections::OnProfile onProfile = [](DeviceProfile) {};
        // loop.run waits for add to end and returns its bool, which says whether the connection
        // stayed.
        return loop.run(connections->add(std::move(connection), deviceId, std::move(onState),
                                         std::move(onProfile), std::move(isStillWanted)));
    }

    testing::DesktopTestLoop loop;
    std::shared_ptr<OrganizationSockets> sockets = std::make_shared<OrganizationSockets>();
    std::shared_ptr<testing::ScriptedWebSocketDialer> dialer =
        std::make_shared<testing::ScriptedWebSocketDialer>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::FakeJobRunner> runner = std::make_shared<testing::FakeJobRunner>();
    std::unique_ptr<OrganizationConnections> connections =
        std::make_unique<OrganizationConnections>(loop.mainExecutor(), loop.deviceExecutor(), sockets);
    std::vector<ConnectionState> states;
};

TEST_F(OrganizationConnectionsTest, OnlyAConnectionStillWantedOnceRegisteredStaysAndIsObserved) {
    struct Case {
        std::string why;
        std::vector<bool> wanted;
        bool stays;
    };
    // With {false} the first ask already refuses; with {true, false} the second ask refuses after
    // registration has begun, so what was registered is taken back. Only when every ask says true
    // does the socket stay, observed.
    const std::vector<Case> cases{
        {"wanted throughout", {true, true}, true},
        {"removed before it was registered", {false}, false},
        {"removed while it was being registered", {true, false}, false},
    };
    for (const auto& c : cases) {
        auto connection = made();
        EXPECT_EQ(add(connection, "dev-a", c.wanted), c.stays) << c.why;
        EXPECT_EQ(sockets->ids(), c.stays ? std::vector<std::string>{"dev-a"} : std::vector<std::string>{})
            << c.why;
        EXPECT_EQ(connections->observedIds(),
                  c.stays ? std::vector<std::string>{"dev-a"} : std::vector<std::string>{})
            << c.why;
        // connection returns a weak pointer; locking it gives null when nothing stays under dev-a.
        EXPECT_EQ(connections->connection("dev-a").lock(), c.stays ? connection : nullptr) << c.why;
        // Removing and cancelling after each case leaves dev-a with no socket and no observer for
        // the next case.
        loop.run(connections->remove("dev-a"));
        connections->cancelObservations("dev-a");
    }
}

TEST_F(OrganizationConnectionsTest, ASecondConnectionOfTheDeviceTakesThePlaceOfTheFirstAndItsObservers) {
    auto first = made();
    ASSERT_TRUE(add(first, "dev-a", {true}));
    auto second = made();
    ASSERT_TRUE(add(second, "dev-a", {true}));
    EXPECT_EQ(sockets->ids(), std::vector<std::string>{"dev-a"});
    // The socket set now holds the second connection under dev-a, the first being replaced rather
    // than kept beside it.
    EXPECT_EQ(sockets->socket("dev-a"), second);
    EXPECT_EQ(connections->connection("dev-a").lock(), second);
    EXPECT_EQ(connections->observedIds(), std::vector<std::string>{"dev-a"});

    // Only the second one's states are followed.
    loop.run(connections->apply(true));
    loop.drain();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().kind(), ConnectionState::Case::connecting);
    EXPECT_EQ(dialer->dialCount(), 1u);

    connections->cancelObservations("dev-a");
    EXPECT_TRUE(connections->observedIds().empty());
    EXPECT_EQ(sockets->ids(), std::vector<std::string>{"dev-a"}) << "the socket stays until removed";
    loop.run(connections->remove("dev-a"));
    // Only remove takes the socket out of the set; cancelling observations left it there.
    EXPECT_TRUE(sockets->ids().empty());
}

} // namespace
} // namespace velto
