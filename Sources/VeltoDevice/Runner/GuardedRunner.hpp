#pragma once

#include "VeltoDevice/Support/PipeEnd.hpp"
#include "VeltoDevice/Support/ProcessLaunch.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velto {

class SpawnedProcess;

/// One job's runner, started under its guard (velto-job-guard), the runner's parent: the guard stops the
/// job's every process when told, also those that left the runner's process group or session, and does
/// so by itself once the agent has gone, however the agent ended (its control socket to the guard then
/// ends). The runner's standard streams are this object's pipes, as though it had been started directly.
/// Used on its executor's thread only.
class GuardedRunner {
public:
    /// The longest line the guard says.
    static constexpr std::size_t lineLimit = 64;

    /// Starts the guard at `guard` with `launch` as its runner (through SpawnedProcess::spawnOn, on
    /// `blocking`) and waits until the guard says that the runner runs. Throws std::system_error with the
    /// errno of the failure when the guard or the runner cannot start (EPROTO when the guard says
    /// something else, EINVAL for a runner whose path is not absolute).
    static boost::asio::awaitable<std::shared_ptr<GuardedRunner>>
    start(boost::asio::any_io_executor blocking, std::filesystem::path guard, ProcessLaunch launch);

    /// A guard that has not ended is told to kill the job's processes, and reaped once it has.
    ~GuardedRunner();

    GuardedRunner(const GuardedRunner&) = delete;
    GuardedRunner& operator=(const GuardedRunner&) = delete;

    /// Our ends of the runner's standard streams, as `launch` asked for them, for the caller to take.
    std::optional<PipeEnd> input;
    std::optional<PipeEnd> output;
    std::optional<PipeEnd> errors;

    /// Waits until the runner has ended: its exit status or the number of the signal that ended it (the
    /// guard's own status when the guard ended without saying). Other processes of the job may still run.
    /// Cancellation ends the wait with operation_aborted and loses nothing.
    boost::asio::awaitable<int> exited();

    /// Sends SIGTERM to every process of the job; false once the guard has ended, and with it the job.
    bool terminate();
    /// Sends SIGKILL to every process of the job; false once the guard has ended.
    bool kill();
    /// `kill`, then waits until the guard has reaped the job's last process and ended, and reaps it.
    boost::asio::awaitable<void> end();

    pid_t guardPid() const;

private:
    explicit GuardedRunner(std::shared_ptr<SpawnedProcess> guard);

    /// The next line the guard says; nothing at the socket's end or past `lineLimit`.
    boost::asio::awaitable<std::optional<std::string>> nextLine();
    bool tell(char request);

    std::shared_ptr<SpawnedProcess> guard_;
    PipeEnd control_;
    /// What has come of a line not yet whole.
    std::string received_;
    std::optional<int> status_;
};

} // namespace velto
