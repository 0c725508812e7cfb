/*
 * Checks how launch activation tokens are read: fromEnvironment takes the Wayland token from
 * XDG_ACTIVATION_TOKEN and the X11 startup id from DESKTOP_STARTUP_ID, each on its own, and keeps
 * a value only when it is non-empty, has no space, line break or non-ASCII byte, and fits
 * maximumLength. takeFromThisProcess reads the real environment and unsets both variables, so a
 * second call finds nothing.
 */
#include "VeltoDesktop/System/ActivationToken.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ScopedEnvironmentVariable.hpp"

namespace velto {
namespace {

TEST(ActivationTokenTest, OnlyPrintableTokensOfABoundedLengthAreTakenFromTheEnvironment) {
    struct Case {
        const char* what;
        Environment environment;
        ActivationToken token;
    };
    // A rejected value leaves its field empty rather than shortened: one character over
    // maximumLength drops the token entirely.
    const Case cases[] = {
        {"none", {{"DISPLAY", ":0"}}, {}},
        {"a Wayland launch", {{"XDG_ACTIVATION_TOKEN", "b7c1-49_aa"}}, {"b7c1-49_aa", ""}},
        {"an X11 launch",
         {{"DESKTOP_STARTUP_ID", "xfce4-panel/velto-1234-host-velto_TIME5678"}},
         {"", "xfce4-panel/velto-1234-host-velto_TIME5678"}},
        {"both, as under Xwayland", {{"XDG_ACTIVATION_TOKEN", "t"}, {"DESKTOP_STARTUP_ID", "t"}}, {"t", "t"}},
        {"empty values", {{"XDG_ACTIVATION_TOKEN", ""}, {"DESKTOP_STARTUP_ID", ""}}, {}},
        {"a space, a line break, a character beyond ASCII",
         {{"XDG_ACTIVATION_TOKEN", "a b"}, {"DESKTOP_STARTUP_ID", "a\nb\xc3\xa9"}},
         {}},
        {"the longest taken",
         {{"XDG_ACTIVATION_TOKEN", std::string(ActivationToken::maximumLength, 'x')}},
         {std::string(ActivationToken::maximumLength, 'x'), ""}},
        {"one longer", {{"XDG_ACTIVATION_TOKEN", std::string(ActivationToken::maximumLength + 1, 'x')}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ActivationToken::fromEnvironment(c.environment), c.token);
    }
}

TEST(ActivationTokenTest, TheStartsTokensAreTakenOutOfTheProcessEnvironment) {
    testing::ScopedEnvironmentVariable wayland("XDG_ACTIVATION_TOKEN", "wl-token");
    testing::ScopedEnvironmentVariable x11("DESKTOP_STARTUP_ID", "id_TIME1");
    EXPECT_EQ(ActivationToken::takeFromThisProcess(), (ActivationToken{"wl-token", "id_TIME1"}));
    // nullptr shows the variables are removed, not just emptied.
    EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr) << "no child and no window of Qt's is given it";
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    EXPECT_TRUE(ActivationToken::takeFromThisProcess().empty()) << "taken once";
}

} // namespace
} // namespace velto
