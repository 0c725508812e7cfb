/*
 * Reports whether the command-line link is in place and installs it. `state()` classifies the link
 * path against the command. `install()` acts on that state: it links directly, and retries as
 * administrator only when the plain link fails with `needsAdministrator`. `inBundle` withholds the
 * command when the bundle is not settled, which makes every state `unavailable`. Failures become
 * refusal results, while cancellation of the coroutine itself is rethrown.
 */
#include "VeltoDevice/CommandLineTool/CommandLineTool.hpp"

#include "VeltoDevice/CommandLineTool/CommandLineToolError.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/InstallLocation.hpp"
#include "VeltoDevice/Support/NormalPath.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <exception>

namespace velto {

namespace {

/// The refusal of a failed link: the sentence of `failed`, else the error's own sentence.
CommandLineToolInstall refusal(const std::exception_ptr& error) {
    return CommandLineToolInstall::refused("Velto could not install the velto command. " + describe(error));
}

/// The case of a CommandLineToolError, nothing for any other error.
std::optional<CommandLineToolError::Case> caseOf(const std::exception_ptr& error) {
    // Rethrowing is how the dynamic type behind an `exception_ptr` is tested; the catch-all makes
    // every non-tool error yield nothing.
    try {
        std::rethrow_exception(error);
    } catch (const CommandLineToolError& failure) {
        return failure.kind();
    } catch (...) {
        return std::nullopt;
    }
}

CommandLineToolState stateOf(const CommandLineLinks& links,
                             const std::optional<std::filesystem::path>& command,
                             const std::filesystem::path& link) {
    if (!command)
        return CommandLineToolState::unavailable;
    if (!links.hasEntry(link))
        return CommandLineToolState::notInstalled;
    auto destination = links.destination(link);
    // An entry that exists but gives no destination counts as another program.
    if (!destination)
        return CommandLineToolState::taken;
    // Both sides are normalised, so two spellings of the same command path still count as
    // installed.
    if (normalPath(*destination) == normalPath(*command))
        return CommandLineToolState::installed;
    // A link to somewhere else is taken only if that target still exists. For example, a link to a
    // deleted old copy of the app is dangling, so it counts as not installed and `install` links
    // over it.
    return links.hasEntry(*destination) ? CommandLineToolState::taken : CommandLineToolState::notInstalled;
}

// A free coroutine over copies: a member coroutine would keep only `this`.
boost::asio::awaitable<CommandLineToolInstall> installLink(std::shared_ptr<CommandLineLinks> links,
                                                           std::optional<std::filesystem::path> command,
                                                           std::filesystem::path link) {
    switch (stateOf(*links, command, link)) {
    case CommandLineToolState::installed:
        co_return CommandLineToolInstall::installed();
    case CommandLineToolState::taken:
        co_return CommandLineToolInstall::refused(OutsideText::quoted(link.string()) +
                                                  " is another program. Remove it, then install again.");
    case CommandLineToolState::unavailable:
        co_return CommandLineToolInstall::refused(
            "This copy of Velto has no command to install. Start Velto from its Velto.app folder on a "
            "disk that is not read-only.");
    case CommandLineToolState::notInstalled:
        break;
    }
    // The error is carried out of the handler because `co_await` may not appear inside a catch
    // block, and the administrator retry needs it.
    std::exception_ptr failure;
    try {
        links->link(link, *command);
        co_return CommandLineToolInstall::installed();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a `needsAdministrator` failure earns the retry; any other error is refused at once.
    if (caseOf(failure) != CommandLineToolError::Case::needsAdministrator)
        co_return refusal(failure);
    try {
        co_await links->linkAsAdministrator(link, *command);
        co_return CommandLineToolInstall::installed();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancellation of this coroutine propagates, while a `cancelled` case reported by the
    // administrator link becomes a cancelled result rather than a refusal.
    if (isCancellation(failure))
        std::rethrow_exception(failure);
    if (caseOf(failure) == CommandLineToolError::Case::cancelled)
        co_return CommandLineToolInstall::cancelled();
    co_return refusal(failure);
}

} // namespace

CommandLineTool::CommandLineTool(std::shared_ptr<CommandLineLinks> links,
                                 std::optional<std::filesystem::path> command, std::filesystem::path link)
    : links_(std::move(links)), command_(std::move(command)), link_(std::move(link)) {}

CommandLineTool CommandLineTool::inBundle(std::shared_ptr<CommandLineLinks> links,
                                          const std::filesystem::path& bundle, std::filesystem::path command,
                                          std::filesystem::path link) {
    // An unsettled bundle drops the command, so `state()` reports `unavailable` and `install`
    // refuses.
    bool mayLink = InstallLocation::isSettled(bundle);
    return CommandLineTool(std::move(links), mayLink ? std::optional(std::move(command)) : std::nullopt,
                           std::move(link));
}

CommandLineToolState CommandLineTool::state() const {
    return stateOf(*links_, command_, link_);
}

boost::asio::awaitable<CommandLineToolInstall> CommandLineTool::install() const {
    // Members are passed by copy, so the returned coroutine does not depend on this object
    // outliving it.
    return installLink(links_, command_, link_);
}

} // namespace velto
