#include "VeltoDesktop/System/SingleInstance.hpp"
#include "VeltoDesktop/System/UnixSocket.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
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

/// The timers of the connections heard, run out by the test instead of after a real wait.
class ManualTimers {
public:
    struct State {
        bool isRunning = false;
        std::chrono::milliseconds after{0};
        std::function<void()> expired;
    };

    SingleInstance::Timers maker() {
        return [this] {
            made_.push_back(std::make_shared<State>());
            return std::make_unique<Timer>(made_.back());
        };
    }
    /// The timers running now.
    std::size_t running() const {
        return static_cast<std::size_t>(
            std::count_if(made_.begin(), made_.end(), [](const auto& state) { return state->isRunning; }));
    }
    std::size_t made() const { return made_.size(); }
    const State& last() const { return *made_.back(); }
    /// Runs out every timer running now, as each would at its deadline.
    void runOut() {
        for (const auto& state : std::vector<std::shared_ptr<State>>(made_)) {
            if (!state->isRunning)
                continue;
            state->isRunning = false;
            auto expired = state->expired;
            expired();
        }
    }

private:
    class Timer final : public SingleInstance::Timer {
    public:
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void start(std::chrono::milliseconds after, std::function<void()> expired) override {
            state_->isRunning = true;
            state_->after = after;
            state_->expired = std::move(expired);
        }
        void stop() override { state_->isRunning = false; }

    private:
        std::shared_ptr<State> state_;
    };

    std::vector<std::shared_ptr<State>> made_;
};

/// The instance's listening socket, among the descriptors its notifiers watch.
int listenerOf(const SingleInstance& instance) {
    for (const auto* notifier : instance.findChildren<QSocketNotifier*>()) {
        int accepts = 0;
        socklen_t length = sizeof accepts;
        if (::getsockopt(static_cast<int>(notifier->socket()), SOL_SOCKET, SO_ACCEPTCONN, &accepts,
                         &length) == 0 &&
            accepts)
            return static_cast<int>(notifier->socket());
    }
    return -1;
}

/// Whether a connection waits in the listener's queue, not yet taken.
bool isQueued(int listener) {
    pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, 0) == 1;
}

// Any program of the user's can connect and say nothing: the instance hears only so many at once, and the
// others wait their turn in the listener's queue rather than being closed (which a later start would take
// for a refusal).
TEST_F(SingleInstanceTest, ConnectionsBeyondTheCapWaitTheirTurnAndAreHeardInOrder) {
    ManualTimers timers;
    SingleInstance instance(folder.path(), timers.maker());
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
    ASSERT_TRUE(pumpUntil([&] { return timers.running() == SingleInstance::maximumConnections; }));
    const int listener = listenerOf(instance);
    ASSERT_GE(listener, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.made(), SingleInstance::maximumConnections) << "no more are heard at once";
    EXPECT_TRUE(isQueued(listener)) << "the others wait in the queue";
    for (const auto& connection : flood)
        EXPECT_EQ(peerOf(connection.get()), Peer::open);
    EXPECT_EQ(timers.last().after, SingleInstance::silenceTimeout);

    // Once a heard one is done, the first that waits is heard, then the next.
    EXPECT_EQ(answerTo(flood[0].get(), SingleInstance::encode({"velto://enroll?first"})), "{\"ok\":true}\n");
    EXPECT_EQ(answerTo(flood[SingleInstance::maximumConnections].get(),
                       SingleInstance::encode({"velto://enroll?waited"})),
              "{\"ok\":true}\n");
    EXPECT_EQ(answerTo(flood[SingleInstance::maximumConnections + 1].get(),
                       SingleInstance::encode({"velto://enroll?last"})),
              "{\"ok\":true}\n");
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{
                            {"velto://enroll?first"}, {"velto://enroll?waited"}, {"velto://enroll?last"}}));
}

// A connection heard has its own deadline for its line: one that has sent nothing, or not all of it, is
// dropped then, so that the ones waiting behind it get their turn; a line that came in just before is
// still heard.
TEST_F(SingleInstanceTest, AConnectionIsDroppedAtItsDeadlineUnlessItsLineCameIn) {
    ManualTimers timers;
    SingleInstance instance(folder.path(), timers.maker());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.push_back(std::move(links)); });
    const auto line = SingleInstance::encode({"velto://enroll?in-time"});
    struct Case {
        const char* what;
        std::string sent;
        std::string answer;
    };
    const Case cases[] = {
        {"nothing", "", ""},
        {"a line cut short", line.substr(0, line.size() / 2), ""},
        {"a whole line, not yet read", line, "{\"ok\":true}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        auto connection = unixSocket::connectTo(instance.socketPath());
        ASSERT_TRUE(connection.isOpen());
        ASSERT_TRUE(pumpUntil([&] { return timers.running() == 1; }));
        // Sent without a turn of the loop between, so that the instance finds it only at the deadline.
        ASSERT_TRUE(unixSocket::sendAll(connection.get(), c.sent,
                                        std::chrono::steady_clock::now() + std::chrono::seconds(20)));
        timers.runOut();
        std::string reply;
        while (unixSocket::waitReadable(connection.get(),
                                        std::chrono::steady_clock::now() + std::chrono::seconds(20)) &&
               unixSocket::receiveAvailable(connection.get(), reply, 1024)) {
        }
        EXPECT_EQ(reply, c.answer);
        EXPECT_EQ(peerOf(connection.get()), Peer::closed);
        EXPECT_EQ(received.size(), c.answer.empty() ? 0u : 1u);
    }
}

