#include "VeltoDesktop/System/SingleInstance.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/UnixSocket.hpp"
#include "VeltoDevice/Support/Json.hpp"
#include "VeltoDevice/Support/PrivateTemporaryFolder.hpp"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velto {

namespace {

const std::string okLine = "{\"ok\":true}\n";

/// An answer is a few bytes: it fits the socket's buffer, so a short wait is only for a stuck peer.
constexpr std::chrono::milliseconds answerTimeout{1000};

std::string errorLine(std::string_view reason) {
    return encodeCompact(Json{{"error", reason}}) + "\n";
}

class QtTimer final : public SingleInstance::Timer {
public:
    QtTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (expired_)
                expired_();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> expired) override {
        expired_ = std::move(expired);
        timer_.start(after);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> expired_;
};

} // namespace

struct SingleInstance::ForwardedLine {
    FileDescriptor socket;
    std::string buffer;
    QSocketNotifier* readable = nullptr;
    /// Runs out when the line has taken too long.
    std::unique_ptr<Timer> deadline;
    /// Told once the connection is no longer heard.
    std::function<void()> onClose;

    /// Answers once and lets the connection go: its notifier, timer and descriptor with it.
    void answer(const std::string& line) {
        unixSocket::sendAll(socket.get(), line, std::chrono::steady_clock::now() + answerTimeout);
        close();
    }
    void close() {
        if (!readable)
            return;
        // Stopped, not destroyed: it may be what calls.
        if (deadline)
            deadline->stop();
        readable->setEnabled(false);
        readable->deleteLater();
        readable = nullptr;
        // The descriptor too, now: it is what the listener waits for.
        socket = FileDescriptor();
        if (auto told = std::exchange(onClose, nullptr))
            told();
    }
};

SingleInstance::SingleInstance(std::filesystem::path folder, Timers timers)
    : folder_(std::move(folder)), socket_(folder_ / "app.velto.desktop.socket"), timers_(std::move(timers)) {
    if (!timers_)
        timers_ = [] { return std::make_unique<QtTimer>(); };
}

SingleInstance::~SingleInstance() {
    delete accepting_; // before the descriptor it watches closes
    accepting_ = nullptr;
    if (listener_.isOpen())
        ::unlink(socket_.c_str());
}

