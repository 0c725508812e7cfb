#include "VeltoDesktop/Model/CommandLineModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineLoginClient.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/RunOn.hpp"
#include "VeltoDevice/Support/UTF8.hpp"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <set>
#include <string_view>

namespace velto {

namespace {

/// The text as one word of a POSIX shell: as it stands when it holds only characters no shell reads
/// specially, else in single quotes (each quote inside closed, escaped and opened again).
std::string shellQuoted(const std::string& text) {
    const bool isPlain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
    });
    if (isPlain)
        return text;
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

/// Whether the path reads on screen as the very path that a copy of the line names: well-formed UTF-8
/// (else the line shows U+FFFD where the copy holds other bytes), with no control character (a line
/// break would split the command) and no direction control (which would reorder the line shown).
bool readsAsItIs(std::string_view path) {
    while (!path.empty()) {
        const auto length = utf8::leadingLength(path);
        const auto c = utf8::decodeOne(path.substr(0, length));
        if (!c)
            return false;
        const bool isControl = *c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == 0x2028 || *c == 0x2029;
        const bool isDirectionControl = *c == 0x061C || *c == 0x200E || *c == 0x200F ||
                                        (*c >= 0x202A && *c <= 0x202E) || (*c >= 0x2066 && *c <= 0x2069);
        if (isControl || isDirectionControl)
            return false;
        path.remove_prefix(length);
    }
    return true;
}

bool isRevoked(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionError& connection) {
        return connection.kind() == ConnectionError::Case::revoked;
    } catch (...) {
        return false;
    }
}

/// Runs one operation of the login file on the storage strand: it writes and syncs the file, which
/// must not hold up the sessions' thread, and the strand keeps the read-modify-writes in order.
template <typename Operation>
boost::asio::awaitable<void> onLogins(boost::asio::any_io_executor storage,
                                      std::shared_ptr<CommandLineLogins> logins, Operation operation) {
    auto work = [](std::shared_ptr<CommandLineLogins> file,
                   Operation change) -> boost::asio::awaitable<void> {
        change(*file);
        co_return;
    }(std::move(logins), std::move(operation));
    co_await runOn(std::move(storage), std::move(work));
}

boost::asio::awaitable<void> sleepIgnoringCancellation(boost::asio::any_io_executor device,
                                                       std::shared_ptr<Clock> clock,
                                                       Clock::Duration duration) {
    try {
        auto sleeping = clock->sleep(duration);
        co_await runOn(std::move(device), std::move(sleeping));
    } catch (...) {
        // A cancelled sleep still renews.
    }
}

} // namespace

CommandLineModel::CommandLineModel(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), toolState_(dependencies_.tool->state()),
      tasks_(*this, dependencies_.main, appLog()) {}

void CommandLineModel::remember(const std::string& deviceId, const DeviceIdentity& identity) {
    identities_.insert_or_assign(deviceId, identity);
}

void CommandLineModel::keepLogins() {
    assertOnMainThread();
    if (isKeepingLogins_)
        return;
    isKeepingLogins_ = true;
    tasks_.spawn("renew the command's logins",
                 [](QPointer<CommandLineModel> model, boost::asio::any_io_executor device,
                    std::shared_ptr<Clock> clock) -> boost::asio::awaitable<void> {
                     co_await model->forgetUnpairedLogins();
                     for (;;) {
                         co_await sleepIgnoringCancellation(device, clock, loginPeriod);
                         if (model)
                             co_await model->refreshLogins();
                     }
                 }(QPointer<CommandLineModel>(this), dependencies_.device, dependencies_.clock));
}

