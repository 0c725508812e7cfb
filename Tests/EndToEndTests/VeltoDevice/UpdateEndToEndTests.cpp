/*
 * End-to-end tests of the update path against the local peer. UpdateDownloadEndToEnd registers a
 * file with the peer's control routes, then runs BeastUpdateDownloader on redirect, stall, size
 * and scheme routes over TLS. Afterwards it checks the digest and that the attempt folder holds
 * only a complete file. UpdateOfferEndToEnd wires an enrolled DeviceConnection to a real
 * UpdateCoordinator, stager, manifest check, bundle swap installer and launcher. The peer then
 * pushes a signed update frame down the socket, and the tests check that version 1.3 is installed
 * and relaunched, or that it is refused and 1.2 is left in place.
 */
#include "VeltoDevice/Connection/BeastWebSocketDialer.hpp"
#include "VeltoDevice/Connection/DeviceConnection.hpp"
#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Support/DetachedProcessLauncher.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/SystemClock.hpp"
#include "VeltoDevice/Update/BeastUpdateDownloader.hpp"
#include "VeltoDevice/Update/BundleManifestVerification.hpp"
#include "VeltoDevice/Update/BundleSwapInstaller.hpp"
#include "VeltoDevice/Update/UpdateCoordinator.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"
#include "VeltoDevice/Update/UpdateStager.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "EnrolledDeviceTest.hpp"
#include "ManualClock.hpp"
#include "ScriptFixtures.hpp"
#include "UpdateArchive.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// The downloader against the peer's update routes over TLS trusting the test authority; the idle
/// time-out on a manual clock.
class UpdateDownloadEndToEnd : public ::testing::Test {
protected:
    // 3 MiB plus 17 bytes, so the body is not a round size; the served name contains a space,
    // which the routes below spell as %20.
    UpdateDownloadEndToEnd() {
        testing::TestBundle::writeFile(served(), std::string(3 * 1024 * 1024 + 17, 'v'));
        peer.control("POST", "/control/updates/file",
                     {{"name", "Velto 1.3.zip"}, {"path", served().string()}});
    }

    fs::path served() const { return work.path() / "served.zip"; }
    fs::path destination() const { return work.path() / "attempt" / "update.zip"; }

    std::string url(const std::string& route) const { return peer.baseURL() + "api/updates/" + route; }

    /// Nothing when the download succeeded, else whether it was downloadFailed ("failed") or what.
    std::string download(const std::string& route, BeastUpdateDownloader::Options options = {}) {
        // Each call starts from an empty attempt folder, so leftInTheFolder sees only what this
        // download left behind.
        fs::remove_all(destination().parent_path());
        fs::create_directories(destination().parent_path());
        // Every download trusts the peer's test authority, whatever options the caller passed.
        options.extraTrustAnchor = peer.caFile();
        // A loaded machine must not turn a slow transfer into an idle time-out; that time-out has a
        // test of its own.
        if (!options.clock)
            options.clock = idleClock;
        auto downloader = std::make_shared<BeastUpdateDownloader>(options);
        try {
            // The 60 s is a wall-clock guard on the loop, separate from the downloader's own idle
            // clock.
            loop.run(downloader->download(boost::urls::url(url(route)), destination()), 60s);
            return "";
        } catch (const UpdateRefusal& refusal) {
            // Any other refusal kind returns its description, so an unexpected kind shows up in
            // the failed comparison.
            return refusal.kind() == UpdateRefusal::Case::downloadFailed ? "failed" : refusal.description();
        }
    }

