/*
 * Builds the application's models from one bundle of dependencies and ties them together.
 * Preferences and the key store come first, then the parts that organizations need, then
 * organizations and enrollment, which take references to the parts made before them. Callbacks
 * handed to other parts hold a QPointer to the model, so a call that comes after the model is gone
 * does nothing or yields the empty hello. Whether connections are wanted depends on pause, sleep
 * and quitting, and pause is saved to the preferences.
 */
#include "VeltoDesktop/Model/AppModel.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Model/MainThread.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDevice/Support/RunOn.hpp"

#include <QPointer>

namespace velto {

namespace {

constexpr std::string_view pausedKey = "paused";

// The model is checked where this body runs, because it may have gone between the dial and this
// point.
boost::asio::awaitable<DeviceMessage::Hello> helloOf(QPointer<AppModel> model, DeviceMessage::Hello empty) {
    if (!model)
        co_return empty;
    co_return co_await model->makeHello();
}

/// Called by a connection on the device io_context at each dial: the model's hello, made on the main
/// thread, or the empty one once the model is gone.
boost::asio::awaitable<DeviceMessage::Hello>
helloFromMain(boost::asio::any_io_executor main, QPointer<AppModel> model, DeviceMessage::Hello empty) {
    auto making = helloOf(std::move(model), std::move(empty));
    // `helloOf` is only created here; its body, including the QPointer check, runs where runOn
    // starts it with the main executor.
    co_return co_await runOn(std::move(main), std::move(making));
}

} // namespace

AppModel::AppModel(Dependencies dependencies)
    : main_(dependencies.main), device_(dependencies.device), clock_(dependencies.clock),
      environment_(std::move(dependencies.environment)), tasks_(*this, main_, appLog()) {
    auto& d = dependencies;
    preferences_ = std::make_unique<DevicePreferences>(d.standardPreferences, d.earlierPreferences);
    keyStore_ = std::make_shared<KeyringKeyStore>(d.keyring);
    runner_ = d.runner;
    harnesses_ = std::make_unique<HarnessesModel>(HarnessesModel::Dependencies{
        main_, device_, d.blocking, runner_, d.inventory, d.modelCatalog, *preferences_, announcing(),
        environment_.bundle, environment_.agentResources, d.skillRecords, d.home, d.processEnvironment,
        d.loginPaths, d.processes, d.blockingPool});
    loginItem_ = std::make_unique<LoginItemModel>(d.loginItem);
    // The lambda reads organizations_ only when called. organizations_ is set later in this
    // constructor, so the lambda must not be called before then; the same holds for the scopes
    // lambda.
    commandLine_ = std::make_unique<CommandLineModel>(
        CommandLineModel::Dependencies{main_, device_, d.storage, clock_, d.commandLineTool,
                                       d.commandLineLogins, [this] { return organizations_->deviceIds(); }});
    photos_ = std::make_unique<PhotosModel>(PhotosModel::Executors{main_, device_, d.storage, d.blocking},
                                            d.photoCache);
    connections_ = std::make_unique<OrganizationConnections>(main_, device_, d.sockets);
    // A missing paused preference reads as false, so a fresh install starts unpaused.
    isPaused_ = preferences_->standard().boolean(pausedKey).value_or(false);
    updateCoordinator_ = d.updates;
    updates_ = std::make_unique<UpdatesModel>(main_, device_, runner_, updateCoordinator_);
    scopes_ =
        std::make_unique<ScopesModel>(device_, *commandLine_, [this] { return organizations_->deviceIds(); });
    // The main executor, a QPointer and the empty hello are captured by value, because the
    // connection calls this on the device io_context at each dial, possibly after the model is
    // gone.
    DeviceConnection::MakeHello makeHello = [main = main_, model = QPointer<AppModel>(this),
                                             empty = environment_.emptyHello()] {
        return helloFromMain(main, model, empty);
    };
    auto applyWish = [model = QPointer<AppModel>(this)]() -> boost::asio::awaitable<void> {
        if (model)
            co_await model->applyConnectionWish();
    };
    // This takes references to connections_, commandLine_, photos_ and scopes_, so all four must
    // be made before it.
    organizations_ = std::make_unique<OrganizationsModel>(OrganizationsModel::Dependencies{
        main_, device_, d.storage, clock_, d.savedEnrollments, d.earlierEnrollment, d.earlierKey,
        d.makeTransport, d.makeDialer, keyStore_, runner_, updateCoordinator_, std::move(makeHello),
        std::move(applyWish), *connections_, *commandLine_, *photos_, *scopes_});
    // Enrollment is made last because it takes references to organizations_ and harnesses_.
    enrollment_ = std::make_unique<EnrollmentModel>(EnrollmentModel::Dependencies{
        device_, d.blocking, d.standardPreferences, d.makeTransport, d.machineNaming, keyStore_,
        environment_.appVersion, *organizations_, *harnesses_});
}

AppModel::~AppModel() = default;

std::function<boost::asio::awaitable<void>()> AppModel::announcing() {
    // The parts announce through the model while it lives.
    return [model = QPointer<AppModel>(this)]() -> boost::asio::awaitable<void> {
        if (model)
            co_await model->announceHello();
    };
}

void AppModel::spawn(std::string_view operation, boost::asio::awaitable<void> task) {
    tasks_.spawn(operation, std::move(task));
}

SetupProgress AppModel::setupProgress() const {
    // Two facts decide the step: whether any organization row exists, and whether setup was
    // finished.
    return velto::setupProgress(!organizations_->rows().empty(), preferences_->hasFinishedSetup());
}

DeviceMessage::Hello AppModel::helloSnapshot() const {
    DeviceMessage::Hello hello;
    hello.appVersion = environment_.appVersion;
    hello.harnesses = harnesses_->reports();
    // The runner's capacity is offered only when subscriptions are lent, harnesses can run jobs
    // and no update is pending; otherwise it is 0.
    hello.capacity =
        preferences_->lendsSubscriptions() && harnesses_->canRunJobs() && !updates_->pendingVersion()
            ? JobRunnerControl::capacity
            : 0;
    hello.runner = harnesses_->runnerGeneration();
    return hello;
}

boost::asio::awaitable<DeviceMessage::Hello> AppModel::makeHello() {
    assertOnMainThread();
    // It refreshes first when no statuses are known yet or detection is under way, so that the
    // hello reports detected harnesses.
    if (harnesses_->statuses().empty() || harnesses_->isDetecting())
        co_await harnesses_->refresh();
    co_return helloSnapshot();
}

boost::asio::awaitable<void> AppModel::announceHello() {
    assertOnMainThread();
    // The snapshot is taken before the await, so the announcement carries the state at the time of
    // the call.
    auto announcing = connections_->announce(helloSnapshot());
    co_await std::move(announcing);
}

boost::asio::awaitable<void> AppModel::applyConnectionWish() {
    assertOnMainThread();
    // Connections are wanted only when the model is neither paused, asleep nor quitting. For
    // example, unpaused but asleep gives false.
    co_await connections_->apply(!isPaused_ && !isAsleep_ && !isQuitting_);
}

boost::asio::awaitable<void> AppModel::setPaused(bool paused) {
    assertOnMainThread();
    assignNotifying(*this, isPaused_, paused, &AppModel::isPausedChanged);
    // The pause is stored before the wish is applied, so the saved preference is already set while
    // applying waits.
    preferences_->standard().set(pausedKey, paused);
    co_await applyConnectionWish();
}

} // namespace velto
