/*
 * Builds the concrete services the application model runs on and hands them over together in
 * modelDependencies. The constructor reads the device environment from the process environment,
 * opens two preference domains written through the device thread's storage strand, and warms the
 * TLS trust on the blocking pool. modelDependencies calls private makers for the runner, updates,
 * model catalog, login item and command-line tool; service constructors that may throw go through
 * madeOrLogged and come back null. processes keeps one lazily made ProcessRunner shared by its
 * callers, and registerApplicationEntry acts only for a copy inside a bundle.
 */
#include "VeltoDesktop/App/SystemServices.hpp"

#include "VeltoDesktop/Model/DeviceJobRunnerControl.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/System/ApplicationEntry.hpp"
#include "VeltoDesktop/System/Hostname1Naming.hpp"
#include "VeltoDesktop/System/LogindPowerEvents.hpp"
#include "VeltoDesktop/System/PreferencesDomain.hpp"
#include "VeltoDevice/Agents/InstalledSkillRecordFile.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineLogins.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineTool.hpp"
#include "VeltoDevice/CommandLineTool/SystemCommandLineLinks.hpp"
#include "VeltoDevice/Connection/BeastWebSocketDialer.hpp"
#include "VeltoDevice/Connection/OrganizationSockets.hpp"
#include "VeltoDevice/Enrollment/EnrollmentListStore.hpp"
#include "VeltoDevice/Enrollment/EnrollmentStore.hpp"
#include "VeltoDevice/Enrollment/SavedEnrollments.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Harness/HarnessDetector.hpp"
#include "VeltoDevice/Harness/HarnessInventory.hpp"
#include "VeltoDevice/Harness/LoginShellPath.hpp"
#include "VeltoDevice/Harness/ProcessRunner.hpp"
#include "VeltoDevice/Keys/KeychainDeviceKeyring.hpp"
#include "VeltoDevice/Keys/MovedDeviceKey.hpp"
#include "VeltoDevice/LoginItem/LoginItem.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"
#include "VeltoDevice/Photos/OrganizationPhotoCache.hpp"
#include "VeltoDevice/Runner/JobFile.hpp"
#include "VeltoDevice/Runner/ModelCatalogCache.hpp"
#include "VeltoDevice/Runner/ModelCatalogCommand.hpp"
#include "VeltoDevice/Support/AppBundle.hpp"
#include "VeltoDevice/Support/BundleIdentifier.hpp"
#include "VeltoDevice/Support/DetachedProcessLauncher.hpp"
#include "VeltoDevice/Support/InstallLocation.hpp"
#include "VeltoDevice/Support/LoggedCompletion.hpp"
#include "VeltoDevice/Support/PrivateTemporaryFolder.hpp"
#include "VeltoDevice/Support/SystemClock.hpp"
#include "VeltoDevice/Support/TemporaryFolderError.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"
#include "VeltoDevice/Update/BeastUpdateDownloader.hpp"
#include "VeltoDevice/Update/BundleManifestVerification.hpp"
#include "VeltoDevice/Update/BundleSwapInstaller.hpp"
#include "VeltoDevice/Update/UpdateCoordinator.hpp"
#include "VeltoDevice/Update/UpdateStager.hpp"
#include "VeltoDevice/Update/UpdateVerifier.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <exception>

