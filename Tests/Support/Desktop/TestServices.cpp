/*
 * Provides the test doubles and file-backed stores an AppModel needs, with every file placed under
 * the test's temporary folder. The constructor builds the stores and tools once. `dependencies()`
 * gathers them, together with a harness inventory, a model-catalog cache and an update coordinator
 * made anew on each call. Those three read the test's `detected` and `catalog` fields and count
 * their fetches. Staging always fails and installing does nothing, so an update can be verified
 * but never applied. `save()` places enrollments on disk and their keys in the keyring before a
 * model is built.
 */
#include "TestServices.hpp"

#include "VeltoDevice/CommandLineTool/SystemCommandLineLinks.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"
#include "VeltoDevice/Keys/P256PrivateKey.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <stdexcept>

namespace velto::testing {

namespace {

struct NoStaging final : UpdateStaging {
    // The co_return below makes stage a coroutine, so its exception reaches whoever awaits it
    // rather than whoever calls it.
    static boost::asio::awaitable<StagedUpdate> never() { throw std::logic_error("unreachable"); }
    boost::asio::awaitable<StagedUpdate> stage(VerifiedUpdate) override {
        throw std::runtime_error("no staging in these tests");
        co_return co_await never();
    }
    boost::asio::awaitable<void> discard(StagedUpdate) override { co_return; }
};

struct FixedLoginPath final : LoginPathResolving {
    // The path matches the PATH given in processEnvironment inside dependencies().
    boost::asio::awaitable<std::string> resolve(Environment) override { co_return "/usr/bin:/bin"; }
};

struct NoInstalling final : UpdateInstalling {
    void install(const StagedUpdate&) override {}
};

} // namespace

// The version here is the same "1.4.2" the update verifier is built with below.
TestServices::TestServices(DesktopTestLoop& loop) : loop_(loop) {
    deviceEnvironment.appVersion = "1.4.2";
    deviceEnvironment.bundleIdentifier = "app.velto.desktop";
    // Current and earlier preferences go to separate files under config/Velto.
    standard =
        std::make_shared<PreferencesDomain>(folder.path() / "config" / "Velto" / "app.velto.desktop.json");
    earlier =
        std::make_shared<PreferencesDomain>(folder.path() / "config" / "Velto" / "app.velto.agent.json");
    photoCache = std::make_shared<OrganizationPhotoCache>(folder.path() / "data" / "Velto" / "photos",
                                                          loop.deviceExecutor());
    listStore = std::make_shared<EnrollmentListStore>(folder.path() / "data" / "Velto" / "enrollments.json");
    savedEnrollments = std::make_shared<SavedEnrollments>(keys, listStore);
    earlierStore = std::make_shared<EnrollmentStore>(folder.path() / "data" / "Velto" / "enrollment.json");
    // The process runner times against the manual clock, so only the test moves its time.
    processRunner = std::make_shared<ProcessRunner>(manualClock);
    paths = std::make_shared<FixedLoginPath>();
    loginItem = std::make_shared<LoginItem>(
        std::make_shared<SystemLoginItemService>(
            folder.path() / "Velto.app" / "Contents" / "bin" / "Velto",
            SystemLoginItemService::Folders{folder.path() / "config" / "autostart",
                                            folder.path() / "data" / "icons", std::nullopt}),
        true);
    commandLineTool = std::make_shared<CommandLineTool>(
        std::make_shared<SystemCommandLineLinks>(processRunner),
        folder.path() / "Velto.app" / "Contents" / "Resources" / "velto", folder.path() / "bin" / "velto");
    logins = std::make_shared<CommandLineLogins>(folder.path() / "home" / ".velto" / "device-logins.json");
}

// Storage and blocking work fall back to the device executor unless the test supplied its own.
AppModelDependencies TestServices::dependencies(boost::asio::any_io_executor main) {
    AppModelDependencies made;
    made.main = std::move(main);
    made.device = loop_.deviceExecutor();
    made.storage = storageWork.value_or(loop_.deviceExecutor());
    made.blocking = blockingWork.value_or(loop_.deviceExecutor());
    made.clock = manualClock;
    made.environment = deviceEnvironment;
    made.processEnvironment = {{"PATH", "/usr/bin:/bin"}};
    made.home = folder.path() / "home";
    made.standardPreferences = standard;
    made.earlierPreferences = earlier;
    // A test's keyringOverride, when set, replaces the default keys.
    made.keyring = keyringOverride ? keyringOverride : std::shared_ptr<DeviceKeyring>(keys);
    made.runner = runner;
    made.inventory = makeInventory();
    made.modelCatalog = makeModelCatalogCache();
    made.loginItem = loginItem;
    made.commandLineTool = commandLineTool;
    made.commandLineLogins = logins;
    made.photoCache = photoCache;
    made.sockets = sockets;
    // This also replaces `updates`, so the test sees the coordinator of the latest call.
    made.updates = makeUpdates(runner->activity());
    made.savedEnrollments = savedEnrollments;
    made.earlierEnrollment = earlierStore;
    made.earlierKey = earlierKeyStorage;
    // Both makers capture this and return the same shared transport and dialer on every call, so
    // TestServices must outlive the model.
    made.makeTransport = [this] { return std::shared_ptr<HTTPTransport>(transport); };
    made.makeDialer = [this] { return std::shared_ptr<WebSocketDialer>(dialer); };
    made.machineNaming = naming;
    made.skillRecords = records;
    made.loginPaths = paths;
    made.processes = processRunner;
    return made;
}

std::shared_ptr<HarnessInventory> TestServices::makeInventory() {
    return std::make_shared<HarnessInventory>(loop_.deviceExecutor(),
                                              [this]() -> boost::asio::awaitable<std::vector<HarnessStatus>> {
                                                  ++detections;
                                                  co_return detected;
                                              });
}

std::shared_ptr<ModelCatalogCache> TestServices::makeModelCatalogCache() {
    return std::make_shared<ModelCatalogCache>(
        loop_.deviceExecutor(), manualClock, [this]() -> boost::asio::awaitable<std::optional<ModelCatalog>> {
            ++catalogFetches;
            co_return catalog;
        });
}

std::shared_ptr<UpdateCoordinator> TestServices::makeUpdates(std::shared_ptr<JobActivity> activity) {
    updates = std::make_shared<UpdateCoordinator>(
        loop_.deviceExecutor(), UpdateVerifier("1.4.2", std::nullopt), std::nullopt,
        std::make_shared<NoStaging>(), std::make_shared<NoInstalling>(), std::move(activity));
    return updates;
}

// Each enrollment gets a freshly made key, stored in the keyring under its deviceId, and then the
// whole list is written in one save.
void TestServices::save(const std::vector<Enrollment>& enrollments) {
    KeyringKeyStore store(keys);
    for (const auto& enrollment : enrollments)
        keys->storage(enrollment.deviceId)->setContents(store.makeKey().dataRepresentation());
    listStore->save(enrollments);
}

} // namespace velto::testing
