// The idle events of the runner as they let the updater install.
#include "VeltoDesktop/Model/InstallWhenIdle.hpp"
#include "VeltoDevice/Support/LoggedCompletion.hpp"

#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

#include "CapturingLogSink.hpp"
#include "DesktopTestLoop.hpp"

namespace velto {
namespace {

TEST(InstallWhenIdleTest, AFailedInstallIsLoggedAndTheNextIdleEventInstallsAgain) {
    auto log = testing::CapturingLogSink::install();
    testing::DesktopTestLoop loop;
    NewestStream<JobRunnerControl::Event> idle{1};
    int installs = 0;
    bool ended = false;
    // The coroutine runs on the device executor, and the completion handler expects no error,
    // since a failed install must not end the waiting loop; it sets ended only once the coroutine
    // returns.
    boost::asio::co_spawn(loop.deviceExecutor(),
                          installWhenIdle(idle.reader(),
                                          [&installs]() -> boost::asio::awaitable<void> {
                                              // Only the first install throws, so the first idle
                                              // event produces one logged error and the second
                                              // installs with no further log line.
                                              if (++installs == 1)
                                                  throw std::runtime_error("The staging folder is gone.");
                                              co_return;
                                          }),
                          [&ended](const std::exception_ptr& error) {
                              EXPECT_FALSE(error);
                              ended = true;
                          });
    // This drain lets the spawned coroutine start and reach its wait on the reader before any idle
    // event is pushed.
    loop.drain();

    idle.push({});
    loop.drain();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(log->messages("update"),
              std::vector<std::string>{
                  "installing once the jobs were idle ended with an error: The staging folder is gone."});

    idle.push({});
    loop.drain();
    EXPECT_EQ(installs, 2) << "one failure does not stop later installs";
    EXPECT_EQ(log->messages("update").size(), 1u);

    // Finishing the stream ends the reader, which ends installWhenIdle without an error and so
    // runs the handler that sets ended.
    idle.finish();
    loop.drain();
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace velto
