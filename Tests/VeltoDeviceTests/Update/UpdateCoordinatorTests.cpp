/*
 * Drives UpdateCoordinator with fakes for staging, installing and runner activity, which record
 * calls and can hold or fail steps on demand. The coordinator is built with a verifier for running
 * version 1.2 and a fresh key, and every offer is signed with that key over its version, digest
 * and URL. Helpers run one coroutine step and then drain the loop, so fake callbacks, log lines
 * and progress values are settled before each check. Logs are read back per level from the
 * capturing sink, limited to the update category.
 */
#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Update/Ed25519PrivateKey.hpp"
#include "VeltoDevice/Update/UpdateCoordinator.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "AsyncTestLoop.hpp"
#include "CapturingLogSink.hpp"
#include "UpdateFakes.hpp"

namespace velto {
namespace {

using Case = UpdateRefusal::Case;
using Progress = UpdateProgress;
using testing::CapturedLine;

class UpdateCoordinatorTest : public ::testing::Test {
protected:
    // The coordinator is dropped before draining, so coroutines it left pending end on this loop,
    // and only then is the log sink detached.
    void TearDown() override {
        coordinator.reset();
        loop.drain();
        setLogSink(nullptr);
    }

    std::shared_ptr<UpdateCoordinator> make(std::optional<InstallLocationProblem> problem = std::nullopt) {
        // The verifier's first argument, 1.2, is the running version that every offer must exceed.
        return std::make_shared<UpdateCoordinator>(
            loop.executor(), UpdateVerifier("1.2", Base64::encode(key.publicKey().raw())), problem, stager,
            installer, activity);
    }

    ServerMessage::UpdateOffer offer(const std::string& version) const {
        // The digest is 64 'c' characters and the signature covers version, digest and URL, so
        // changing any of them afterwards breaks it.
        ServerMessage::UpdateOffer offer{version, "https://downloads.velto.example/Velto-" + version + ".zip",
                                         std::string(64, 'c'), ""};
        offer.signature =
            Base64::encode(key.sign(UpdateVerifier::signedMessage(offer.version, offer.sha256, offer.url)));
        return offer;
    }

    UpdateDecision consider(const std::string& version) {
        auto decision = loop.run(coordinator->consider(offer(version)));
        loop.drain();
        return decision;
    }
    // jobsBecameIdle is spawned rather than run, since it may wait on the activity fake; draining
    // takes it as far as it can go.
    void idle() {
        loop.spawn(coordinator->jobsBecameIdle());
        loop.drain();
    }
    // attempt indexes stager->calls in start order, 0 for the first.
    void succeed(std::size_t attempt) {
        stager->succeed(attempt);
        loop.drain();
    }
    void fail(std::size_t attempt, std::exception_ptr error) {
        stager->fail(attempt, std::move(error));
        loop.drain();
    }

    /// The progress values sent and not read yet.
    std::vector<Progress> progress() {
        std::vector<Progress> values;
        // Reads only what is already buffered, so it never waits for a value not yet sent.
        while (coordinator->progress().bufferedCount() > 0)
            values.push_back(*loop.run(coordinator->progress().next()));
        return values;
    }

    std::vector<std::string> lines(LogLevel level) const {
        std::vector<std::string> found;
        for (const auto& line : sink->lines())
            if (line.category == "update" && line.level == level)
                found.push_back(line.message);
        return found;
    }

