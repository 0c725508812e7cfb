#include "VeltoDevice/Runner/GuardedRunner.hpp"

#include "VeltoDevice/Support/SpawnedProcess.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace velto {

namespace {

/// The number after `prefix` in `line`; nothing when the line is not the prefix and a number.
std::optional<int> numberAfter(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix))
        return std::nullopt;
    line.remove_prefix(prefix.size());
    int value = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end != line.data() + line.size())
        return std::nullopt;
    return value;
}

} // namespace

boost::asio::awaitable<std::shared_ptr<GuardedRunner>>
GuardedRunner::start(boost::asio::any_io_executor blocking, std::filesystem::path guard,
                     ProcessLaunch launch) {
    // The guard runs the runner as it is, without a PATH search.
    if (!launch.executable.is_absolute())
        throw std::system_error(EINVAL, std::generic_category());
    std::vector<std::string> arguments{launch.executable.string()};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    launch.arguments = std::move(arguments);
    launch.executable = std::move(guard);
    launch.controlSocket = true;
    auto spawning = SpawnedProcess::spawnOn(std::move(blocking), std::move(launch));
    auto process = co_await std::move(spawning);
    std::shared_ptr<GuardedRunner> runner(new GuardedRunner(std::move(process)));
    auto reading = runner->nextLine();
    auto first = co_await std::move(reading);
    if (first == "started")
        co_return runner;
    // A guard that could not start the runner ends by itself; any other is told to by the destructor.
    auto error = first ? numberAfter(*first, "failed ") : std::nullopt;
    throw std::system_error(error.value_or(EPROTO), std::generic_category());
}

GuardedRunner::GuardedRunner(std::shared_ptr<SpawnedProcess> guard)
    : input(std::move(guard->input)), output(std::move(guard->output)), errors(std::move(guard->errors)),
      guard_(std::move(guard)), control_(std::move(*guard_->control)) {
    guard_->input.reset();
    guard_->output.reset();
    guard_->errors.reset();
    guard_->control.reset();
}

GuardedRunner::~GuardedRunner() {
    if (guard_->isReaped())
        return;
    // Closing the socket alone would do: its end is the guard's signal to kill everything.
    tell('k');
    control_.close();
    guard_->reapInBackground();
}

pid_t GuardedRunner::guardPid() const {
    return guard_->pid();
}

boost::asio::awaitable<std::optional<std::string>> GuardedRunner::nextLine() {
    for (;;) {
        auto newline = received_.find('\n');
        if (newline != std::string::npos) {
            std::string line = received_.substr(0, newline);
            received_.erase(0, newline + 1);
            co_return line;
        }
        if (received_.size() > lineLimit)
            co_return std::nullopt;
        std::array<std::uint8_t, lineLimit> buffer{};
        auto reading = control_.readSome(std::span(buffer));
        std::size_t count = co_await std::move(reading);
        if (count == 0)
            co_return std::nullopt;
        received_.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
}

boost::asio::awaitable<int> GuardedRunner::exited() {
    while (!status_) {
        auto reading = nextLine();
        auto line = co_await std::move(reading);
        if (!line) {
            // Ended without a word (killed): its own status stands for the runner's.
            auto exiting = guard_->exit();
            status_ = co_await std::move(exiting);
            break;
        }
        status_ = numberAfter(*line, "exited ");
    }
    co_return *status_;
}

bool GuardedRunner::tell(char request) {
    // One byte into a socket that holds hundreds of kilobytes and is read at once.
    return control_.writeNow(std::string_view(&request, 1)).value_or(0) == 1;
}

bool GuardedRunner::terminate() {
    return tell('t');
}

bool GuardedRunner::kill() {
    return tell('k');
}

boost::asio::awaitable<void> GuardedRunner::end() {
    kill();
    auto exiting = guard_->exit();
    co_await std::move(exiting);
}

} // namespace velto