    /// The attempt's folder holds nothing but a complete download.
    std::vector<std::string> leftInTheFolder() const {
        std::vector<std::string> names;
        // Throws if the folder is missing; download() always recreates it first.
        for (const auto& entry : fs::directory_iterator(destination().parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    testing::EndToEndPeer peer;
    testing::AsyncTestLoop loop;
    testing::TemporaryFolder work;
    // A manual clock only moves when a test advances it, so through this clock an idle time-out
    // never fires on its own.
    std::shared_ptr<testing::ManualClock> idleClock = std::make_shared<testing::ManualClock>();
};

TEST_F(UpdateDownloadEndToEnd, FollowsHttpsRedirectsAndSendsNoCredentials) {
    // Three 302 hops before the file itself.
    EXPECT_EQ(download("hop/302/3/Velto%201.3.zip"), "");
    EXPECT_EQ(UpdateDigest::sha256Hex(destination()), UpdateDigest::sha256Hex(served()));
    // Only the finished file remains; no temporary or partial name is left beside it.
    EXPECT_EQ(leftInTheFolder(), (std::vector<std::string>{"update.zip"}));
    for (const char* status : {"301", "303", "307", "308"})
        EXPECT_EQ(download(std::string("hop/") + status + "/1/Velto%201.3.zip"), "") << status;
    // Worked count: the three-hop download makes 4 requests, and each of the four single-hop
    // routes makes 2, so 4 + 4 × 2 = 12.
    Json requests = peer.control("GET", "/control/updates/stats")["requests"];
    // Four for three redirects, then two for each single one.
    EXPECT_EQ(requests.size(), 12u);
    for (const auto& request : requests) {
        // Each hop, redirected ones included, carried neither a cookie nor an authorization
        // header.
        EXPECT_EQ(request["cookie"], nullptr);
        EXPECT_EQ(request["authorization"], nullptr);
    }
}

TEST_F(UpdateDownloadEndToEnd, TheBodyIsWrittenOnTheWriterNotOnTheDownloadsThread) {
    // A single-thread pool serves as the writer, so anything posted to it runs after the blocking
    // task below.
    boost::asio::thread_pool pool(1);
    // The writer is held, as by a slow disk: the download cannot end before it lets go.
    std::promise<void> gate;
    auto held = gate.get_future().share();
    std::thread::id writerThread;
    // Occupies the pool's only thread until the gate opens, recording which thread that is.
    boost::asio::post(pool, [held, &writerThread] {
        writerThread = std::this_thread::get_id();
        held.wait();
    });
    std::atomic<bool> released = false;
    // Opens the gate after 100 ms, setting released first, so that a download that finishes
    // earlier shows up as released still false.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        released = true;
        gate.set_value();
    });
    EXPECT_EQ(download("file/Velto%201.3.zip", {.writer = pool.get_executor()}), "");
    EXPECT_TRUE(released) << "every chunk waited for the writer";
    releaser.join();
    // The writer thread is not the test thread that runs the loop.
    EXPECT_NE(writerThread, std::this_thread::get_id());
    EXPECT_EQ(UpdateDigest::sha256Hex(destination()), UpdateDigest::sha256Hex(served()));
}

TEST_F(UpdateDownloadEndToEnd, FailsAndRemovesThePartialFile) {
    struct Case {
        const char* route;
        BeastUpdateDownloader::Options options;
    };
    // Cases: a redirect to plain http, a missing file, 11 hops, 2 hops against a limit of 1, and a
    // 1 MiB limit under a body of just over 3 MiB.
    const Case cases[] = {
        {"to-http/Velto%201.3.zip", {}},
        {"file/missing.zip", {}},
        {"hop/302/11/Velto%201.3.zip", {}},
        {"hop/302/2/Velto%201.3.zip", {.maximumRedirects = 1}},
        {"file/Velto%201.3.zip", {.sizeLimit = 1024 * 1024}},
    };
    // The partial file made, closed and removed here, then where the chunks are written.
    boost::asio::thread_pool writer(1);
    // Every case runs twice, once writing on the loop and once through the writer pool.
    for (const bool onWriter : {false, true}) {
        SCOPED_TRACE(onWriter ? "on a writer" : "here");
        // Taken by copy, so setting the writer changes only this run's options.
        for (auto c : cases) {
            if (onWriter)
                c.options.writer = writer.get_executor();
            EXPECT_EQ(download(c.route, c.options), "failed") << c.route;
            EXPECT_TRUE(leftInTheFolder().empty()) << c.route;
        }
    }
    // Ten hops succeed where eleven failed above, which places the default redirect limit at ten.
    EXPECT_EQ(download("hop/302/10/Velto%201.3.zip"), "");
}

TEST_F(UpdateDownloadEndToEnd, GivesUpOnABodyThatStalls) {
    // Its own clock, so only the advances below move the idle time-out.
    auto clock = std::make_shared<testing::ManualClock>();
    fs::create_directories(destination().parent_path());
    auto downloader = std::make_shared<BeastUpdateDownloader>(
        BeastUpdateDownloader::Options{.extraTrustAnchor = peer.caFile(), .clock = clock});
    // Small, so that the half it sends has arrived well before the clock moves.
    testing::TestBundle::writeFile(work.path() / "small.zip", std::string(16 * 1024, 's'));
    peer.control("POST", "/control/updates/file",
                 {{"name", "small.zip"}, {"path", (work.path() / "small.zip").string()}});
    // Spawned rather than run, so the test can step the loop and move the clock between steps.
    auto outcome = loop.spawn(downloader->download(boost::urls::url(url("stall/small.zip")), destination()));
    auto runFor = [&](std::chrono::milliseconds duration) {
        // run_for leaves the context stopped when it returns, so it must be restarted before each
        // step.
        loop.context().restart();
        loop.context().run_for(duration);
    };
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls until the peer reports that it has stopped sending, with a 20 s wall-clock bound.
    while (peer.control("GET", "/control/updates/stats")["stalled"] == 0 &&
           std::chrono::steady_clock::now() < deadline)
        runFor(20ms);
    // Lets the partial body arrive and the downloader settle into waiting.
    runFor(200ms);
    clock->advance(59s);
    runFor(50ms);
    // 59 s of silence is not yet enough to give up.
    EXPECT_FALSE(outcome->done);
    // The extra second brings the idle time to 60 s, which ends the download.
    clock->advance(1s);
    while (!outcome->done && std::chrono::steady_clock::now() < deadline)
        runFor(20ms);
    ASSERT_TRUE(outcome->done);
    try {
        outcome->get();
        ADD_FAILURE() << "the stalled download succeeded";
    } catch (const UpdateRefusal& refusal) {
        EXPECT_EQ(refusal.kind(), UpdateRefusal::Case::downloadFailed);
    }
    // The partial file is removed on the idle failure as well.
    EXPECT_TRUE(leftInTheFolder().empty());
}

TEST_F(UpdateDownloadEndToEnd, StaysCancellationWhenStoppedAndRemovesThePartialFile) {
    boost::asio::thread_pool writer(1);
    // The partial file removed here, then where the chunks are written.
    for (const bool onWriter : {false, true}) {
        SCOPED_TRACE(onWriter ? "on a writer" : "here");
        fs::remove_all(destination().parent_path());
        fs::create_directories(destination().parent_path());
        // The stalled counter accumulates across runs, so this iteration waits for it to rise
        // above its earlier value.
        const auto stalledBefore = peer.control("GET", "/control/updates/stats")["stalled"].get<int>();
        BeastUpdateDownloader::Options options{.extraTrustAnchor = peer.caFile()};
        if (onWriter)
            options.writer = writer.get_executor();
        auto downloader = std::make_shared<BeastUpdateDownloader>(options);
        boost::asio::cancellation_signal signal;
        std::exception_ptr error;
        bool done = false;
        // Spawned with a bound cancellation slot, so the test can cancel the download from
        // outside.
        boost::asio::co_spawn(
            loop.context(),
            downloader->download(boost::urls::url(url("stall/Velto%201.3.zip")), destination()),
            boost::asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e) {
                error = e;
                done = true;
            }));
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (peer.control("GET", "/control/updates/stats")["stalled"] == stalledBefore &&
               std::chrono::steady_clock::now() < deadline) {
            loop.context().restart();
            loop.context().run_for(20ms);
        }
        // Terminal cancellation is emitted only once the peer has stalled, so the download is
        // mid-body when it is stopped.
        signal.emit(boost::asio::cancellation_type::terminal);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            loop.context().restart();
            loop.context().run_for(20ms);
        }
        ASSERT_TRUE(done);
        // The download ends with a cancellation, not with a downloadFailed refusal.
        EXPECT_TRUE(isCancellation(error));
        EXPECT_TRUE(leftInTheFolder().empty());
    }
}