// A program that holds eight connections open and says nothing fills every place heard at once: a later
// start waits behind them, and is heard once their deadline drops them.
TEST_F(SingleInstanceTest, EightSilentConnectionsHeldOpenDoNotStopANinthStart) {
    ManualTimers timers;
    SingleInstance instance(folder.path(), timers.maker());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.push_back(std::move(links)); });
    std::vector<FileDescriptor> silent;
    for (std::size_t index = 0; index < SingleInstance::maximumConnections; ++index)
        silent.push_back(unixSocket::connectTo(instance.socketPath()));
    ASSERT_TRUE(pumpUntil([&] { return timers.running() == SingleInstance::maximumConnections; }));
    const int listener = listenerOf(instance);
    ASSERT_GE(listener, 0);

    auto ninth = std::async(std::launch::async, [&] {
        SingleInstance later(folder.path());
        return later.claim({"velto://enroll?ninth"});
    });
    // It waits in the queue, its line sent.
    ASSERT_TRUE(pumpUntil([&] {
        return isQueued(listener) ||
               ninth.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    ASSERT_NE(ninth.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
        << "the start did not wait for its turn";
    EXPECT_TRUE(received.empty());

    timers.runOut();
    ASSERT_TRUE(
        pumpUntil([&] { return ninth.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(ninth.get(), SingleInstance::Claim::forwarded);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"velto://enroll?ninth"}}));
    for (const auto& connection : silent)
        EXPECT_EQ(peerOf(connection.get()), Peer::closed) << "dropped at its deadline";
}

/// A stand-in for the running instance, on a thread of its own: the lock held, and each connection to the
/// socket met by the next of `answers` (none: closed without a word); it stops taking connections once
/// they are all given.
class ScriptedInstance {
public:
    ScriptedInstance(const std::filesystem::path& folder, std::vector<std::optional<std::string>> answers)
        : lock_(QString::fromStdString((folder / "app.velto.desktop.lock").string())),
          listener_(unixSocket::listenAt(folder / "app.velto.desktop.socket")) {
        lock_.tryLock(0);
        thread_ = std::thread([this, answers = std::move(answers)] {
            for (const auto& answer : answers) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                if (!unixSocket::waitReadable(listener_.get(), deadline))
                    return;
                FileDescriptor accepted(
                    ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                std::string line;
                while (line.find('\n') == std::string::npos &&
                       unixSocket::waitReadable(accepted.get(), deadline) &&
                       unixSocket::receiveAvailable(accepted.get(), line, 1 << 20)) {
                }
                lines.push_back(line);
                if (answer)
                    unixSocket::sendAll(accepted.get(), *answer, deadline);
            }
        });
    }
    ~ScriptedInstance() { finish(); }

    bool isLocked() const { return lock_.isLocked(); }
    /// Waits until every answer was given; then whether a connection still waits.
    bool finish() {
        if (thread_.joinable())
            thread_.join();
        return isQueued(listener_.get());
    }
    /// The lines received, in order.
    std::vector<std::string> lines;

private:
    QLockFile lock_;
    FileDescriptor listener_;
    std::thread thread_;
};

// A later start's connection closed unanswered (dropped at its deadline, or the instance busy going) is
// no refusal: the start tries again until its own deadline. An answer that refuses the line is final.
TEST_F(SingleInstanceTest, ALaterStartTriesAgainWhenClosedUnansweredAndStopsWhenRefused) {
    const auto line = SingleInstance::encode({"velto://enroll?again"});
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> answers;
        SingleInstance::Claim claim;
    };
    const Case cases[] = {
        {"closed twice, then heard",
         {std::nullopt, std::nullopt, "{\"ok\":true}\n"},
         SingleInstance::Claim::forwarded},
        {"refused", {"{\"error\":\"the line is not a list of links\"}\n"}, SingleInstance::Claim::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryFolder own;
        ScriptedInstance running(own.path(), c.answers);
        ASSERT_TRUE(running.isLocked());
        SingleInstance later(own.path());
        EXPECT_EQ(later.claim({"velto://enroll?again"}), c.claim);
        EXPECT_FALSE(running.finish()) << "no connection more than answers";
        EXPECT_EQ(running.lines, std::vector<std::string>(c.answers.size(), line))
            << "the line, whole, each time";
    }
}

// Many later starts at once (a page that opens a link again and again, the user clicking on): each waits
// its turn and hands its link over, however busy the machine. Their own deadlines bound the test.
TEST_F(SingleInstanceTest, FiftyLaterStartsAtOnceEachHandTheirLinkOver) {
    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::primary);
    std::multiset<std::string> received;
    QObject::connect(&instance, &SingleInstance::linksReceived,
                     [&](std::vector<std::string> links) { received.insert(links.begin(), links.end()); });
    std::vector<std::future<SingleInstance::Claim>> starts;
    std::multiset<std::string> sent;
    for (int index = 0; index < 50; ++index) {
        const auto link = "velto://enroll?start=" + std::to_string(index);
        sent.insert(link);
        starts.push_back(std::async(std::launch::async, [this, link] {
            SingleInstance later(folder.path());
            return later.claim({link});
        }));
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(starts.begin(), starts.end(), [](const auto& start) {
            return start.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        });
    }));
    int forwarded = 0;
    for (auto& start : starts)
        forwarded += start.get() == SingleInstance::Claim::forwarded;
    EXPECT_EQ(forwarded, 50);
    EXPECT_EQ(received, sent);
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
