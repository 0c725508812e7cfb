#pragma once

#include "VeltoDesktop/Model/DeviceEnvironment.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace boost::asio {
class thread_pool;
}

namespace velto {

class Clock;
class CommandLineLogins;
class CommandLineTool;
class DeviceKeyStorage;
class DeviceKeyring;
class EnrollmentStorage;
class HTTPTransport;
class HarnessInventory;
class InstalledSkillRecords;
class JobRunnerControl;
class LoginItem;
class LoginPathResolving;
class MachineNaming;
class ModelCatalogCache;
class OrganizationPhotoCache;
class OrganizationSockets;
class PreferencesDomain;
class ProcessRunning;
class SavedEnrollments;
class UpdateCoordinator;
class WebSocketDialer;

/// Every service the application model is built over, made once by the composition root (the system's
/// in production, substitutes in tests). The model hands each of its parts what that part uses; every
/// service that lives on the device io_context is only touched there afterwards.
struct AppModelDependencies {
    /// The main thread's executor, where the model and its parts live.
    boost::asio::any_io_executor main;
    /// The device library's io_context, where its actors live.
    boost::asio::any_io_executor device;
    /// The one strand of the blocking pool on which the keyring and the enrollment files are used.
    boost::asio::any_io_executor storage;
    /// Blocking work that needs no order (asking a system service, planning an add-on).
    boost::asio::any_io_executor blocking;
    /// The pool for the add-on passes' file work; null runs it in place.
    boost::asio::thread_pool* blockingPool = nullptr;
    /// The clock of the connections, the renewals of the command's logins and the catalog's age.
    std::shared_ptr<Clock> clock;
    DeviceEnvironment environment;
    /// The process environment the tools start from, and the user's home folder.
    Environment processEnvironment;
    std::optional<std::filesystem::path> home;

    std::shared_ptr<PreferencesDomain> standardPreferences;
    std::shared_ptr<PreferencesDomain> earlierPreferences;
    std::shared_ptr<DeviceKeyring> keyring;
    std::shared_ptr<JobRunnerControl> runner;
    std::shared_ptr<HarnessInventory> inventory;
    std::shared_ptr<ModelCatalogCache> modelCatalog;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<CommandLineTool> commandLineTool;
    /// Nothing when there is no home folder.
    std::shared_ptr<CommandLineLogins> commandLineLogins;
    /// Nothing when the picture folder cannot be named.
    std::shared_ptr<OrganizationPhotoCache> photoCache;
    std::shared_ptr<OrganizationSockets> sockets;
    /// Made over the runner's activity once the staging folder's leftovers are on their way out.
    std::shared_ptr<UpdateCoordinator> updates;
    /// Nothing when the enrollment file's location cannot be made.
    std::shared_ptr<SavedEnrollments> savedEnrollments;
    /// The earlier single-enrollment file (nothing when its location cannot be made) and key item.
    std::shared_ptr<EnrollmentStorage> earlierEnrollment;
    std::shared_ptr<DeviceKeyStorage> earlierKey;
    /// One HTTP transport per identity, one WebSocket dialer per connection.
    std::function<std::shared_ptr<HTTPTransport>()> makeTransport;
    std::function<std::shared_ptr<WebSocketDialer>()> makeDialer;
    std::shared_ptr<MachineNaming> machineNaming;
    /// What an add-on pass works with: the record of installed skills (nothing when its file cannot be
    /// named), the login shell's PATH and the commands.
    std::shared_ptr<InstalledSkillRecords> skillRecords;
    std::shared_ptr<LoginPathResolving> loginPaths;
    std::shared_ptr<ProcessRunning> processes;
};

} // namespace velto
