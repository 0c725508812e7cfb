/*
 * Reads, once, the paths, version, identifier and update key that the application takes from its
 * bundle and its process environment. `read` fills a default value, so outside a bundle most
 * fields keep their defaults, and a path whose file is absent stays empty. `emptyHello` builds a
 * hello from the version alone.
 */
#include "VeltoDesktop/Model/DeviceEnvironment.hpp"

#include "VeltoDevice/Support/AppBundle.hpp"
#include "VeltoDevice/Support/BundleIdentifier.hpp"
#include "VeltoDevice/Support/InfoDictionary.hpp"
#include "VeltoDevice/Update/UpdateStager.hpp"

#include <exception>
#include <system_error>

namespace velto {

namespace {

std::optional<std::filesystem::path> existing(const std::filesystem::path& path) {
    std::error_code error;
    // `symlink_status` does not follow links, so a dangling link still counts as present. Any
    // error yields nothing, just as a missing entry does.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found || error)
        return std::nullopt;
    return path;
}

} // namespace

DeviceMessage::Hello DeviceEnvironment::emptyHello() const {
    DeviceMessage::Hello hello;
    hello.appVersion = appVersion;
    hello.capacity = 0;
    // A capacity of 0 and a runner of 1, as described in the header.
    hello.runner = 1;
    return hello;
}

DeviceEnvironment DeviceEnvironment::read(const std::optional<std::filesystem::path>& bundle,
                                          const Environment& environment) {
    DeviceEnvironment values;
    values.bundle = bundle;
    if (bundle) {
        auto resources = AppBundle::resources(*bundle);
        values.agentResources = existing(resources / "agents");
        values.commandLineTool = existing(resources / "velto");
        auto info = InfoDictionary::read(AppBundle::infoPlist(*bundle));
        // A missing or non-text version falls back to "0.0.0".
        values.appVersion = info.text("CFBundleShortVersionString").value_or(unknownVersion);
        values.bundleIdentifier = info.text("CFBundleIdentifier").value_or("");
        values.updatePublicKey = info.text("VeltoUpdatePublicKey");
        values.jobGuard = existing(AppBundle::executable(*bundle, jobGuardName));
    }
    // The variable wins over the bundle and is not checked for existence. Outside a bundle, only
    // the variable can set the runner script.
    if (auto named = environment.find(runnerScriptVariable); named != environment.end()) {
        values.runnerScript = std::filesystem::path(named->second);
    } else if (bundle) {
        values.runnerScript = existing(AppBundle::resources(*bundle) / "velto-runner.mjs");
    }
    try {
        // If `defaultRoot` throws, the staging folder is left as an empty path.
        values.updateStagingFolder = UpdateStager::defaultRoot(kBundleIdentifier);
    } catch (const std::exception&) {
        // No folder to stage in: staging then fails, and no update is taken.
    }
    return values;
}

} // namespace velto
