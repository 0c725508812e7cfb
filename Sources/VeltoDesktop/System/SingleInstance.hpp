#pragma once

#include "VeltoDesktop/System/ActivationToken.hpp"
#include "VeltoDevice/Support/FileDescriptor.hpp"

#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace velto {

/// One running instance per user: the first start holds a lock file and listens on a local socket in
/// the private runtime folder; a later start hands its links to it as one JSON line,
/// {"links": [...]}, with the activation token of its own start where it has one ("xdgActivationToken",
/// "desktopStartupId": keys that an instance of an earlier version passes over), waits for the answer
/// {"ok": true} and exits. A line longer than `maximumLine`, or one that is not such an object, is
/// answered {"error": ...} and dropped whole; a token that is no token is dropped alone. Any program of
/// the user's can connect: at most `maximumConnections` later starts are heard at once, and the others
/// wait in the listener's queue until one of those is done; one heard is given `silenceTimeout` for its
/// line and then dropped, and a later start whose connection was dropped unanswered tries again until
/// its own `forwardTimeout`. While no descriptor can be had the listener waits for one of theirs to close
/// (or `retryAfterExhaustion`). Main thread only.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t maximumLine = 64 * 1024;
    static constexpr std::size_t maximumConnections = 8;
    static constexpr std::chrono::milliseconds retryAfterExhaustion{1000};
    /// How long a later start keeps trying to hand its links over.
    static constexpr std::chrono::milliseconds forwardTimeout{5000};
    /// How long a connection heard may take to send its line. A later start sends it as it connects, and
    /// one dropped tries again; well within `forwardTimeout`, so that connections that send nothing
    /// delay a later start waiting behind them without making it fail.
    static constexpr std::chrono::milliseconds silenceTimeout{1000};

    /// Runs out a heard connection's time; tests run it out by hand.
    class Timer {
    public:
        virtual ~Timer() = default;
        /// Calls `expired` once after `after`, unless stopped first.
        virtual void start(std::chrono::milliseconds after, std::function<void()> expired) = 0;
        virtual void stop() = 0;
    };
    /// Makes one timer for each connection heard.
    using Timers = std::function<std::unique_ptr<Timer>()>;

    enum class Claim {
        /// This process is the instance: it listens for later starts.
        primary,
        /// Another instance runs and took the links.
        forwarded,
        /// Another instance runs, and was left alone: there was nothing to hand over.
        running,
        /// Another instance runs but could not be reached, or the folder cannot be used.
        failed
    };

    /// The lock "app.velto.desktop.lock" and the socket "app.velto.desktop.socket" in `folder`; `timers`
    /// time the connections heard (empty: timers on Qt's loop).
    explicit SingleInstance(std::filesystem::path folder, Timers timers = {});
    ~SingleInstance() override;

    /// $XDG_RUNTIME_DIR, else the checked private folder under /tmp; nothing when neither can be used.
    static std::optional<std::filesystem::path> standardFolder();

    /// Becomes the instance, or forwards `links` (and `activation`) to the one that runs. `quietly`, a
    /// later start without links says nothing to the running instance, which then does not come
    /// forward.
    Claim claim(const std::vector<std::string>& links, const ActivationToken& activation = {},
                bool quietly = false);

    /// The line a later start sends.
    static std::string encode(const std::vector<std::string>& links, const ActivationToken& activation = {});
    /// The links of a received line (without its line feed); nothing when it is not a links object of
    /// strings no longer than `maximumLine` each.
    static std::optional<std::vector<std::string>> decode(std::string_view line);
    /// The activation token a received line carries (empty where it has none).
    static ActivationToken decodeActivation(std::string_view line);

    const std::filesystem::path& socketPath() const { return socket_; }

Q_SIGNALS:
    /// A later start's activation token, just before its links (which may be none).
    void activationReceived(velto::ActivationToken token);
    /// A later start's links, whole and in order.
    void linksReceived(std::vector<std::string> links);

private:
    bool listen();
    void accept();
    /// A later start's connection while its line comes in.
    struct ForwardedLine;
    void hear(FileDescriptor accepted);
    void read(const std::shared_ptr<ForwardedLine>& line);
    /// A heard connection has closed: the listener takes the next again.
    void closed();
    Claim forward(const std::vector<std::string>& links, const ActivationToken& activation);

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    Timers timers_;
    std::unique_ptr<QLockFile> lock_;
    FileDescriptor listener_;
    QSocketNotifier* accepting_ = nullptr;
    /// The later starts' connections being heard.
    std::size_t open_ = 0;
};

} // namespace velto