// Always reports idle and records each holdNewJobs argument, so tests can see whether the
// coordinator asked to hold new jobs.
class AlwaysIdle final : public JobActivity {
public:
    boost::asio::awaitable<bool> isIdle() override { co_return true; }
    boost::asio::awaitable<void> holdNewJobs(bool hold) override {
        holds.push_back(hold);
        co_return;
    }
    std::vector<bool> holds;
};

/// An enrolled device whose session hands the peer's update offers to a real coordinator, which
/// downloads from the peer, stages, swaps a bundle in a temporary folder and relaunches it.
class UpdateOfferEndToEnd : public testing::EnrolledDeviceTest {
protected:
    // Sets up an enrolled device with version 1.2 installed and a signed 1.3 archive served by the
    // peer. It then builds the update chain and starts a connection, so that each test can push an
    // offer frame.
    void SetUp() override {
        offerCodes(Json::parse(R"([{"code":"7KQ2MX9D","organization":{"id":"org-acme","name":"Acme"},
            "user":{"login":"ada"}}])"));
        enrolled(identity, "7KQ2-MX9D");
        // The installed bundle, version 1.2, which every test expects to find either replaced or
        // untouched.
        testing::TestBundle{.version = "1.2"}.make(installed());
        auto marker = work.path() / "relaunched";
        fs::create_directories(work.path() / "bin");
        // A stub sleep that exits at once; the launcher's PATH lists this bin folder first.
        testing::writeShellScript(work.path() / "bin" / "sleep", "exit 0\n");
        // The 1.3 bundle's script writes its own path ($0) to the marker, which proves which
        // executable was relaunched; write returns the digest that offers quote.
        archiveDigest = testing::UpdateArchive{.bundle = {.version = "1.3",
                                                          .script = "#!/bin/sh\necho \"$0\" > \"" +
                                                                    marker.string() + "\"\n"}}
                            .write(work.path() / "Velto-1.3.zip", key);
        peer.control("POST", "/control/updates/file",
                     {{"name", "Velto-1.3.zip"}, {"path", (work.path() / "Velto-1.3.zip").string()}});