std::optional<std::filesystem::path> SingleInstance::standardFolder() {
    try {
        return PrivateTemporaryFolder::path();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

const char* const xdgActivationKey = "xdgActivationToken";
const char* const startupIdKey = "desktopStartupId";

} // namespace

std::string SingleInstance::encode(const std::vector<std::string>& links, const ActivationToken& activation) {
    Json line{{"links", links}};
    if (ActivationToken::isToken(activation.xdgActivationToken))
        line[xdgActivationKey] = activation.xdgActivationToken;
    if (ActivationToken::isToken(activation.startupId))
        line[startupIdKey] = activation.startupId;
    return encodeCompact(line) + "\n";
}

ActivationToken SingleInstance::decodeActivation(std::string_view line) {
    ActivationToken activation;
    if (line.size() > maximumLine)
        return activation;
    auto value = parseJson(line);
    if (!value || !value->is_object())
        return activation;
    const auto read = [&value](const char* key) {
        auto found = value->find(key);
        if (found == value->end() || !found->is_string() ||
            !ActivationToken::isToken(found->get_ref<const std::string&>()))
            return std::string();
        return found->get<std::string>();
    };
    activation.xdgActivationToken = read(xdgActivationKey);
    activation.startupId = read(startupIdKey);
    return activation;
}

std::optional<std::vector<std::string>> SingleInstance::decode(std::string_view line) {
    if (line.size() > maximumLine)
        return std::nullopt;
    auto value = parseJson(line);
    if (!value || !value->is_object())
        return std::nullopt;
    auto links = value->find("links");
    if (links == value->end() || !links->is_array())
        return std::nullopt;
    std::vector<std::string> decoded;
    for (const auto& link : *links) {
        if (!link.is_string() || link.get_ref<const std::string&>().size() > maximumLine)
            return std::nullopt;
        decoded.push_back(link.get<std::string>());
    }
    return decoded;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string>& links,
                                            const ActivationToken& activation, bool quietly) {
    lock_ =
        std::make_unique<QLockFile>(QString::fromStdString((folder_ / "app.velto.desktop.lock").string()));
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return listen() ? Claim::primary : Claim::failed;
    if (lock_->error() != QLockFile::LockFailedError) {
        appLog().error("cannot take the instance lock");
        return Claim::failed;
    }
    if (quietly && links.empty())
        return Claim::running;
    return forward(links, activation);
}

bool SingleInstance::listen() {
    // The lock is ours, so a socket file left there belongs to an instance that is gone.
    ::unlink(socket_.c_str());
    listener_ = unixSocket::listenAt(socket_);
    if (!listener_.isOpen()) {
        appLog().error(std::string("cannot listen for later starts: ") + std::strerror(errno));
        return false;
    }
    accepting_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    QObject::connect(accepting_, &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void SingleInstance::accept() {
    while (open_ < maximumConnections) {
        FileDescriptor accepted(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!accepted.isOpen()) {
            if (errno == EMFILE || errno == ENFILE) {
                // The connection stays queued and the listener readable: waiting on it would spin.
                appLog().error("no descriptor for a later start: waiting for one to close");
                accepting_->setEnabled(false);
                QTimer::singleShot(retryAfterExhaustion, this, [this] {
                    if (accepting_)
                        accepting_->setEnabled(true);
                });
            }
            return; // nothing more waits (or the peer left before it was taken)
        }
        hear(std::move(accepted));
    }
    // A flood of connections from another local process must not hold every descriptor we have: the
    // others wait in the queue, a later start among them, until a connection heard is done.
    accepting_->setEnabled(false);
}

void SingleInstance::hear(FileDescriptor accepted) {
    ++open_;
    auto line = std::make_shared<ForwardedLine>();
    line->socket = std::move(accepted);
    line->onClose = [this] { closed(); };
    line->readable = new QSocketNotifier(line->socket.get(), QSocketNotifier::Read, this);
    // The notifier's slots hold the line: it lives until the notifier is deleted.
    QObject::connect(line->readable, &QSocketNotifier::activated, this, [this, line] { read(line); });
    line->deadline = timers_();
    line->deadline->start(silenceTimeout, [this, weak = std::weak_ptr<ForwardedLine>(line)] {
        auto held = weak.lock();
        if (!held || !held->readable)
            return;
        // A line that has come in meanwhile is still heard.
        read(held);
        if (held->readable) {
            appLog().error("dropped a connection that sent no links in time");
            held->close();
        }
    });
}

void SingleInstance::closed() {
    if (open_ > 0)
        --open_;
    if (accepting_)
        accepting_->setEnabled(true);
}

void SingleInstance::read(const std::shared_ptr<ForwardedLine>& line) {
    if (!line->readable)
        return;
    const bool open = unixSocket::receiveAvailable(line->socket.get(), line->buffer, maximumLine);
    auto end = line->buffer.find('\n');
    if (end == std::string::npos) {
        if (line->buffer.size() > maximumLine) {
            appLog().error("refused a forwarded line over 64 KiB");
            line->answer(errorLine("the line is too long"));
        } else if (!open) {
            line->close();
        }
        return;
    }
    const auto received = std::string_view(line->buffer).substr(0, end);
    auto links = decode(received);
    if (!links) {
        appLog().error("refused a forwarded line that is not a list of links");
        line->answer(errorLine("the line is not a list of links"));
        return;
    }
    auto activation = decodeActivation(received);
    line->answer(okLine);
    // First, so that the window the links bring up comes forward with it.
    if (!activation.empty())
        Q_EMIT activationReceived(std::move(activation));
    Q_EMIT linksReceived(std::move(*links));
}

SingleInstance::Claim SingleInstance::forward(const std::vector<std::string>& links,
                                              const ActivationToken& activation) {
    auto line = encode(links, activation);
    // The links matter more than the focus.
    if (line.size() > maximumLine + 1)
        line = encode(links);
    if (line.size() > maximumLine + 1) {
        appLog().error("the links are too long to hand to the running instance");
        return Claim::failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + forwardTimeout;
    bool reached = false;
    for (;;) {
        auto socket = unixSocket::connectTo(socket_);
        if (socket.isOpen()) {
            reached = true;
            std::string reply;
            if (unixSocket::sendAll(socket.get(), line, deadline)) {
                while (reply.find('\n') == std::string::npos && reply.size() <= 1024 &&
                       unixSocket::waitReadable(socket.get(), deadline) &&
                       unixSocket::receiveAvailable(socket.get(), reply, 1024)) {
                }
            }
            if (reply == okLine)
                return Claim::forwarded;
            if (!reply.empty()) {
                appLog().error("the running instance did not take the links");
                return Claim::failed;
            }
            // Closed unanswered: the line was not heard (the connection was dropped, or the instance is
            // going), so it is sent again.
        }
        // The running instance may still be starting (it listens once it holds the lock), or be busy.
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
    appLog().error(reached ? "the running instance did not take the links"
                           : "the running instance could not be reached");
    return Claim::failed;
}

} // namespace velto