    testing::AsyncTestLoop loop;
    std::shared_ptr<testing::CapturingLogSink> sink = testing::CapturingLogSink::install();
    Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    std::shared_ptr<testing::HoldableStager> stager = std::make_shared<testing::HoldableStager>();
    std::shared_ptr<testing::HoldableActivity> activity = std::make_shared<testing::HoldableActivity>();
    std::shared_ptr<testing::RecordingInstaller> installer = std::make_shared<testing::RecordingInstaller>();
    std::shared_ptr<UpdateCoordinator> coordinator = make();
};

TEST_F(UpdateCoordinatorTest, StartsOneAttemptForTheSameOfferFromTwoSessions) {
    EXPECT_EQ(consider("1.3"), UpdateDecision::downloading("1.3"));
    // The second session's identical offer is refused as not newer than the pending one, leaving
    // one stager call and one started download.
    EXPECT_EQ(consider("1.3"), UpdateDecision::ignored(UpdateRefusal(Case::notNewerThanPending)));
    EXPECT_EQ(stager->calls.size(), 1u);
    EXPECT_EQ(coordinator->downloadsStarted(), 1);
    EXPECT_EQ(lines(LogLevel::info), (std::vector<std::string>{"downloading update 1.3"}));
    EXPECT_EQ(
        lines(LogLevel::debug),
        (std::vector<std::string>{"ignored update 1.3: it is not newer than the update already on its way"}));
}

TEST_F(UpdateCoordinatorTest, LogsScreeningRefusalsWithoutRememberingThem) {
    // 1.2.0 equals the running 1.2, so a trailing zero does not make a version newer; a changed
    // URL no longer matches the signature.
    EXPECT_EQ(consider("1.2.0").refusal, UpdateRefusal(Case::notNewer));
    auto forged = offer("1.3");
    forged.url += "?changed";
    EXPECT_EQ(loop.run(coordinator->consider(forged)).refusal, UpdateRefusal(Case::badSignature));
    EXPECT_EQ(lines(LogLevel::debug),
              (std::vector<std::string>{"ignored update 1.2.0: it is not newer than this build"}));
    EXPECT_EQ(lines(LogLevel::notice),
              (std::vector<std::string>{"ignored update 1.3: the signature does not verify"}));
    // Neither refusal was remembered, so 1.3 is still downloaded.
    EXPECT_EQ(consider("1.3"), UpdateDecision::downloading("1.3"));

    // A coordinator built with an install location problem refuses even a valid newer offer.
    coordinator = make(InstallLocationProblem::readOnlyVolume);
    EXPECT_EQ(consider("1.3").refusal, UpdateRefusal::notInstallable(InstallLocationProblem::readOnlyVolume));
    EXPECT_EQ(lines(LogLevel::notice).back(),
              "ignored update 1.3: this copy cannot be replaced: it is on a read-only volume");
}

TEST_F(UpdateCoordinatorTest, ANewerOfferSupersedesTheRunningAttempt) {
    consider("1.2.1");
    EXPECT_EQ(consider("1.3"), UpdateDecision::downloading("1.3"));
    ASSERT_EQ(stager->calls.size(), 2u);
    // Starting 1.3 cancels the 1.2.1 attempt; its stop is logged at debug only and not recorded as
    // a refused version, yet 1.2.1 now falls below the pending 1.3.
    EXPECT_TRUE(stager->calls[0]->cancelled);
    EXPECT_EQ(coordinator->downloadsStarted(), 2);
    EXPECT_EQ(lines(LogLevel::debug).size(), 1u);
    EXPECT_EQ(lines(LogLevel::debug)[0].rfind("update 1.2.1 stopped: ", 0), 0u) << lines(LogLevel::debug)[0];
    EXPECT_TRUE(coordinator->refusedVersions().empty());
    EXPECT_EQ(consider("1.2.1").refusal, UpdateRefusal(Case::notNewerThanPending));
}

TEST_F(UpdateCoordinatorTest, DiscardsASupersededAttemptThatStagedAnyway) {
    // The stager finishes a cancelled attempt anyway; the coordinator discards that result without
    // staging it or holding the runner.
    stager->ignoresCancellation = true;
    consider("1.2.1");
    consider("1.3");
    succeed(0);
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.2.1"}));
    EXPECT_FALSE(coordinator->staged().has_value());
    EXPECT_TRUE(activity->events.empty());
    succeed(1);
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
}

TEST_F(UpdateCoordinatorTest, InstallsAtOnceWhenTheRunnerIsIdle) {
    consider("1.3");
    succeed(0);
    // With the runner idle the coordinator holds new work, asks once whether the runner is idle,
    // installs, and removes the staged folder.
    EXPECT_EQ(activity->events, (std::vector<std::string>{"hold", "isIdle"}));
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::installed("1.3")}));
    EXPECT_TRUE(coordinator->isInstalling());
    EXPECT_EQ(lines(LogLevel::info), (std::vector<std::string>{"downloading update 1.3", "staged update 1.3",
                                                               "installed update 1.3; relaunching"}));
    // The process is about to be replaced: offers are only logged now.
    loop.run(coordinator->receive(offer("1.4")));
    // After the install, an offer reaches no stager and a later idle report installs nothing more.
    EXPECT_EQ(stager->calls.size(), 1u);
    EXPECT_EQ(lines(LogLevel::debug).back(), "ignored update 1.4: an update is being installed");
    idle();
    EXPECT_EQ(installer->installed.size(), 1u);
}

TEST_F(UpdateCoordinatorTest, WaitsForReviewOnceWhileTheRunnerIsBusy) {
    // The runner is busy, so the staged update waits; two idle reports while still busy send
    // waitingForReview only once, and the hold stays in place.
    activity->idle = false;
    consider("1.3");
    succeed(0);
    idle();
    idle();
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::waitingForReview("1.3")}));
    EXPECT_TRUE(installer->installed.empty());
    EXPECT_TRUE(activity->holds);
    activity->idle = true;
    idle();
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::installed("1.3")}));
}