namespace velto {

namespace {

std::shared_ptr<PreferencesDomain> domain(const char* identifier, boost::asio::any_io_executor writer) {
    auto file = PreferencesDomain::standardFile(identifier);
    // With no standard file the domain gets a default-constructed path; its writes go through
    // `writer`.
    return std::make_shared<PreferencesDomain>(file.value_or(std::filesystem::path()), std::move(writer));
}

/// A service that may not be made (no home folder, a folder that cannot be named): the model goes on
/// without it, and the log says why.
template <typename Make> auto madeOrLogged(std::string_view what, Make make) -> decltype(make()) {
    try {
        // Only std::exception is caught, and the return type decltype(make()) must accept nullptr,
        // so a failed service reaches the model as a null pointer.
        return make();
    } catch (const std::exception& error) {
        appLog().error("could not open " + std::string(what) + ": " + error.what());
        return nullptr;
    }
}

} // namespace

// Members are set in declaration order: environment_ reads processEnvironment_ after it has been
// moved in, and both domains take storage_ after it is set; reordering the declarations would have
// them read moved-from or unset members.
SystemServices::SystemServices(DeviceThread& thread, Environment processEnvironment)
    : thread_(thread), processEnvironment_(std::move(processEnvironment)),
      environment_(DeviceEnvironment::read(AppBundle::running(), processEnvironment_)),
      storage_(thread_.storageStrand()), standard_(domain(kBundleIdentifier, storage_)),
      earlier_(domain(kEarlierBundleIdentifier, storage_)), trust_(TLSTrust::standard()) {
    // Reading the system's trust store takes tens of milliseconds: do it once, in the background,
    // before the first connection asks for it.
    boost::asio::post(thread_.blockingPool(), [trust = trust_] {
        // The posted lambda holds its own share of trust_, so the trust stays alive until the pool
        // has run it.
        try {
            trust->context();
        } catch (const std::exception&) {
            // The first connection reports it.
        }
    });
}

boost::asio::any_io_executor SystemServices::deviceExecutor() {
    return thread_.executor();
}

boost::asio::any_io_executor SystemServices::blockingExecutor() {
    return thread_.blockingPool().get_executor();
}

AppModelDependencies SystemServices::modelDependencies(boost::asio::any_io_executor main) {
    // Each call makes a new runner, inventory, catalog, sockets and update services; the trust,
    // the preference domains and the runner from processes() are shared between calls.
    AppModelDependencies made;
    made.main = std::move(main);
    made.device = deviceExecutor();
    made.storage = storage_;
    made.blocking = blockingExecutor();
    made.blockingPool = &thread_.blockingPool();
    made.clock = SystemClock::shared();
    made.environment = environment_;
    made.processEnvironment = processEnvironment_;
    made.home = UserFolders::home();
    made.standardPreferences = standard_;
    made.earlierPreferences = earlier_;
    made.keyring = KeychainDeviceKeyring::standard();
    // The runner comes before the updates, which take its activity further down.
    made.runner = makeRunner();
    // The inventory's detector gets a ProcessRunner of its own rather than the shared one.
    made.inventory = std::make_shared<HarnessInventory>(
        deviceExecutor(), HarnessDetector(std::make_shared<ProcessRunner>(made.clock, blockingExecutor()),
                                          processEnvironment_));
    made.modelCatalog = makeModelCatalogCache();
    made.loginItem = makeLoginItem();
    made.commandLineTool = makeCommandLineTool();
    made.commandLineLogins = madeOrLogged("the velto command's logins", [] {
        return std::make_shared<CommandLineLogins>(CommandLineLogins::inHome());
    });
    made.photoCache = madeOrLogged("the organization photos", [this] {
        return std::make_shared<OrganizationPhotoCache>(OrganizationPhotoCache::applicationSupport(storage_));
    });
    made.sockets = std::make_shared<OrganizationSockets>();
    made.updates = makeUpdates(made.runner->activity());
    // The enrollment list works with the same keyring the model is given.
    made.savedEnrollments = madeOrLogged("the enrollments", [keyring = made.keyring] {
        auto store = std::make_shared<EnrollmentListStore>(EnrollmentListStore::applicationSupport());
        return std::make_shared<SavedEnrollments>(keyring, std::move(store));
    });
    made.earlierEnrollment =
        madeOrLogged("the earlier enrollment", []() -> std::shared_ptr<EnrollmentStorage> {
            return std::make_shared<EnrollmentStore>(EnrollmentStore::applicationSupport());
        });
    made.earlierKey = MovedDeviceKey::standard();
    // Every transport and dialer made later shares trust_, which the constructor started warming.
    made.makeTransport = [trust = trust_]() -> std::shared_ptr<HTTPTransport> {
        return std::make_shared<BeastHTTPTransport>(BeastHTTPTransport::Options{.trust = trust});
    };
    made.makeDialer = [device = deviceExecutor(), trust = trust_]() -> std::shared_ptr<WebSocketDialer> {
        return std::make_shared<BeastWebSocketDialer>(device, BeastWebSocketDialer::Options{.trust = trust});
    };
    made.machineNaming = std::make_shared<Hostname1Naming>();
    made.skillRecords =
        madeOrLogged("the record of installed skills", []() -> std::shared_ptr<InstalledSkillRecords> {
            return std::make_shared<InstalledSkillRecordFile>(InstalledSkillRecordFile::applicationSupport());
        });
    // loginPaths and processes share the one runner from processes().
    made.loginPaths = std::make_shared<LoginShellPath>(processes());
    made.processes = processes();
    return made;
}

std::shared_ptr<ModelCatalogCache> SystemServices::makeModelCatalogCache() {
    auto runner = std::make_shared<ProcessRunner>(SystemClock::shared(), blockingExecutor());
    // One ProcessRunner serves both the login-shell path lookup and the catalog command.
    ModelCatalogCommand command(environment_.runnerScript, processEnvironment_,
                                std::make_shared<LoginShellPath>(runner), runner);
    return std::make_shared<ModelCatalogCache>(deviceExecutor(), SystemClock::shared(), std::move(command));
}

std::shared_ptr<JobRunnerControl> SystemServices::makeRunner() {
    // The documents of jobs a crash left behind; this is the one running instance.
    try {
        // Leftovers are removed before the runner exists, so no job of this run is among them;
        // only a missing private folder is tolerated, and other errors leave the call.
        JobFile::removeLeftovers(PrivateTemporaryFolder::path());
    } catch (const TemporaryFolderError&) {
        // No private folder: no job runs from it either.
    }
    auto processes = std::make_shared<ProcessRunner>(SystemClock::shared(), blockingExecutor());
    auto runner = std::make_shared<DeviceJobRunner>(
        deviceExecutor(), environment_.runnerScript, environment_.jobGuard, processEnvironment_,
        static_cast<std::size_t>(JobRunnerControl::capacity), std::make_shared<LoginShellPath>(processes),
        processes, SystemClock::shared(), blockingExecutor());
    // The device runner is handed over wrapped in DeviceJobRunnerControl, whose activity
    // makeUpdates then takes.
    return std::make_shared<DeviceJobRunnerControl>(std::move(runner));
}

std::shared_ptr<UpdateCoordinator> SystemServices::makeUpdates(std::shared_ptr<JobActivity> activity) {
    UpdateVerifier verifier(environment_.appVersion, environment_.updatePublicKey);
    // The public key is read from verifier here, before verifier is moved into the coordinator.
    auto signatureCheck = std::make_shared<BundleManifestVerification>(
        verifier.publicKey(), thread_.blockingPool(), SystemClock::shared());
    auto stager =
        std::make_shared<UpdateStager>(environment_.updateStagingFolder, environment_.bundleIdentifier,
                                       std::make_shared<BeastUpdateDownloader>(BeastUpdateDownloader::Options{
                                           .trust = trust_, .writer = blockingExecutor()}),
                                       signatureCheck, thread_.blockingPool(), SystemClock::shared());
    // Leftovers of an earlier run can be a whole unpacked bundle: removed in the background, ahead of
    // the folder of the first attempt.
    boost::asio::post(stager->folders(), [stager] { stager->removeLeftovers(); });
    // Without a bundle the problem stays notAppBundle and the installer gets a default-constructed
    // path; with one, InstallLocation decides, and an empty optional means no problem.
    std::optional<InstallLocationProblem> problem = InstallLocationProblem::notAppBundle;
    std::filesystem::path bundle;
    if (environment_.bundle) {
        bundle = *environment_.bundle;
        problem = InstallLocation::problem(bundle);
    }
    auto installer = std::make_shared<BundleSwapInstaller>(
        bundle, std::make_shared<DetachedProcessLauncher>(deviceExecutor(), processEnvironment_));
    // A copy outside a bundle still gets a coordinator, carrying the problem found above.
    return std::make_shared<UpdateCoordinator>(deviceExecutor(), std::move(verifier), problem,
                                               std::move(stager), std::move(installer), std::move(activity));
}

std::shared_ptr<PowerEventSource> SystemServices::powerEvents() {
    // Each call makes a new LogindPowerEvents.
    return std::make_shared<LogindPowerEvents>();
}

std::optional<std::filesystem::path> SystemServices::applicationIcon() const {
    if (!environment_.bundle)
        return std::nullopt;
    auto icon = AppBundle::resources(*environment_.bundle) / "velto.svg";
    std::error_code missing;
    // The error_code overload turns a failing check into false, so a missing or unreadable icon
    // gives nullopt rather than an exception.
    if (!std::filesystem::is_regular_file(icon, missing))
        return std::nullopt;
    return icon;
}

void SystemServices::registerApplicationEntry() {
    if (!environment_.bundle)
        return;
    auto problem = InstallLocation::problem(*environment_.bundle);
    auto folders = ApplicationEntry::standardFolders(applicationIcon());
    auto name = AppBundle::executableName(*environment_.bundle);
    // Of the location problems, only notWritable still lets the entry be written; any other
    // problem, or no entry folders or executable name, stops here.
    if ((problem && *problem != InstallLocationProblem::notWritable) || !folders || !name)
        return;
    // The entry names the bundle's executable and is handed the folders found above.
    ApplicationEntry entry(AppBundle::executable(*environment_.bundle, *name), std::move(*folders));
    try {
        entry.writeIfDifferent();
    } catch (const std::exception& error) {
        appLog().error(std::string("could not write the application's entry: ") + error.what());
        // A failed write stops before the link scheme is claimed.
        return;
    }
    // The coroutine lambda has no captures; entry, runner and environment are by-value parameters
    // kept in its frame, so they outlive this call while the coroutine runs on the device
    // executor.
    boost::asio::co_spawn(
        deviceExecutor(),
        [](ApplicationEntry written, std::shared_ptr<ProcessRunning> runner,
           Environment environment) -> boost::asio::awaitable<void> {
            co_await written.claimScheme(*runner, std::move(environment));
        }(std::move(entry), processes(), processEnvironment_),
        LoggedCompletion(appLog(), "claim the link scheme"));
}

std::shared_ptr<LoginItem> SystemServices::makeLoginItem() {
    auto name = environment_.bundle ? AppBundle::executableName(*environment_.bundle) : std::nullopt;
    // No bundle, or no executable name, gives a LoginItem with no service.
    if (!name)
        return std::make_shared<LoginItem>(nullptr, false);
    // The [&] captures refer to this call's locals, which madeOrLogged uses before it returns.
    auto service = madeOrLogged("the login item", [&]() -> std::shared_ptr<LoginItemService> {
        auto system = std::make_shared<SystemLoginItemService>(
            AppBundle::executable(*environment_.bundle, *name), applicationIcon());
        // An entry written by an earlier version goes under the name the desktop lists it by, and marks
        // the start at login.
        system->rewriteEarlierEntry();
        return system;
    });
    // Without a service (no home folder) this copy cannot open at login.
    if (!service)
        return std::make_shared<LoginItem>(nullptr, false);
    return std::make_shared<LoginItem>(LoginItem::inBundle(std::move(service), *environment_.bundle));
}

std::shared_ptr<CommandLineTool> SystemServices::makeCommandLineTool() {
    auto links = std::make_shared<SystemCommandLineLinks>(processes());
    // Without a bundle or a tool inside it, the CommandLineTool gets no tool path but still the
    // standard link.
    if (!environment_.bundle || !environment_.commandLineTool)
        return std::make_shared<CommandLineTool>(std::move(links), std::nullopt,
                                                 CommandLineTool::standardLink());
    return std::make_shared<CommandLineTool>(CommandLineTool::inBundle(std::move(links), *environment_.bundle,
                                                                       *environment_.commandLineTool,
                                                                       CommandLineTool::standardLink()));
}

std::shared_ptr<ProcessRunning> SystemServices::processes() {
    // Made on first use and kept, so every later caller gets the same runner.
    if (!processes_)
        processes_ = std::make_shared<ProcessRunner>(SystemClock::shared(), blockingExecutor());
    return processes_;
}

} // namespace velto
