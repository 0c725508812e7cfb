/*
 * Screens update offers and drives each accepted one through staging to installation. consider
 * refuses offers that cannot be installed, fail verification, are not newer than the pending or
 * staged update, or were refused before. Otherwise it starts a StagingTask whose attempt stages
 * the update and adopts the result only if it is still the current download. Adoption replaces any
 * earlier staged update, holds new jobs and installs once jobs are idle. attempt holds only a weak
 * pointer, so after the coordinator is gone it discards what it staged.
 */
#include "VeltoDevice/Update/UpdateCoordinator.hpp"

#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/Log.hpp"

#include <utility>

namespace velto {

namespace {

using Case = UpdateRefusal::Case;

const Logger& updateLog() {
    static const Logger logger("update");
    return logger;
}

} // namespace

UpdateCoordinator::UpdateCoordinator(boost::asio::any_io_executor executor, UpdateVerifier verifier,
                                     std::optional<InstallLocationProblem> installProblem,
                                     std::shared_ptr<UpdateStaging> stager,
                                     std::shared_ptr<UpdateInstalling> installer,
                                     std::shared_ptr<JobActivity> activity)
    : executor_(std::move(executor)), verifier_(std::move(verifier)), installProblem_(installProblem),
      stager_(std::move(stager)), installer_(std::move(installer)), activity_(std::move(activity)) {}

UpdateCoordinator::~UpdateCoordinator() {
    // Cancelling lets the attempt reach its cleanup, where an expired weak pointer makes it
    // discard any staged result.
    if (download_)
        download_->task->cancel();
}

boost::asio::awaitable<void> UpdateCoordinator::receive(ServerMessage::UpdateOffer offer) {
    // The process is about to be replaced: nothing newer can be installed by it any more.
    if (isInstalling_) {
        updateLog().debug("ignored update " + offer.version + ": an update is being installed");
        co_return;
    }
    co_await consider(std::move(offer));
}

boost::asio::awaitable<UpdateDecision> UpdateCoordinator::consider(ServerMessage::UpdateOffer offer) {
    std::optional<VerifiedUpdate> update;
    try {
        // Only UpdateRefusal is caught and turned into an ignored decision; any other exception
        // leaves consider.
        update = screen(offer);
    } catch (const UpdateRefusal& refusal) {
        logRefusal(refusal, offer.version);
        co_return UpdateDecision::ignored(refusal);
    }
    updateLog().info("downloading update " + offer.version);
    startDownload(std::move(*update));
    co_return UpdateDecision::downloading(offer.version);
}

boost::asio::awaitable<void> UpdateCoordinator::jobsBecameIdle() {
    co_await installIfIdle();
}

boost::asio::awaitable<void> UpdateCoordinator::downloadSettled() {
    // Copied first, so the task awaited stays the one latest at this call even if a newer download
    // starts meanwhile.
    if (auto task = latestDownloadTask_)
        co_await task->ended();
}

VerifiedUpdate UpdateCoordinator::screen(const ServerMessage::UpdateOffer& offer) const {
    if (installProblem_)
        throw UpdateRefusal::notInstallable(*installProblem_);
    auto update = verifier_.verify(offer);
    // Only a strictly newer version passes; an equal version is refused as notNewerThanPending.
    if (download_ && !(download_->version < update.version))
        throw UpdateRefusal(Case::notNewerThanPending);
    if (staged_ && !(staged_->version < update.version))
        throw UpdateRefusal(Case::notNewerThanPending);
    if (refusedVersions_.count(update.version) > 0)
        throw UpdateRefusal(Case::refusedEarlier);
    return update;
}

void UpdateCoordinator::startDownload(VerifiedUpdate update) {
    // The older attempt ends on its own at its next cancellation point, and is then superseded.
    if (download_)
        download_->task->cancel();
    // The number marks this attempt as current. For example, a second offer gets number 2, and the
    // first attempt then finds 2 ≠ 1 and discards its result.
    auto number = ++downloadsStarted_;
    auto task = std::make_shared<StagingTask>(executor_);
    download_ = PendingDownload{update.version, number, task};
    latestDownloadTask_ = task;
    task->start(attempt(weak_from_this(), stager_, std::move(update), number));
}

boost::asio::awaitable<void> UpdateCoordinator::attempt(std::weak_ptr<UpdateCoordinator> coordinator,
                                                        std::shared_ptr<UpdateStaging> stager,
                                                        VerifiedUpdate update, std::int64_t number) {
    std::optional<StagedUpdate> staged;
    std::exception_ptr error;
    try {
        // Every error, cancellation included, is held so the cleanup below still runs.
        staged = co_await stager->stage(update);
    } catch (...) {
        error = std::current_exception();
    }
    // A superseded attempt is cancelled, and its staged result must still be removed.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    auto self = coordinator.lock();
    if (!self) {
        if (staged)
            co_await stager->discard(std::move(*staged));
        co_return;
    }
    // Only the current attempt clears download_, so a superseded one leaves the newer download
    // pending.
    bool isCurrent = self->download_ && self->download_->number == number;
    if (isCurrent)
        self->download_.reset();
    if (error) {
        self->noteFailure(error, update.version, isCurrent);
    } else if (isCurrent) {
        co_await self->adopt(std::move(*staged));
    } else {
        co_await stager->discard(std::move(*staged));
    }
}

void UpdateCoordinator::noteFailure(const std::exception_ptr& error, const AppVersion& version,
                                    bool isCurrent) {
    if (isCurrent) {
        try {
            // Only the current attempt's refusals are logged as errors. A refusal that is not
            // retryable adds the version to refusedVersions_, so screen later refuses it as
            // refusedEarlier.
            std::rethrow_exception(error);
        } catch (const UpdateRefusal& refusal) {
            updateLog().error("could not stage update " + version.text() + ": " + refusal.description());
            if (!refusal.isRetryable())
                refusedVersions_.insert(version);
            return;
        } catch (...) {
        }
    }
    updateLog().debug("update " + version.text() + " stopped: " + describe(error));
}

boost::asio::awaitable<void> UpdateCoordinator::adopt(StagedUpdate staged) {
    // The newest is staged at once, so that offers screened during the removal see it; its line and
    // its install follow the removal of the one it replaces.
    ++adoptions_;
    // staged_ is set before the discard is awaited, and adoptions_ keeps installIfIdle from
    // installing until that discard ends.
    auto replaced = std::exchange(staged_, staged);
    if (replaced)
        co_await stager_->discard(std::move(*replaced));
    updateLog().info("staged update " + staged.version.text());
    --adoptions_;
    // In the code here, the hold is released only when an install fails and no newer update is
    // staged.
    co_await activity_->holdNewJobs(true);
    co_await installIfIdle();
}

boost::asio::awaitable<void> UpdateCoordinator::installIfIdle() {
    if (!staged_ || isInstalling_ || adoptions_ > 0)
        co_return;
    bool idle = co_await activity_->isIdle();
    // Other calls may have run meanwhile.
    if (!staged_ || isInstalling_ || adoptions_ > 0)
        co_return;
    if (idle)
        co_await install(*staged_);
    else
        setProgress(UpdateProgress::waitingForReview(staged_->version.text()));
}

boost::asio::awaitable<void> UpdateCoordinator::install(StagedUpdate staged) {
    // Set first, so receive ignores offers and installIfIdle does nothing while this install is
    // under way.
    isInstalling_ = true;
    std::exception_ptr error;
    try {
        installer_->install(staged);
    } catch (...) {
        error = std::current_exception();
    }
    const auto version = staged.version.text();
    // The staged folder is discarded after a successful install and after a failed one.
    co_await stager_->discard(staged);
    if (!error) {
        // From now on nothing else is installed by this process.
        updateLog().info("installed update " + version + "; relaunching");
        setProgress(UpdateProgress::installed(version));
        co_return;
    }
    updateLog().error("could not install update " + version + ": " + describe(error));
    // A version that failed to install is never offered again, since screen refuses it as
    // refusedEarlier.
    refusedVersions_.insert(staged.version);
    isInstalling_ = false;
    // A newer update staged while this one's folder was being removed takes its place, and its hold.
    if (staged_ && !(*staged_ == staged)) {
        co_await installIfIdle();
        co_return;
    }
    staged_.reset();
    co_await activity_->holdNewJobs(false);
    setProgress(UpdateProgress::none());
}

void UpdateCoordinator::setProgress(UpdateProgress progress) {
    // A progress equal to the last one pushed is dropped, so repeated waits push waitingForReview
    // only once.
    if (progress == lastProgress_)
        return;
    lastProgress_ = progress;
    progress_.push(std::move(progress));
}

void UpdateCoordinator::logRefusal(const UpdateRefusal& refusal, const std::string& version) const {
    auto line = "ignored update " + version + ": " + refusal.description();
    switch (refusal.kind()) {
    // Refusals of versions that are not new are routine and logged at debug level; every other
    // case is logged as a notice.
    case Case::notNewer:
    case Case::notNewerThanPending:
    case Case::refusedEarlier:
        updateLog().debug(line);
        break;
    default:
        updateLog().notice(line);
        break;
    }
}

} // namespace velto