TEST_F(UpdateCoordinatorTest, ANewerStagedUpdateTakesTheWaitingOnesPlace) {
    // Both versions are staged while the runner is busy; the newer replaces the waiting one, which
    // is discarded, and 1.2.5 then falls below the staged 1.3.
    activity->idle = false;
    consider("1.2.1");
    succeed(0);
    EXPECT_EQ(consider("1.3"), UpdateDecision::downloading("1.3"));
    succeed(1);
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.2.1"}));
    EXPECT_EQ(coordinator->staged()->version.text(), "1.3");
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::waitingForReview("1.2.1"),
                                                 Progress::waitingForReview("1.3")}));
    EXPECT_EQ(consider("1.2.5").refusal, UpdateRefusal(Case::notNewerThanPending));
}

TEST_F(UpdateCoordinatorTest, LogsStagedAndInstalledOnlyOnceTheDiscardedFolderIsGone) {
    // holdsRemovals keeps each discarded folder's removal waiting until removal is opened.
    stager->holdsRemovals = true;
    activity->idle = false;
    consider("1.2.1");
    succeed(0);
    consider("1.3");
    succeed(1);
    // 1.3 replaces 1.2.1, whose folder is still being removed: no line, no install, no hold yet.
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.2.1"}));
    EXPECT_TRUE(stager->removed.empty());
    EXPECT_EQ(lines(LogLevel::info).back(), "downloading update 1.3");
    EXPECT_EQ(coordinator->staged()->version.text(), "1.3");
    EXPECT_EQ(consider("1.3").refusal, UpdateRefusal(Case::notNewerThanPending));
    activity->idle = true;
    // The runner is idle now, yet nothing installs while the old folder's removal is pending.
    idle();
    EXPECT_TRUE(installer->installed.empty());
    // Opening the removal lets both removals finish, 1.2.1's and, after the install, 1.3's, and
    // only then do the staged and installed lines appear.
    stager->removal.open();
    loop.drain();
    EXPECT_EQ(stager->removed, (std::vector<std::string>{"1.2.1", "1.3"}));
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(
        lines(LogLevel::info),
        (std::vector<std::string>{"downloading update 1.2.1", "staged update 1.2.1", "downloading update 1.3",
                                  "staged update 1.3", "installed update 1.3; relaunching"}));
}

TEST_F(UpdateCoordinatorTest, LogsInstalledOnlyOnceTheInstalledFolderIsGone) {
    stager->holdsRemovals = true;
    consider("1.3");
    succeed(0);
    // The install happens at once since the runner is idle, but the installed line and progress
    // value wait until the installed folder's removal ends.
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.3"}));
    EXPECT_EQ(lines(LogLevel::info).back(), "staged update 1.3");
    EXPECT_TRUE(progress().empty());
    loop.run(coordinator->receive(offer("1.4")));
    EXPECT_TRUE(stager->calls.size() == 1u) << "an install has begun: no offer is taken";
    stager->removal.open();
    loop.drain();
    EXPECT_EQ(lines(LogLevel::info).back(), "installed update 1.3; relaunching");
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::installed("1.3")}));
}

TEST_F(UpdateCoordinatorTest, RemembersFailedVersionsButRetriesAFailedDownload) {
    // A failed download is not remembered, so the same offer is downloaded again.
    consider("1.3");
    fail(0, std::make_exception_ptr(UpdateRefusal(Case::downloadFailed)));
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"could not stage update 1.3: the download failed"}));
    EXPECT_EQ(consider("1.3"), UpdateDecision::downloading("1.3"));
    // A digest mismatch is remembered, and 1.3.0 counts as the same version as 1.3.
    fail(1, std::make_exception_ptr(UpdateRefusal(Case::digestMismatch)));
    EXPECT_EQ(consider("1.3.0"), UpdateDecision::ignored(UpdateRefusal(Case::refusedEarlier)));
    EXPECT_EQ(lines(LogLevel::debug).back(),
              "ignored update 1.3.0: this version already failed since launch");
    // A failure that is no refusal (the file system's) is only logged.
    consider("1.4");
    // A plain runtime_error is logged at debug as a stop, is not remembered, and never holds the
    // runner.
    fail(2, std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(lines(LogLevel::debug).back(), "update 1.4 stopped: disk full");
    EXPECT_EQ(consider("1.4"), UpdateDecision::downloading("1.4"));
    EXPECT_TRUE(activity->events.empty());
}

