/*
 * Starts a program with pipes on its standard input and output, collects its output and reaps it
 * when it ends. `readChunk` is the only reader of the output pipe: it polls, then appends what
 * arrives both to `buffered_` and to the shared transcript. `readLine` cuts whole lines out of
 * `buffered_`. `reapReading` alternates between non-blocking reaps and short reads, so a child is
 * never stuck on a full pipe while it is waited for. `terminate` escalates from closing the input
 * to SIGTERM and then SIGKILL, and `reaped_` and `status_` make every later call return the stored
 * status.
 */
#include "ChildProcess.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velto::testing {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int fds[2];
    // With O_CLOEXEC these descriptors close at exec, while the dup2 copies made for the child's
    // standard input and output do not carry the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    return {fds[0], fds[1]};
}

// Resetting to -1 lets closeInput run twice (once directly, once from terminate) without closing a
// descriptor number that may have been reused.
void closeQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Uses the shell's convention for the returned status: a child ended by SIGTERM (15) gives 128 +
// 15 = 143. Any other kind of wait status gives -1.
int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    auto input = makePipe();
    auto output = makePipe();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    // Nothing else of the test (sockets, other pipes) leaks into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // argv[0] is the program as given. The strings in `words` own the characters that argv points
    // into, so they must outlive the posix_spawnp call.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // posix_spawnp looks `program` up on PATH and returns an error number rather than setting
    // errno, which is why strerror takes `error`.
    int error = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The child's ends are closed in the parent whether or not the spawn worked. Without closing
    // output.write here, the read end would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input.read);
    ::close(output.write);
    if (error != 0) {
        ::close(input.write);
        ::close(output.read);
        throw std::runtime_error("could not start " + program + ": " + std::strerror(error));
    }
    input_ = input.write;
    output_ = output.read;
}

ChildProcess::~ChildProcess() {
    terminate();
    closeQuietly(output_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A trailing part of a line without its newline stays buffered: "a\nb" returns "a" and
        // keeps "b". Such a partial line is never returned, even once the output has ended.
        if (auto end = buffered_.find('\n'); end != std::string::npos) {
            auto line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // With no time left the call returns nothing unless a whole line was already buffered. A
        // poll that times out or an ended output also ends the wait.
        if (left.count() <= 0 || readChunk(left) != Chunk::read)
            return std::nullopt;
    }
}

ChildProcess::Chunk ChildProcess::readChunk(std::chrono::milliseconds timeout) {
    while (true) {
        if (outputEnded_ || output_ < 0)
            return Chunk::ended;
        pollfd descriptor{output_, POLLIN, 0};
        // A negative timeout is clamped to 0, which makes poll return at once. One hour is
        // 3,600,000 ms, which fits in int.
        int ready = ::poll(&descriptor, 1, static_cast<int>(std::max<std::int64_t>(timeout.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Chunk::none;
        char chunk[4096];
        auto count = ::read(output_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        // A read error counts as the end just as end of file does. `outputEnded_` stays set, so
        // later calls return `ended` without polling.
        if (count <= 0) {
            outputEnded_ = true;
            return Chunk::ended;
        }
        buffered_.append(chunk, static_cast<std::size_t>(count));
        transcript_->append(chunk, static_cast<std::size_t>(count));
        return Chunk::read;
    }
}

bool ChildProcess::reapReading(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each pass reads for at most 10 ms. With 25 ms left, the steps are 10, 10 and 5.
    while (!reapIfExited()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto step = std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(10),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
        // Once the output has ended (or the child closed it), there is nothing to wait on but time.
        if (readChunk(step) == Chunk::ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the child wrote before it ended; a descendant still holding the pipe is not waited for.
    while (readChunk(std::chrono::milliseconds(0)) == Chunk::read) {
    }
    // After the reap, the loop takes only output already in the pipe, using zero timeouts.
    return true;
}

bool ChildProcess::reapIfExited() {
    // A process that was never started counts as reaped, so terminate and wait return the stored
    // status at once.
    if (reaped_ || pid_ <= 0)
        return true;
    int waitStatus = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &waitStatus, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    reaped_ = true;
    // A waitpid failure other than EINTR still marks the child as reaped, with status -1, so it is
    // not waited on again.
    status_ = result == pid_ ? statusOf(waitStatus) : -1;
    return true;
}

bool ChildProcess::writeLine(const std::string& line) {
    if (input_ < 0)
        return false;
    std::string text = line + "\n";
    std::size_t written = 0;
    // A pipe write can be partial, so the loop resumes from `written` until the whole line plus
    // its newline has gone. Any write that makes no progress fails the call.
    while (written < text.size()) {
        auto count = ::write(input_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void ChildProcess::closeInput() {
    closeQuietly(input_);
}

int ChildProcess::wait() {
    // Each round waits up to an hour while reading, and the loop repeats until the child is
    // reaped.
    while (!reapReading(std::chrono::hours(1))) {
    }
    return status_;
}

int ChildProcess::terminate(std::chrono::milliseconds grace) {
    closeInput();
    // Closing the input comes first, which lets a child that reads to the end of its input stop on
    // its own before any signal is sent.
    if (reapIfExited())
        return status_;
    ::kill(pid_, SIGTERM);
    if (reapReading(grace))
        return status_;
    ::kill(pid_, SIGKILL);
    // After SIGKILL the child cannot keep running, so this waits, still reading, until the reap.
    reapReading(std::chrono::hours(1));
    return status_;
}

// Input is closed at once, so a program that reads standard input sees its end immediately.
int ChildProcess::run(const std::string& program, const std::vector<std::string>& arguments) {
    ChildProcess child(program, arguments);
    child.closeInput();
    // Drain its output so that a chatty program cannot block on a full pipe.
    while (child.readLine(std::chrono::hours(1))) {
    }
    return child.wait();
}

} // namespace velto::testing