        auto downloader = std::make_shared<BeastUpdateDownloader>(
            BeastUpdateDownloader::Options{.extraTrustAnchor = peer.caFile()});
        auto check =
            std::make_shared<BundleManifestVerification>(key.publicKey(), pool, SystemClock::shared());
        stager = std::make_shared<UpdateStager>(work.path() / "Caches" / "Updates", "app.velto.desktop",
                                                downloader, check, pool, SystemClock::shared());
        auto launcher = std::make_shared<DetachedProcessLauncher>(
            loop.executor(), Environment{{"PATH", (work.path() / "bin").string() + ":/usr/bin:/bin"}});
        // The verifier is told the running version, 1.2, and the base64 public key that matches
        // the archive's signing key.
        coordinator = std::make_shared<UpdateCoordinator>(
            loop.executor(), UpdateVerifier("1.2", Base64::encode(key.publicKey().raw())), std::nullopt,
            stager, std::make_shared<BundleSwapInstaller>(installed(), launcher), activity);
        dialer = std::make_shared<BeastWebSocketDialer>(
            loop.executor(), BeastWebSocketDialer::Options{.extraTrustAnchor = peer.caFile()});
        // The session hands update frames to the coordinator, and its hello reports version 1.2.
        connection = std::make_unique<DeviceConnection>(
            loop.executor(), identity, dialer, Backoff::standard(), std::make_shared<testing::ManualClock>(),
            SessionHandlers{nullptr, coordinator}, [this]() -> boost::asio::awaitable<DeviceMessage::Hello> {
                co_return DeviceMessage::Hello{"1.2", {}, 0, 1};
            });
        loop.run(connection->start());
        // Waits for the connection's first two state changes before a test sends anything.
        for (int i = 0; i < 2; ++i)
            loop.run(connection->states().next(), 20s);
    }

    void TearDown() override {
        // The connection goes before the coordinator it feeds; the drain then lets their pending
        // coroutines end.
        connection.reset();
        coordinator.reset();
        loop.drain();
    }

    fs::path installed() const { return work.path() / "Applications" / "Velto.app"; }

    Json offerFrame(const std::string& version, const std::string& url) const {
        // The signature covers version, archiveDigest and url, so a changed archiveDigest is
        // signed as well.
        auto signature = key.sign(UpdateVerifier::signedMessage(version, archiveDigest, url));
        return {{"v", 1},     {"type", "update"},        {"version", version},
                {"url", url}, {"sha256", archiveDigest}, {"signature", Base64::encode(signature)}};
    }

    testing::TemporaryFolder work;
    boost::asio::thread_pool pool{2};
    Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    std::string archiveDigest;
    DeviceIdentity identity = newIdentity();
    std::shared_ptr<AlwaysIdle> activity = std::make_shared<AlwaysIdle>();
    std::shared_ptr<UpdateStager> stager;
    std::shared_ptr<UpdateCoordinator> coordinator;
    std::shared_ptr<BeastWebSocketDialer> dialer;
    std::unique_ptr<DeviceConnection> connection;
};

