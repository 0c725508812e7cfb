// The command-line tool step over a fake model: when it is offered, what an install answers, and the
// refusal as its notice with the command that installs it by hand.
#include "VeltoDesktop/Setup/CommandLineToolPresenter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

class CommandLineToolPresenterTest : public ::testing::Test {
protected:
    DesktopTestLoop loop;
    FakeSetupModel model{loop.deviceExecutor()};
};

TEST_F(CommandLineToolPresenterTest, OfferedOnlyForALinkThatIsNotInstalledOrIsTaken) {
    struct Case {
        CommandLineToolState state;
        bool offered;
    };
    const std::vector<Case> cases{{CommandLineToolState::notInstalled, true},
                                  {CommandLineToolState::taken, true},
                                  {CommandLineToolState::installed, false},
                                  {CommandLineToolState::unavailable, false}};
    for (const auto& c : cases) {
        model.toolState = c.state;
        CommandLineToolPresenter tool(model);
        EXPECT_EQ(tool.isOffered(), c.offered) << static_cast<int>(c.state);
    }
}

TEST_F(CommandLineToolPresenterTest, AnInstallAnswersWhetherTheCommandIsInstalled) {
    struct Case {
        CommandLineToolInstall outcome;
        bool installed;
        QString notice;
    };
    const std::vector<Case> cases{
        {CommandLineToolInstall::installed(), true,
         "The velto command is installed. Try velto review in a terminal."},
        {CommandLineToolInstall::refused("The link is in the way."), false, "The link is in the way."},
        {CommandLineToolInstall::cancelled(), false, ""},
    };
    for (const auto& c : cases) {
        model.installOutcome = c.outcome;
        CommandLineToolPresenter tool(model);
        model.calls.clear();
        EXPECT_EQ(loop.run(tool.install()), c.installed);
        EXPECT_EQ(model.calls, Calls{"installCommandLineTool"});
        EXPECT_EQ(tool.notice().value("text").toString(), c.notice);
        EXPECT_FALSE(tool.isInstalling());
    }
}

// A failed install shows the command the user can run instead, where nothing is in the link's place
// and the command can be shown as it runs; nothing before an install or after one that worked.
TEST_F(CommandLineToolPresenterTest, AFailedInstallShowsTheCommandToRunByHand) {
    const std::string command = "sudo ln -s /opt/velto/bin/velto /usr/local/bin/velto";
    struct Case {
        const char* what;
        CommandLineToolInstall outcome;
        bool fails;
        CommandLineToolState state;
        std::optional<std::string> byHand;
        QString shown;
    };
    const std::vector<Case> cases{
        {"refused", CommandLineToolInstall::refused("pkexec is not installed."), false,
         CommandLineToolState::notInstalled, command, QString::fromStdString(command)},
        {"failed", CommandLineToolInstall::installed(), true, CommandLineToolState::notInstalled, command,
         QString::fromStdString(command)},
        {"another program in the link's place", CommandLineToolInstall::refused("The link is in the way."),
         false, CommandLineToolState::taken, command, ""},
        {"no command that reads as it runs", CommandLineToolInstall::refused("pkexec is not installed."),
         false, CommandLineToolState::notInstalled, std::nullopt, ""},
        {"installed", CommandLineToolInstall::installed(), false, CommandLineToolState::notInstalled, command,
         ""},
        {"cancelled", CommandLineToolInstall::cancelled(), false, CommandLineToolState::notInstalled, command,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.toolState = c.state;
        model.byHand = c.byHand;
        model.installOutcome = c.outcome;
        model.installFailure =
            c.fails ? std::make_exception_ptr(std::runtime_error("The helper stopped.")) : nullptr;
        model.setCommandLineToolRefusal(std::nullopt);
        CommandLineToolPresenter tool(model);
        EXPECT_EQ(tool.byHand(), "") << "before an install";
        int changes = 0;
        QObject::connect(&tool, &CommandLineToolPresenter::noticeChanged, [&changes] { ++changes; });
        try {
            loop.run(tool.install());
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(c.fails);
        }
        EXPECT_EQ(tool.byHand(), c.shown);
        if (!c.shown.isEmpty()) {
            EXPECT_FALSE(tool.notice().value("text").toString().isEmpty()) << "with the failure";
            EXPECT_GT(changes, 0) << "the step is told";
        }
    }
}

} // namespace
} // namespace velto::testing
