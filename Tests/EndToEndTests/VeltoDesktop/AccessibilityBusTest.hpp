#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>

#include "AccessibilityBus.hpp"
#include "AccessibilityEvents.hpp"
#include "ChildProcess.hpp"
#include "TemporaryFolder.hpp"

namespace velto::testing {

/// A test beside an accessibility bus of its own, read as a screen reader reads it. Qt 6.4 finds the
/// accessibility bus only through the session bus's launcher (an address given by hand is never taken
/// up), so the launcher registers on the session bus the agent uses.
class AccessibilityBusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the accessibility bus from a session bus of the test's own, so that nothing meets
    /// another run's; with `keyringSession`, from the test's session bus, whose keyring an agent that
    /// restores an enrollment needs (the tests of the executable take turns on it). The registry's
    /// keyboard is that of the X server `display`, when one is given.
    void openAccessibilityBus(bool keyringSession, const std::string& display);

    /// The number of steps on this machine (whether the command and opening at login are offered),
    /// from the label of the step shown.
    static long long stepCount(const AccessibilityBus::Tree& tree);

    TemporaryFolder runtime;
    std::unique_ptr<ChildProcess> session;
    std::unique_ptr<ChildProcess> launcher;
    std::string sessionAddress;
    std::unique_ptr<AccessibilityBus> atspi;
    std::unique_ptr<AccessibilityEvents> events;

private:
    /// Ends the accessibility registry of that id (SIGTERM, then SIGKILL), while it is one.
    static void endRegistry(pid_t pid);

    /// Whether the launcher started here holds the session bus's name for the accessibility bus.
    bool ownsBus_ = false;
};

} // namespace velto::testing