boost::asio::awaitable<void> CommandLineModel::forgetUnpairedLogins() {
    assertOnMainThread();
    const auto& logins = dependencies_.logins;
    if (!logins)
        co_return;
    // Every saved organization keeps its login, connected or not: a keyring still locked at login
    // must not cost it.
    std::set<std::string> kept;
    for (const auto& [id, identity] : identities_)
        kept.insert(id);
    for (const auto& id : dependencies_.savedDeviceIds())
        kept.insert(id);
    std::exception_ptr failure;
    try {
        auto tidying =
            onLogins(dependencies_.storage, logins, [kept](CommandLineLogins& file) { file.keepOnly(kept); });
        co_await std::move(tidying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isCancellation(failure))
        appLog().error("could not tidy the velto command's logins: " + describe(failure));
}

boost::asio::awaitable<void> CommandLineModel::refreshLogins() {
    assertOnMainThread();
    // Ascending device ids; the map may change while one login is fetched.
    std::vector<std::string> ids;
    for (const auto& [id, identity] : identities_)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (const auto& id : ids)
        co_await refreshLogin(id);
}

boost::asio::awaitable<void> CommandLineModel::refreshLogin(std::string deviceId) {
    assertOnMainThread();
    auto identity = identities_.find(deviceId);
    if (identity == identities_.end() || !dependencies_.logins)
        co_return;
    CommandLineLoginClient client(identity->second, deviceId);
    std::exception_ptr failure;
    try {
        auto fetching = client.login();
        auto login = co_await runOn(dependencies_.device, std::move(fetching));
        // Removed while the login was fetched: it is not kept.
        if (identities_.count(deviceId) == 0)
            co_return;
        auto keeping = onLogins(dependencies_.storage, dependencies_.logins,
                                [login](CommandLineLogins& logins) { logins.keep(login); });
        co_await std::move(keeping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || isCancellation(failure))
        co_return;
    if (isRevoked(failure)) {
        co_await forgetLogin(deviceId);
        co_return;
    }
    appLog().error("could not refresh the velto command's login for " + deviceId + ": " + describe(failure));
}

boost::asio::awaitable<void> CommandLineModel::forgetLogin(std::string deviceId) {
    assertOnMainThread();
    identities_.erase(deviceId);
    if (!dependencies_.logins)
        co_return;
    std::exception_ptr failure;
    try {
        auto forgetting = onLogins(dependencies_.storage, dependencies_.logins,
                                   [deviceId](CommandLineLogins& logins) { logins.forget(deviceId); });
        co_await std::move(forgetting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isCancellation(failure))
        appLog().error("could not remove the velto command's login for " + deviceId + ": " +
                       describe(failure));
}

std::optional<std::string> CommandLineModel::manualInstallCommand() const {
    const auto& command = dependencies_.tool->command();
    if (!command)
        return std::nullopt;
    const auto target = command->string();
    const auto link = dependencies_.tool->link().string();
    // A line the user reads, copies and pastes into a shell: none where what it shows could differ
    // from what it runs.
    if (!readsAsItIs(target) || !readsAsItIs(link))
        return std::nullopt;
    // "sudo", as the one way to an administrator that a terminal is sure to offer; never "-f", which
    // would replace another program.
    return "sudo ln -s " + shellQuoted(target) + " " + shellQuoted(link);
}

void CommandLineModel::refreshTool() {
    assertOnMainThread();
    assignNotifying(*this, toolState_, dependencies_.tool->state(), &CommandLineModel::toolStateChanged);
    if (toolState_ == CommandLineToolState::installed)
        assignNotifying(*this, toolRefusal_, std::optional<std::string>(),
                        &CommandLineModel::toolRefusalChanged);
}

boost::asio::awaitable<CommandLineToolInstall> CommandLineModel::installTool() {
    assertOnMainThread();
    assignNotifying(*this, isInstallingTool_, true, &CommandLineModel::isInstallingToolChanged);
    auto installing =
        [](std::shared_ptr<CommandLineTool> tool) -> boost::asio::awaitable<CommandLineToolInstall> {
        co_return co_await tool->install();
    }(dependencies_.tool);
    auto outcome = co_await runOn(dependencies_.device, std::move(installing));
    assignNotifying(*this, isInstallingTool_, false, &CommandLineModel::isInstallingToolChanged);
    if (outcome.kind == CommandLineToolInstall::Case::refused) {
        assignNotifying(*this, toolRefusal_, std::optional<std::string>(outcome.message),
                        &CommandLineModel::toolRefusalChanged);
        appLog().error("could not install the velto command: " + outcome.message);
    } else {
        assignNotifying(*this, toolRefusal_, std::optional<std::string>(),
                        &CommandLineModel::toolRefusalChanged);
    }
    refreshTool();
    co_return outcome;
}

} // namespace velto
