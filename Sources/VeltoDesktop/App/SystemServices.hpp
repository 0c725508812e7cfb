#pragma once

#include "VeltoDesktop/Model/AppModelDependencies.hpp"
#include "VeltoDesktop/System/PowerEventSource.hpp"
#include "VeltoDevice/HTTP/TLSTrust.hpp"
#include "VeltoDevice/Support/DeviceThread.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <memory>
#include <optional>

namespace velto {

class JobActivity;

/// The real services: the keyring, the files under the user's folders, the network over Beast, the
/// harness tools, the update path of the running bundle, logind and hostnamed on the system bus.
/// Made once, before the model, which they are all handed to at once.
class SystemServices final {
public:
    /// The library runs on `thread`, which must outlive every service made here.
    SystemServices(DeviceThread& thread, Environment processEnvironment);

    boost::asio::any_io_executor deviceExecutor();
    /// Blocking work that needs no order.
    boost::asio::any_io_executor blockingExecutor();
    const Environment& processEnvironment() const { return processEnvironment_; }
    /// The one TLS trust of every transport, dialer and downloader made here.
    std::shared_ptr<TLSTrust> trust() const { return trust_; }

    /// Every service of the application model, made now in the order the model takes them (the job
    /// documents and the update staging of an earlier run are cleared on the way); `main` is the main
    /// thread's executor. A service that cannot be made is logged and left out.
    AppModelDependencies modelDependencies(boost::asio::any_io_executor main);
    /// logind's sleep and wake.
    std::shared_ptr<PowerEventSource> powerEvents();

    /// For an installable copy: writes the application's desktop entry (with its icon) when it differs
    /// and, in the background, makes it the handler of enrollment links when none is set, or when the
    /// earlier entry was.
    void registerApplicationEntry();
    /// The bundle's drawing of the application's icon, when there is one.
    std::optional<std::filesystem::path> applicationIcon() const;

private:
    std::shared_ptr<ProcessRunning> processes();
    std::shared_ptr<JobRunnerControl> makeRunner();
    std::shared_ptr<UpdateCoordinator> makeUpdates(std::shared_ptr<JobActivity> activity);
    std::shared_ptr<ModelCatalogCache> makeModelCatalogCache();
    std::shared_ptr<LoginItem> makeLoginItem();
    std::shared_ptr<CommandLineTool> makeCommandLineTool();

    DeviceThread& thread_;
    Environment processEnvironment_;
    DeviceEnvironment environment_;
    boost::asio::any_io_executor storage_;
    std::shared_ptr<PreferencesDomain> standard_;
    std::shared_ptr<PreferencesDomain> earlier_;
    std::shared_ptr<ProcessRunning> processes_;
    std::shared_ptr<TLSTrust> trust_;
};

} // namespace velto