TEST_F(UpdateCoordinatorTest, AFailedInstallKeepsTheOldAppRefusesTheVersionAndLiftsTheHold) {
    installer->failure = std::make_exception_ptr(std::runtime_error("rename: Permission denied"));
    activity->idle = false;
    consider("1.3");
    succeed(0);
    activity->idle = true;
    idle();
    // The two isIdle calls come from staging while busy and from the later idle report; release
    // follows the failed install.
    EXPECT_EQ(activity->events, (std::vector<std::string>{"hold", "isIdle", "isIdle", "release"}));
    // Progress returns to none, and the failed version is discarded and refused from then on.
    EXPECT_EQ(progress(), (std::vector<Progress>{Progress::waitingForReview("1.3"), Progress::none()}));
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"could not install update 1.3: rename: Permission denied"}));
    EXPECT_EQ(stager->discarded, (std::vector<std::string>{"1.3"}));
    EXPECT_FALSE(coordinator->staged().has_value());
    EXPECT_FALSE(coordinator->isInstalling());
    EXPECT_EQ(consider("1.3").refusal, UpdateRefusal(Case::refusedEarlier));
}

TEST_F(UpdateCoordinatorTest, AnUpdateStagedWhileAFailedInstallsFolderIsRemovedIsInstalledInstead) {
    stager->holdsRemovals = true;
    installer->failure = std::make_exception_ptr(std::runtime_error("rename: Permission denied"));
    // 1.3 will fail to install and its folder removal is held, while 1.4 is downloading.
    activity->idle = false;
    consider("1.3");
    succeed(0);
    consider("1.4");
    activity->idle = true;
    idle();
    ASSERT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
    // 1.4 is staged while the failed install's folder is still being removed.
    installer->failure = nullptr;
    // 1.4 is staged while 1.3's removal is still pending; once removal opens, 1.4 installs and its
    // folder is removed exactly once.
    succeed(1);
    stager->removal.open();
    loop.drain();
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3", "1.4"}));
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"could not install update 1.3: rename: Permission denied"}));
    EXPECT_EQ(lines(LogLevel::info).back(), "installed update 1.4; relaunching");
    EXPECT_EQ(std::count(stager->removed.begin(), stager->removed.end(), "1.4"), 1);
    EXPECT_TRUE(activity->holds) << "the relaunch follows: new jobs stay held";
}

TEST_F(UpdateCoordinatorTest, AFailedInstallReportsNothingWhenNothingWasReported) {
    // With the runner idle the install is tried at once; since no waitingForReview was sent, the
    // failure sends no progress and the hold ends up lifted.
    installer->failure = std::make_exception_ptr(std::runtime_error("no space"));
    consider("1.3");
    succeed(0);
    EXPECT_EQ(installer->installed.size(), 1u);
    EXPECT_TRUE(progress().empty());
    EXPECT_FALSE(activity->holds);
}

TEST_F(UpdateCoordinatorTest, LooksAgainAfterAskingWhetherTheRunnerIsIdle) {
    activity->idle = false;
    consider("1.3");
    succeed(0);
    progress();
    activity->idle = true;
    // With answerAtOnce false each isIdle question stays pending until answer() is called, so two
    // idle reports leave two questions open.
    activity->answerAtOnce = false;
    idle();
    idle();
    ASSERT_EQ(activity->pending.size(), 2u);
    activity->answer();
    loop.drain();
    activity->answer();
    loop.drain();
    // Answering both installs 1.3 exactly once.
    EXPECT_EQ(installer->installed, (std::vector<std::string>{"1.3"}));
}

TEST_F(UpdateCoordinatorTest, SettlesOnceTheNewestAttemptHasEnded) {
    // With no attempt started, downloadSettled completes at once.
    auto fresh = loop.spawn(coordinator->downloadSettled());
    loop.drain();
    EXPECT_TRUE(fresh->done);
    consider("1.3");
    auto settled = loop.spawn(coordinator->downloadSettled());
    loop.drain();
    EXPECT_FALSE(settled->done);
    // A failed attempt still settles it, and get() does not rethrow the failure.
    fail(0, std::make_exception_ptr(UpdateRefusal(Case::unzipFailed)));
    EXPECT_TRUE(settled->done);
    EXPECT_NO_THROW(settled->get());
}

TEST_F(UpdateCoordinatorTest, SessionsHandOffersThroughReceive) {
    // Offers also arrive through the UpdateOfferReceiving interface, and a received offer starts a
    // download just as consider does.
    UpdateOfferReceiving& receiver = *coordinator;
    loop.run(receiver.receive(offer("1.3")));
    EXPECT_EQ(stager->calls.size(), 1u);
}

} // namespace
} // namespace velto
