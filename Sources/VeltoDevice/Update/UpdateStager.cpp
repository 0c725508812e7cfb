/*
 * Carries out each staging attempt in three layers: stage makes the attempt's folder on the folder
 * strand, stageIn downloads and checks everything inside that folder, and stage removes the folder
 * on any failure before passing the error on. Hashing, bundle inspection and unpacking run on the
 * thread pool through onPool and onPoolUntilStopped, so the calling executor only awaits them.
 * Cancellation is checked again after steps that can return after a cancellation was requested.
 * The cleanup paths switch throw_if_cancelled off while they await the removal.
 */
#include "VeltoDevice/Update/UpdateStager.hpp"

#include "VeltoDevice/Support/Blocking.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/FileError.hpp"
#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Support/PrivateTemporaryFolder.hpp"
#include "VeltoDevice/Support/RandomUUID.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"
#include "VeltoDevice/Support/WithTimeout.hpp"
#include "VeltoDevice/Update/StagedBundle.hpp"
#include "VeltoDevice/Update/TreeRemoval.hpp"
#include "VeltoDevice/Update/UpdateDigest.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace velto {

namespace asio = boost::asio;

namespace {

using Case = UpdateRefusal::Case;

// Reads the coroutine's cancellation state and throws the cancellation when any type of
// cancellation was requested, so that a step returning after a cancellation request does not let
// the attempt go on.
asio::awaitable<void> throwIfCancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none)
        throwCancellation();
}

} // namespace

UpdateStager::UpdateStager(std::filesystem::path root, std::string bundleIdentifier,
                           std::shared_ptr<UpdateDownloading> downloader,
                           std::shared_ptr<CodeSignatureChecking> signatureCheck, asio::thread_pool& pool,
                           std::shared_ptr<Clock> clock, ZipUnpacker::Limits unpackLimits)
    : root_(std::move(root)), bundleIdentifier_(std::move(bundleIdentifier)),
      downloader_(std::move(downloader)), signatureCheck_(std::move(signatureCheck)), pool_(pool),
      folders_(asio::make_strand(pool.get_executor())), clock_(std::move(clock)),
      unpackLimits_(unpackLimits) {}

std::filesystem::path UpdateStager::defaultRoot(std::string_view bundleIdentifier) {
    auto caches = UserFolders::cacheHome();
    // For example, bundle identifier "a.b" with cache home /home/u/.cache gives
    // /home/u/.cache/a.b/Updates.
    return (caches ? *caches : PrivateTemporaryFolder::path()) / bundleIdentifier / "Updates";
}

asio::awaitable<StagedUpdate> UpdateStager::stage(VerifiedUpdate update) {
    // A fresh random name per attempt keeps concurrent attempts out of each other's folders.
    auto folder = root_ / randomUUID();
    // create_directories makes the root and its parents again after removeLeftovers deleted them.
    // mkdir then makes the attempt folder with mode 0700, reduced by the umask, and unlike
    // create_directories it fails when the folder already exists, so an existing folder is not
    // reused.
    auto making = [root = root_, folder] {
        std::filesystem::create_directories(root);
        if (::mkdir(folder.c_str(), 0700) != 0)
            throw std::system_error(errno, std::generic_category(), "mkdir");
    };
    // On the folders strand, this runs only after removals and leftover clearing posted there
    // earlier.
    co_await runBlocking(folders_, std::move(making));
    std::exception_ptr failure;
    // A successful stageIn keeps its folder. Any exception, the cancellation included, is only
    // captured here, because co_await is not allowed inside a handler and the removal below must
    // await.
    try {
        co_return co_await stageIn(std::move(update), folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a cancellation, when every co_await would throw at once: a failed attempt leaves no
    // folder behind.
    const bool throwing = co_await asio::this_coro::throw_if_cancelled();
    co_await asio::this_coro::throw_if_cancelled(false);
    co_await removeFolder(folder);
    co_await asio::this_coro::throw_if_cancelled(throwing);
    // The captured failure is rethrown unchanged: a refusal, a file error or the cancellation
    // reaches the caller as it was.
    std::rethrow_exception(failure);
}

asio::awaitable<StagedUpdate> UpdateStager::stageIn(VerifiedUpdate update,
                                                    std::filesystem::path folder) const {
    auto archive = folder / "update.zip";
    // The archive lies inside the attempt folder, so removing that folder on failure also removes
    // a partial download.
    co_await downloader_->download(update.url, archive);
    co_await throwIfCancelled();
    auto digestOfArchive = [archive] { return UpdateDigest::sha256Hex(archive); };
    auto digest = co_await onPool(pool_, std::move(digestOfArchive));
    // A mismatch refuses the update before anything is unpacked.
    if (digest != update.sha256)
        throw UpdateRefusal(Case::digestMismatch);
    auto expanded = folder / "expanded";
    co_await unzip(archive, expanded);
    // A folder listing and the property list read: the pool's, like the rest of the bundle's files.
    auto checkApp = [expanded, identifier = bundleIdentifier_, version = update.version] {
        auto app = StagedBundle::onlyApp(expanded);
        StagedBundle::check(app, identifier, version);
        return app;
    };
    // onlyApp and check throw on a bundle that does not fit; their exception leaves stageIn, and
    // stage then removes the folder.
    auto app = co_await onPool(pool_, std::move(checkApp));
    co_await signatureCheck_->verify(app);
    // Checked once more before returning, so that a cancellation the signature check did not act
    // on ends the attempt instead of yielding a staged update.
    co_await throwIfCancelled();
    co_return StagedUpdate{update.version, app, folder};
}

asio::awaitable<void> UpdateStager::unzip(std::filesystem::path archive, std::filesystem::path folder) const {
    auto limits = unpackLimits_;
    std::exception_ptr failure;
    try {
        // The unpacker gets a stop flag to poll. withTimeout is given unpackTimeout and the
        // unzipFailed refusal to use when that time runs out.
        auto unpack = [archive, folder, limits](const StopFlag& stop) {
            ZipUnpacker::unpack(archive, folder, stop, limits);
        };
        auto work = onPoolUntilStopped(pool_, std::move(unpack));
        co_await withTimeout(*clock_, unpackTimeout, UpdateRefusal(Case::unzipFailed), std::move(work));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation passes through as it is. Any other unpacking failure becomes unzipFailed, but
    // only after one more cancellation check, so a cancellation that arrived while unpacking is
    // not reported as a bad archive.
    if (isCancellation(failure))
        std::rethrow_exception(failure);
    co_await throwIfCancelled();
    throw UpdateRefusal(Case::unzipFailed);
}

asio::awaitable<void> UpdateStager::discard(StagedUpdate staged) {
    // Uses the same switch as stage: with throw_if_cancelled off, a cancelled caller's removal
    // await runs to its end, and then the caller's setting is restored.
    const bool throwing = co_await asio::this_coro::throw_if_cancelled();
    co_await asio::this_coro::throw_if_cancelled(false);
    co_await removeFolder(std::move(staged.directory));
    co_await asio::this_coro::throw_if_cancelled(throwing);
}

asio::awaitable<void> UpdateStager::removeFolder(std::filesystem::path folder) const {
    // Returns the runBlocking awaitable directly instead of being a coroutine of its own; the path
    // is moved into the lambda, so it lives until the strand runs it.
    return runBlocking(folders_, [folder = std::move(folder)] { TreeRemoval::remove(folder); });
}

void UpdateStager::removeLeftovers() const {
    // Runs on the calling thread, unlike removeFolder.
    TreeRemoval::remove(root_);
}

} // namespace velto
