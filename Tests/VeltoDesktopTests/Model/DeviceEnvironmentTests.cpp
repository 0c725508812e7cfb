/*
 * Checks how DeviceEnvironment::read turns a bundle folder and a map of environment variables into
 * the values the app runs with. Those values are the version, the identifier, the update key, and
 * paths to the runner script, agent resources, velto command and job guard. Each test writes a
 * bundle into a temporary folder, with an Info.plist made by TestBundle, and reads it back. A file
 * or key that is absent leaves the matching value empty, and a missing version reads as 0.0.0.
 */
#include "VeltoDesktop/Model/DeviceEnvironment.hpp"

#include <gtest/gtest.h>

#include "TemporaryFolder.hpp"
#include "TestBundle.hpp"

namespace velto {
namespace {

using testing::TestBundle;

class DeviceEnvironmentTest : public ::testing::Test {
protected:
    // Replaces the Info.plist with exactly these keys, so each test controls which values exist.
    void writeInfo(const std::map<std::string, std::string>& values) const {
        TestBundle::writeFile(bundle / "Contents" / "Info.plist", TestBundle::infoPlist(values));
    }
    std::filesystem::path resources() const { return bundle / "Contents" / "Resources"; }

    testing::TemporaryFolder folder;
    // Declared after folder, so folder is constructed first and its path is ready for this
    // initializer.
    std::filesystem::path bundle = folder.path() / "Velto.app";
};

TEST_F(DeviceEnvironmentTest, TheBundleGivesTheVersionTheKeyAndItsResources) {
    writeInfo({{"CFBundleShortVersionString", "1.4.2"},
               {"CFBundleIdentifier", "app.velto.desktop"},
               {"VeltoUpdatePublicKey", "a2V5"}});
    TestBundle::writeFile(resources() / "velto-runner.mjs", "");
    TestBundle::writeFile(resources() / "agents" / "README.md", "");
    TestBundle::writeFile(bundle / "Contents" / "bin" / "velto-job-guard", "");

    // An empty variable map, so every value here comes from the bundle itself.
    const auto values = DeviceEnvironment::read(bundle, {});
    EXPECT_EQ(values.appVersion, "1.4.2");
    EXPECT_EQ(values.bundleIdentifier, "app.velto.desktop");
    EXPECT_EQ(values.updatePublicKey, "a2V5");
    EXPECT_EQ(values.runnerScript, resources() / "velto-runner.mjs");
    EXPECT_EQ(values.agentResources, resources() / "agents");
    EXPECT_FALSE(values.commandLineTool) << "the bundle has no velto command";
    EXPECT_EQ(values.jobGuard, bundle / "Contents" / "bin" / "velto-job-guard");

    // VELTO_RUNNER_SCRIPT is taken as the runner path as given, without checking that the file
    // exists.
    const auto named = DeviceEnvironment::read(bundle, {{"VELTO_RUNNER_SCRIPT", "/nowhere/runner.mjs"}});
    EXPECT_EQ(named.runnerScript, std::filesystem::path("/nowhere/runner.mjs"))
        << "the variable wins, even naming nothing";
}

TEST_F(DeviceEnvironmentTest, WithoutAVersionTheAgentIsZeroAndOutsideABundleItHasNoRunner) {
    // Only the identifier is written and no resource files exist, so each optional path below
    // comes back empty.
    writeInfo({{"CFBundleIdentifier", "app.velto.desktop"}});
    const auto values = DeviceEnvironment::read(bundle, {});
    EXPECT_EQ(values.appVersion, "0.0.0");
    EXPECT_FALSE(values.updatePublicKey);
    EXPECT_FALSE(values.runnerScript);
    EXPECT_FALSE(values.agentResources);
    EXPECT_FALSE(values.jobGuard) << "no job runs without its guard";
    // emptyHello is the hello before anything is detected: the bundle version, no harnesses,
    // capacity 0 and runner 1.
    const auto hello = values.emptyHello();
    EXPECT_EQ(hello.appVersion, "0.0.0");
    EXPECT_TRUE(hello.harnesses.empty());
    EXPECT_EQ(hello.capacity, 0);
    EXPECT_EQ(hello.runner, 1);

    // With no bundle at all, read still gives the default version and no bundle path.
    const auto outside = DeviceEnvironment::read(std::nullopt, {});
    EXPECT_EQ(outside.appVersion, "0.0.0");
    EXPECT_FALSE(outside.runnerScript);
    EXPECT_FALSE(outside.bundle);
}

} // namespace
} // namespace velto
