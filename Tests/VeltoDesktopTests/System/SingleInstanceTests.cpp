#include "VeltoDesktop/System/SingleInstance.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>

#include "CapturingLogSink.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

/// Sends `line` to the instance's socket and returns the answer line, pumping the main loop meanwhile.
std::string sendLine(const SingleInstance& instance, const std::string& line) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(instance.socketPath().string()));
    for (int i = 0; i < 200 && socket.state() != QLocalSocket::ConnectedState; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    socket.write(line.data(), static_cast<qint64>(line.size()));
    std::string reply;
    for (int i = 0; i < 500 && reply.find('\n') == std::string::npos; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(5);
        reply += socket.readAll().toStdString();
        if (socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() == 0 &&
            !reply.empty())
            break;
    }
    return reply;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::CapturingLogSink> log = testing::CapturingLogSink::install();
    testing::TemporaryFolder folder;
};

TEST_F(SingleInstanceTest, TheFirstClaimListensAndTakesAForwardedLineWhole) {
    // A socket file that a crashed instance left is replaced.
    std::ofstream(folder.path() / "app.velto.desktop.socket") << "stale";
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    struct stat socketStatus {};
    ASSERT_EQ(::stat(instance.socketPath().c_str(), &socketStatus), 0);
    EXPECT_TRUE(S_ISSOCK(socketStatus.st_mode));
    EXPECT_EQ(socketStatus.st_mode & 0777, 0600u) << "only its owner may hand links to the agent";
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.push_back(std::move(links)); });
    EXPECT_EQ(sendLine(instance, SingleInstance::encode({"velto://enroll?a", "velto://enroll?b"})),
              "{\"ok\":true}\n");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"velto://enroll?a", "velto://enroll?b"}));
}

TEST_F(SingleInstanceTest, AQuietLaterStartWithoutLinksLeavesTheRunningInstanceAlone) {
    SingleInstance running(folder.path());
    ASSERT_EQ(running.claim({}), SingleInstance::Claim::primary);
    // Were it to forward, it would wait on this thread for an answer this thread cannot give, and fail.
    SingleInstance atLogin(folder.path());
    EXPECT_EQ(atLogin.claim({}, {}, true), SingleInstance::Claim::running);
}

TEST_F(SingleInstanceTest, LinesThatAreTooLongOrNotLinksAreRefusedAndNothingIsApplied) {
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    int received = 0;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string>) { ++received; });
    struct Case {
        std::string line;
        std::string reply;
    };
    for (const auto& c : std::vector<Case>{
             {std::string(SingleInstance::maximumLine + 10, 'x'), "{\"error\":\"the line is too long\"}\n"},
             {"{\"links\": [1]}\n", "{\"error\":\"the line is not a list of links\"}\n"},
             {"[\"velto://enroll\"]\n", "{\"error\":\"the line is not a list of links\"}\n"},
             {"{\"links\": [\"velto://enroll\"\n", "{\"error\":\"the line is not a list of links\"}\n"}}) {
        EXPECT_EQ(sendLine(instance, c.line), c.reply);
    }
    EXPECT_EQ(received, 0);
}

TEST_F(SingleInstanceTest, DecodeAcceptsOnlyAnObjectOfLinkTexts) {
    EXPECT_EQ(SingleInstance::decode("{\"links\":[]}"), std::vector<std::string>{});
    EXPECT_FALSE(SingleInstance::decode("{\"links\":\"velto://x\"}"));
    EXPECT_FALSE(SingleInstance::decode("{}"));
    EXPECT_FALSE(SingleInstance::decode("not json"));
}

TEST_F(SingleInstanceTest,
       TheActivationTokenGoesOnTheLineBesideTheLinksWhereAnEarlierInstanceReadsOnlyTheLinks) {
    struct Case {
        const char* what;
        ActivationToken token;
        std::string line;
    };
    const Case cases[] = {
        {"no token: the line an earlier version sent", {}, "{\"links\":[\"velto://enroll?a\"]}\n"},
        {"both",
         {"wl-7f3a", "launcher-42-host-velto_TIME123"},
         "{\"desktopStartupId\":\"launcher-42-host-velto_TIME123\",\"links\":[\"velto://enroll?a\"],"
         "\"xdgActivationToken\":\"wl-7f3a\"}\n"},
        {"an xdg-activation token alone",
         {"wl-7f3a", ""},
         "{\"links\":[\"velto://enroll?a\"],\"xdgActivationToken\":\"wl-7f3a\"}\n"},
        {"no token is sent that is none",
         {"with space", "bad\ncontrol"},
         "{\"links\":[\"velto://enroll?a\"]}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = SingleInstance::encode({"velto://enroll?a"}, c.token);
        EXPECT_EQ(line, c.line);
        const auto received = std::string_view(line).substr(0, line.size() - 1);
        // What an instance of an earlier version reads of it: the links, whatever else the line holds.
        EXPECT_EQ(SingleInstance::decode(received), std::vector<std::string>{"velto://enroll?a"});
        const auto token = SingleInstance::decodeActivation(received);
        EXPECT_EQ(token.xdgActivationToken,
                  ActivationToken::isToken(c.token.xdgActivationToken) ? c.token.xdgActivationToken : "");
        EXPECT_EQ(token.startupId, ActivationToken::isToken(c.token.startupId) ? c.token.startupId : "");
    }
    // A received token that is not a token is dropped alone; the links still count.
    const std::string foreign = "{\"links\":[],\"xdgActivationToken\":\"" +
                                std::string(ActivationToken::maximumLength + 1, 'a') +
                                "\",\"desktopStartupId\":7}";
    EXPECT_EQ(SingleInstance::decode(foreign), std::vector<std::string>{});
    EXPECT_TRUE(SingleInstance::decodeActivation(foreign).empty());
    EXPECT_TRUE(SingleInstance::decodeActivation("not json").empty());
}

// The later start runs on a thread of its own: its claim blocks until the instance, served by this
// thread's loop, answers.
TEST_F(SingleInstanceTest, ALaterStartHandsItsTokenOverJustBeforeItsLinks) {
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::vector<std::string> events;
    QObject::connect(&instance, &SingleInstance::activationReceived, [&](ActivationToken token) {
        events.push_back("token " + token.xdgActivationToken + " " + token.startupId);
    });
    QObject::connect(&instance, &SingleInstance::linksReceived, [&](std::vector<std::string> links) {
        events.push_back("links " + std::to_string(links.size()));
    });
    for (const auto& links : {std::vector<std::string>{"velto://enroll?a"}, std::vector<std::string>{}}) {
        events.clear();
        auto later = std::async(std::launch::async, [&] {
            SingleInstance second(folder.path());
            return second.claim(links, ActivationToken{"wl-1", "id_TIME9"});
        });
        while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(later.get(), SingleInstance::Claim::forwarded);
        QCoreApplication::processEvents();
        EXPECT_EQ(events,
                  (std::vector<std::string>{"token wl-1 id_TIME9", "links " + std::to_string(links.size())}))
            << "a start without links (the entry launched again) brings its token too";
    }
}

} // namespace
} // namespace velto
