// The command the panel offers to run by hand when an install was refused: a line the user reads,
// copies and pastes into a shell, so it is offered only where it reads as what it runs.
#include "VeltoDesktop/Model/CommandLineModel.hpp"
#include "VeltoDevice/CommandLineTool/SystemCommandLineLinks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ModelFixture.hpp"

namespace velto {
namespace {

class CommandLineByHandTest : public testing::ModelFixture {};

// Each case pairs a command path and a link path with the line expected, or with none when either
// path would make the line shown read differently from what the shell runs.
TEST_F(CommandLineByHandTest, OfferedOnlyWhereBothPathsReadAsTheyAre) {
    struct Case {
        std::string why;
        std::string command;
        std::string link;
        std::optional<std::string> byHand;
    };
    const std::string resources = "/opt/Velto.app/Contents/Resources/velto";
    const std::string link = "/usr/local/bin/velto";
    // Plain ASCII paths go unquoted. The apostrophe case closes the single quote, adds an escaped
    // quote and reopens ('\''). A path in another script is quoted though it has no space.
    // Bidirectional controls, line breaks, tabs, C1 controls and invalid or truncated UTF-8 give
    // no line, and that holds for the link path as well as the command path.
    const std::vector<Case> cases{
        {"plain paths", resources, link, "sudo ln -s " + resources + " " + link},
        {"a quote and a space, quoted for the shell", "/opt/Ana's apps/velto", link,
         "sudo ln -s '/opt/Ana'\\''s apps/velto' " + link},
        {"letters of any script", "/home/ana/Программы/Velto.app/velto", link,
         "sudo ln -s '/home/ana/Программы/Velto.app/velto' " + link},
        {"a right-to-left override reverses the line shown", "/opt/\u202Eevil/velto", link, std::nullopt},
        {"a right-to-left isolate", "/opt/\u2067x\u2069/velto", link, std::nullopt},
        {"a right-to-left mark", "/opt/a\u200Fb/velto", link, std::nullopt},
        {"an Arabic letter mark", "/opt/a\u061Cb/velto", link, std::nullopt},
        {"a line break splits the command", "/opt/a\nsudo rm x/velto", link, std::nullopt},
        {"a tab", "/opt/a\tb/velto", link, std::nullopt},
        {"a C1 control", "/opt/a\u0085b/velto", link, std::nullopt},
        {"a byte that is not UTF-8 shows as another character",
         "/opt/a\xFF"
         "b/velto",
         link, std::nullopt},
        {"a sequence cut short", "/opt/a\xE2\x80/velto", link, std::nullopt},
        {"the link's path as much as the command's", resources, "/usr/local/bin/\u202Eotlev", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts over: the previous case's model is torn down, and new services get a
        // command-line tool made from this case's two paths.
        TearDown();
        services = std::make_shared<testing::TestServices>(loop);
        services->commandLineTool = std::make_shared<CommandLineTool>(
            std::make_shared<SystemCommandLineLinks>(services->processRunner), c.command, c.link);
        // The model is built only after the tool is in place, so it reads this case's paths.
        build();
        // An empty optional means the panel offers nothing to paste.
        EXPECT_EQ(model->commandLine().manualInstallCommand(), c.byHand);
    }
}

} // namespace
} // namespace velto
