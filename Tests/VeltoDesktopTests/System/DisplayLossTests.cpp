/*
 * Checks DisplayLoss, which watches Qt's log messages for word that the display connection broke.
 * Before each test, the fixture installs its own handler to record what is passed on. It also
 * supplies a quit that stores its finishing step, and a runWork that runs that step once. The
 * tests cover the message matcher and a break found on the main thread: the quit runs there at
 * once, and pending events and the break message are held back. They also cover a break found on
 * another thread, which waits until the main thread has asked for the quit and finished it.
 */
#include "VeltoDesktop/System/DisplayLoss.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "CapturingLogSink.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;

/// What reached the handler installed before.
std::vector<QString> passedOn;

// The handler in place before each DisplayLoss is made. passedOn thus holds what DisplayLoss let
// through, plus what arrived after it was gone.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    passedOn.push_back(message);
}

/// An object of a window's kind: it must get no event while the quit runs outside the event loop.
class Bystander final : public QObject {
public:
    bool gotEvent = false;

protected:
    // Records a posted User event. gotEvent set during the quit would mean events were delivered
    // inside it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            gotEvent = true;
            return true;
        }
        return QObject::event(event);
    }
};

class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        passedOn.clear();
        // The earlier handler is kept for TearDown. A DisplayLoss made afterwards sees
        // recordMessage as the one before it.
        before = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override {
        qInstallMessageHandler(before);
        // Delivers any events a test left posted, so none reaches the next test.
        QCoreApplication::processEvents();
    }

    /// A quit whose one step, posted as the real one is, ends it.
    DisplayLoss::Quit quit() {
        // Counts requests and keeps the finished callback. The quit is over only when runWork
        // calls it.
        return [this](std::function<void()> finished) {
            ++asked;
            step = std::move(finished);
        };
    }
    std::function<void()> runWork() {
        return [this] {
            // exchange clears step before calling it, so the step runs at most once and a later
            // runWork does nothing.
            if (auto next = std::exchange(step, nullptr))
                next();
        };
    }

    QtMessageHandler before = nullptr;
    // Captures the app log, so the tests can check that exactly one "display went away" line was
    // written.
    std::shared_ptr<testing::CapturingLogSink> log = testing::CapturingLogSink::install();
    int asked = 0;
    std::function<void()> step;
};

TEST_F(DisplayLossTest, TellsQtsWordOfABreakFromItsOtherMessages) {
    EXPECT_TRUE(DisplayLoss::isBreak("The X11 connection broke (error 1). Did the X11 server die?"));
    EXPECT_TRUE(DisplayLoss::isBreak("The X11 connection broke: I/O error (code 1)"));
    EXPECT_TRUE(DisplayLoss::isBreak("The Wayland connection broke. Did the Wayland compositor die?"));
    EXPECT_FALSE(DisplayLoss::isBreak("This plugin does not support propagateSizeHints()"));
    EXPECT_FALSE(DisplayLoss::isBreak("Did the X11 server die?"));
}

TEST_F(DisplayLossTest, ABreakFoundOnTheMainThreadRunsTheQuitThereAndNothingElse) {
    Bystander window;
    {
        DisplayLoss loss(quit(), runWork());
        QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
        // This warning is the break: the quit is asked for and its step run before qWarning
        // returns.
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        // Back here only once the quit is over: Qt's exit would follow.
        EXPECT_EQ(asked, 1);
        // Empty because runWork already took and ran the quit's step.
        EXPECT_FALSE(step);
        EXPECT_FALSE(window.gotEvent) << "an event of the broken display's was handed out";
        // Not a break, so it goes on to recordMessage while the loss is still alive.
        qWarning("an ordinary warning");
    }
    qWarning("after");
    EXPECT_EQ(passedOn, (std::vector<QString>{"an ordinary warning", "after"}));
    EXPECT_EQ(log->messages("app"), std::vector<std::string>{"the display went away: Velto quits"});
    // Only now, outside the quit, is the posted event delivered.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.gotEvent);
}

TEST_F(DisplayLossTest, AnotherThreadThatFindsTheBreakWaitsForTheQuitWhichIsAskedForOnce) {
    DisplayLoss loss(quit(), runWork());
    std::atomic<bool> returned = false;
    // The break seen off the main thread: this thread is expected to block until the quit is over.
    std::thread eventThread([&returned] {
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        returned = true;
    });
    // The main thread's event loop takes the request.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Pumps the main thread's events until the request posted from the other thread reaches quit.
    // The deadline keeps a failure from hanging the run.
    while (asked == 0 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(returned) << "the thread did not wait for the quit";
    // The main thread finds the break as well, and runs the quit's step.
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    eventThread.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(asked, 1);
    // Neither break message reaches the earlier handler.
    EXPECT_TRUE(passedOn.empty());
    EXPECT_EQ(log->messages("app"), std::vector<std::string>{"the display went away: Velto quits"});
}

} // namespace
} // namespace velto
