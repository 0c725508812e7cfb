#include "VeltoDesktop/System/SingleInstance.hpp"
#include "VeltoDesktop/System/UnixSocket.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cerrno>
#include <fstream>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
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

/// Runs the main loop until `done` holds; false when it has not within 20 s.
template <typename Done> bool pumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// How a later start's connection stands, seen from its end.
enum class Peer { open, closed };
Peer peerOf(int fd) {
    char byte;
    const auto got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Peer::open : Peer::closed;
}

/// Sends `line` on a connection of the test's own and reads the answer line, pumping the main loop.
std::string answerTo(int fd, const std::string& line) {
    EXPECT_TRUE(unixSocket::sendAll(fd, line, std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    std::string reply;
    bool open = true;
    pumpUntil([&] {
        open = open && unixSocket::receiveAvailable(fd, reply, 1024);
        return reply.find('\n') != std::string::npos || !open;
    });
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

TEST_F(SingleInstanceTest, AFloodOfConnectionsIsHeardOnlyUpToTheCapAndALaterStartStillGetsThrough) {
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.push_back(std::move(links)); });

    // Connections that say nothing, two more than are heard at once.
    std::vector<FileDescriptor> flood;
    for (std::size_t index = 0; index < SingleInstance::maximumConnections + 2; ++index) {
        flood.push_back(unixSocket::connectTo(instance.socketPath()));
        ASSERT_TRUE(flood.back().isOpen());
    }
    ASSERT_TRUE(pumpUntil([&] {
        return peerOf(flood[SingleInstance::maximumConnections].get()) == Peer::closed &&
               peerOf(flood[SingleInstance::maximumConnections + 1].get()) == Peer::closed;
    })) << "those beyond the cap are closed at once";
    for (std::size_t index = 0; index < SingleInstance::maximumConnections; ++index)
        EXPECT_EQ(peerOf(flood[index].get()), Peer::open) << index;

    // While the cap is reached, a later start is closed too; once a heard one has closed, one gets through.
    auto refused = unixSocket::connectTo(instance.socketPath());
    ASSERT_TRUE(pumpUntil([&] { return peerOf(refused.get()) == Peer::closed; }));
    EXPECT_EQ(answerTo(flood[0].get(), SingleInstance::encode({"velto://enroll?first"})), "{\"ok\":true}\n");
    auto later = unixSocket::connectTo(instance.socketPath());
    EXPECT_EQ(answerTo(later.get(), SingleInstance::encode({"velto://enroll?later"})), "{\"ok\":true}\n");
    EXPECT_EQ(received,
              (std::vector<std::vector<std::string>>{{"velto://enroll?first"}, {"velto://enroll?later"}}));
}

// With no descriptor left, a connection stays queued and the listener readable: the instance stops
// listening (rather than spinning) until one of the lines it hears closes.
TEST_F(SingleInstanceTest, WithoutADescriptorLeftTheListenerWaitsForALineToClose) {
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.push_back(std::move(links)); });
    // One start through first: the sanitizers check a call's object once, with descriptors of their own.
    auto first = unixSocket::connectTo(instance.socketPath());
    ASSERT_EQ(answerTo(first.get(), SingleInstance::encode({"velto://enroll?first"})), "{\"ok\":true}\n");
    auto heard = unixSocket::connectTo(instance.socketPath());
    const auto lines = [&] { return log->messages("app").size(); };
    // Heard: the instance holds its descriptor.
    auto quiet = unixSocket::connectTo(instance.socketPath());
    ASSERT_TRUE(heard.isOpen() && quiet.isOpen());
    // The listener's notifier and one for each line heard.
    ASSERT_TRUE(pumpUntil([&] {
        const auto notifiers = instance.findChildren<QSocketNotifier*>();
        return std::count_if(notifiers.begin(), notifiers.end(),
                             [](const QSocketNotifier* notifier) { return notifier->isEnabled(); }) == 3;
    }));

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    auto queued = unixSocket::connectTo(instance.socketPath());
    ASSERT_TRUE(queued.isOpen());
    // No descriptor below the limit is free: the instance's next accept fails with EMFILE.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit lowered = old;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const auto before = lines();
    const bool told = pumpUntil([&] { return lines() > before; });
    const auto notifiers = instance.findChildren<QSocketNotifier*>();
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(told);
    EXPECT_EQ(log->messages("app").back(), "no descriptor for a later start: waiting for one to close");
    EXPECT_EQ(std::count_if(notifiers.begin(), notifiers.end(),
                            [](const QSocketNotifier* notifier) { return notifier->isEnabled(); }),
              2)
        << "the listener no longer wakes the loop; the lines heard still do";

    EXPECT_EQ(answerTo(heard.get(), SingleInstance::encode({"velto://enroll?heard"})), "{\"ok\":true}\n");
    EXPECT_EQ(answerTo(queued.get(), SingleInstance::encode({"velto://enroll?queued"})), "{\"ok\":true}\n")
        << "the queued start is heard once a line has closed";
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{
                            {"velto://enroll?first"}, {"velto://enroll?heard"}, {"velto://enroll?queued"}}));
}

} // namespace
} // namespace velto