TEST_F(UpdateOfferEndToEnd, AGoodOfferStagesInstallsAndRelaunches) {
    peer.control("POST", "/control/connect/send",
                 {{"frame", offerFrame("1.3", peer.baseURL() + "api/updates/hop/307/2/Velto-1.3.zip")}});
    auto progress = loop.run(coordinator->progress().next(), 30s);
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(*progress, UpdateProgress::installed("1.3"));
    // The coordinator asked once to hold new jobs.
    EXPECT_EQ(activity->holds, (std::vector<bool>{true}));
    EXPECT_NE(testing::readText(installed() / "Contents/Info.plist")->find("<string>1.3</string>"),
              std::string::npos);
    // The staging folder is gone once the removal posted for it has run; only the root is left.
    std::promise<void> removed;
    boost::asio::post(stager->folders(), [&removed] { removed.set_value(); });
    // Blocks the test thread until the task posted to the stager's folders executor has run.
    removed.get_future().wait();
    EXPECT_TRUE(fs::is_empty(stager->root()));

    auto marker = work.path() / "relaunched";
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // The relaunch runs as a detached process, so the test keeps stepping the loop until the
    // marker appears.
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        loop.context().restart();
        loop.context().run_for(20ms);
    }
    // The marker holds the installed bundle's executable path, so the relaunched program is the
    // swapped-in copy.
    EXPECT_EQ(testing::readText(marker), (installed() / "Contents/bin/velto").string() + "\n");
}

TEST_F(UpdateOfferEndToEnd, ABadArchiveIsRefusedAndLeavesTheInstalledApp) {
    // Signed, but not over the archive the peer serves.
    archiveDigest = std::string(64, 'e');
    peer.control("POST", "/control/connect/send",
                 {{"frame", offerFrame("1.3", peer.baseURL() + "api/updates/file/Velto-1.3.zip")}});
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Waits until a download has begun, so downloadSettled is awaited on that download.
    while (coordinator->downloadsStarted() == 0 && std::chrono::steady_clock::now() < deadline) {
        loop.context().restart();
        loop.context().run_for(20ms);
    }
    loop.run(coordinator->downloadSettled(), 30s);
    // Version 1.3 is recorded once among the refused versions.
    EXPECT_EQ(coordinator->refusedVersions().count(*AppVersion::parse("1.3")), 1u);
    EXPECT_TRUE(fs::is_empty(stager->root()));
    EXPECT_NE(testing::readText(installed() / "Contents/Info.plist")->find("<string>1.2</string>"),
              std::string::npos);
    // No hold was requested, since the offer failed before installation.
    EXPECT_TRUE(activity->holds.empty());
}

} // namespace
} // namespace velto
