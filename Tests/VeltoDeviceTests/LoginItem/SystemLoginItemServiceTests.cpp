/*
 * Tests the service that turns the start-at-login choice into an XDG autostart desktop entry,
 * inside a fresh temporary config and icon folder per test. `registerItem` writes the entry with
 * the login argument and `unregisterItem` removes it. `state()` is judged from the file on disk
 * alone, so each new `service()` sees what an earlier one wrote. Further tests cover entries left
 * under an earlier file name and how the rewrite keeps user additions. They also cover the icon
 * install, paths a desktop entry cannot name or can name only through a shell launcher, the
 * `XDG_CONFIG_HOME` rules and opening the folder. Entries are read back and launched through GIO
 * to show the desktop accepts them.
 */
#include "VeltoDevice/LoginItem/LoginItem.hpp"
#include "VeltoDevice/LoginItem/LoginItemError.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <gio/gdesktopappinfo.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "CapturingLogSink.hpp"
#include "FileFixtures.hpp"
#include "ScopedEnvironmentVariable.hpp"
#include "ScriptFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using State = LoginItemState;
using testing::readText;
using testing::TemporaryFolder;
using testing::writeFile;

class SystemLoginItemServiceTest : public ::testing::Test {
protected:
    // A new object per call, so each check reads the state through a service other than the one
    // that wrote it.
    SystemLoginItemService service() { return {executable, folders()}; }
    // With no drawing as the third folder, no icon is installed and the entry has no Icon line, as
    // the first test's expected text shows.
    SystemLoginItemService::Folders folders() const { return {autostart, icons, std::nullopt}; }

    // Every path below is built from this folder, so it must be declared, and thus constructed,
    // before them.
    TemporaryFolder temporary;
    // Most tests never run this program; the service only names it, so it need not exist.
    const fs::path executable = "/opt/Velto.app/Contents/bin/velto-desktop";
    const fs::path autostart = temporary.path() / "config" / "autostart";
    const fs::path icons = temporary.path() / "data" / "icons";
    const fs::path entry = autostart / "velto.desktop";
    // The entry name an earlier version used; the rewrite and registration move its content to the
    // new name.
    const fs::path earlierEntry = autostart / "app.velto.desktop.desktop";
    const std::string group = "[Desktop Entry]\nType=Application\nName=Velto\n";
    /// As an earlier version wrote it.
    const std::string exec = "Exec=\"/opt/Velto.app/Contents/bin/velto-desktop\"\n";
    /// As this version writes it.
    const std::string written = "Exec=\"/opt/Velto.app/Contents/bin/velto-desktop\" --at-login\n";
    const std::string comment = "Comment=Lends this computer's coding agents to your Velto organizations\n";
};

// Register and unregister are both repeatable: a second `registerItem` keeps the state on, and
// `unregisterItem` with no entry does not throw. The written file is exactly group, Comment, then
// Exec.
TEST_F(SystemLoginItemServiceTest, RegisterWritesTheEntryAndUnregisterRemovesIt) {
    EXPECT_EQ(service().state(), State::off);
    service().registerItem();
    EXPECT_EQ(readText(entry), group + comment + written);
    EXPECT_EQ(service().state(), State::on);
    service().registerItem();
    EXPECT_EQ(service().state(), State::on);
    service().unregisterItem();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(service().state(), State::off);
    EXPECT_NO_THROW(service().unregisterItem());
}

TEST_F(SystemLoginItemServiceTest, TheEntryNamesTheIconItInstallsWhereTheIconThemeFindsIt) {
    const fs::path drawing = temporary.path() / "Resources" / "velto.svg";
    writeFile(drawing, "<svg/>");
    // GIO reads only an entry whose program is there.
    const fs::path program = temporary.path() / "bin" / "velto-desktop";
    writeFile(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    // With a drawing given, `registerItem` copies it into hicolor/scalable/apps under the icons
    // root and names it in the entry by its base name.
    SystemLoginItemService withIcon(program, {autostart, icons, drawing});
    withIcon.registerItem();
    EXPECT_EQ(readText(icons / "hicolor" / "scalable" / "apps" / "velto.svg"), "<svg/>");
    // As the desktop's startup settings read it.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << "GIO did not read the entry: " << *readText(entry);
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Velto");
    EXPECT_STREQ(g_app_info_get_description(G_APP_INFO(info)),
                 "Lends this computer's coding agents to your Velto organizations");
    // The Icon key holds the bare theme name, not a path, so the theme lookup finds the copy just
    // installed.
    gchar* icon = g_desktop_app_info_get_string(info, "Icon");
    EXPECT_STREQ(icon, "velto");
    g_free(icon);
    g_object_unref(info);

    // A drawing that cannot be read leaves the entry working, and says so.
    fs::remove(drawing);
    // The entry is removed too, so the second `registerItem` has to write it anew. The missing
    // drawing yields one log line on the app channel and no exception.
    fs::remove(entry);
    auto sink = testing::CapturingLogSink::install();
    withIcon.registerItem();
    EXPECT_EQ(withIcon.state(), State::on);
    ASSERT_EQ(sink->messages("app").size(), 1u);
    EXPECT_TRUE(sink->messages("app")[0].starts_with("could not install the application's icon: "));
}

TEST_F(SystemLoginItemServiceTest, AnEarlierVersionsEntryKeepsTheChoiceUntilThisVersionWritesItsOwn) {
    struct Row {
        const char* name;
        std::optional<std::string> earlier;
        std::optional<std::string> current;
        State state;
        /// Whether the launch writes the entry again as this version writes it.
        bool renamed;
    };
    // In these rows an entry is on only when its Exec names this executable and it is not hidden,
    // and the new name decides over the earlier one when both exist. The rewrite acts only on an
    // entry that is on but lacks the login argument; switched-off or foreign entries are left
    // alone.
    const Row rows[] = {
        {"the earlier entry opens this copy", group + exec, std::nullopt, State::on, true},
        {"the new entry starts this copy without the login argument", std::nullopt, group + exec, State::on,
         true},
        {"the new entry switched off, without the login argument", std::nullopt,
         group + exec + "Hidden=true\n", State::off, false},
        {"the new entry as this version writes it", std::nullopt, group + comment + written, State::on,
         false},
        {"the earlier entry switched off at the desktop", group + exec + "Hidden=true\n", std::nullopt,
         State::off, false},
        {"the earlier entry opens another copy", group + "Exec=/srv/Velto.app/Contents/bin/velto-desktop\n",
         std::nullopt, State::off, false},
        {"the new entry decides over the earlier one", group + exec, group + exec + "Hidden=true\n",
         State::off, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row so files from the row before never leak into this one.
        fs::remove_all(autostart);
        if (row.earlier)
            writeFile(earlierEntry, *row.earlier);
        if (row.current)
            writeFile(entry, *row.current);
        EXPECT_EQ(service().state(), row.state);
        auto launched = service();
        EXPECT_EQ(launched.rewriteEarlierEntry(), row.renamed);
        EXPECT_EQ(launched.state(), row.state) << "the choice is kept";
        if (row.renamed) {
            EXPECT_FALSE(fs::exists(earlierEntry));
            // The rewritten text has no Comment line: only Exec is replaced and everything else
            // stays as found.
            EXPECT_EQ(readText(entry), group + written) << "only its Exec line is this version's";
        } else {
            // Untouched rows leave both files as they were, and a file that was missing stays
            // missing, since `readText` then gives `nullopt`.
            EXPECT_EQ(readText(earlierEntry), row.earlier);
            EXPECT_EQ(readText(entry), row.current);
        }
    }

    // Either way of leaving the earlier entry behind ends with one entry of the new name, or none.
    fs::remove_all(autostart);
    // Registering over a hidden earlier entry removes it. Unregistering over an active earlier
    // entry removes it too. Either path leaves at most the one entry.
    writeFile(earlierEntry, group + exec + "Hidden=true\n");
    service().registerItem();
    EXPECT_FALSE(fs::exists(earlierEntry));
    EXPECT_EQ(service().state(), State::on);
    writeFile(earlierEntry, group + exec);
    service().unregisterItem();
    EXPECT_FALSE(fs::exists(earlierEntry));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(service().state(), State::off);
}

// What the user or the desktop added to the entry stays through the rewrite, under either name.
TEST_F(SystemLoginItemServiceTest, TheRewriteKeepsTheRestOfTheEntryAsItIs) {
    const std::string added = "X-GNOME-Autostart-enabled=true\nX-GNOME-Autostart-Delay=10\n# mine\n"
                              "Hidden=false\nName[de]=Velto\n";
    const std::string action = "\n[Desktop Action quiet]\nExec=/usr/bin/true\n";
    // Once under each name: both end as the new file with only Exec replaced. Extra keys, a
    // comment line and a later action group stay in place.
    for (const auto& file : {earlierEntry, entry}) {
        SCOPED_TRACE(file.filename().string());
        fs::remove_all(autostart);
        writeFile(file, group + exec + added + action);
        ASSERT_TRUE(service().rewriteEarlierEntry());
        EXPECT_EQ(readText(entry), group + written + added + action);
        EXPECT_FALSE(fs::exists(earlierEntry));
        EXPECT_EQ(service().state(), State::on);
        // The second call finds this version's Exec line already there and returns false.
        EXPECT_FALSE(service().rewriteEarlierEntry()) << "once";
    }
}

TEST_F(SystemLoginItemServiceTest, TheEntryOnDiskGivesTheState) {
    struct Row {
        const char* name;
        std::string text;
        State state;
    };
    // On needs a well-formed Desktop Entry group whose Exec program is exactly this executable,
    // quoted or not, with any arguments, and not hidden or disabled. A longer path that merely
    // starts with ours reads as off. So do a non-field line, an unterminated quote, a wrong group,
    // an empty file or one over `DesktopEntry::maximumFileSize`.
    const Row rows[] = {
        {"ours", group + exec, State::on},
        {"unquoted, with spaces around =", group + "Exec = /opt/Velto.app/Contents/bin/velto-desktop\n",
         State::on},
        {"with arguments and comments",
         "# mine\n" + group + "Exec=/opt/Velto.app/Contents/bin/velto-desktop %u\n", State::on},
        {"enabled explicitly", group + exec + "X-GNOME-Autostart-enabled=true\nHidden=false\n", State::on},
        {"hidden", group + exec + "Hidden=true\n", State::off},
        {"switched off", group + exec + "X-GNOME-Autostart-enabled=false\n", State::off},
        {"another copy", group + "Exec=\"/Applications/Old/Velto.app/Contents/bin/velto-desktop\"\n",
         State::off},
        {"a longer path", group + "Exec=/opt/Velto.app/Contents/bin/velto-desktop2\n", State::off},
        {"another group only", "[Other]\n" + exec, State::off},
        {"a line that is no field", group + "garbage\n" + exec, State::off},
        {"no Exec", group, State::off},
        {"an unterminated quote", group + "Exec=\"/opt/Velto.app/Contents/bin/velto-desktop\n", State::off},
        {"empty", "", State::off},
        {"too large", group + exec + "X-Padding=" + std::string(DesktopEntry::maximumFileSize, 'x') + "\n",
         State::off},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(entry, row.text);
        EXPECT_EQ(service().state(), row.state);
    }
    fs::remove(entry);
    // A folder where the entry file should be reads as off rather than throwing.
    fs::create_directories(entry);
    EXPECT_EQ(service().state(), State::off) << "a folder in its place";
}

// A newline in the path cannot be written in an Exec line. The state is unavailable,
// `registerItem` throws `LoginItemError`, and nothing is created, not even the autostart folder.
TEST_F(SystemLoginItemServiceTest, AnExecutableThatNoEntryCanNameIsUnavailable) {
    SystemLoginItemService odd("/opt/Velto\n.app/velto", folders());
    EXPECT_EQ(odd.state(), State::unavailable);
    EXPECT_THROW(odd.registerItem(), LoginItemError);
    EXPECT_FALSE(fs::exists(autostart));
}

// `HOME` points into the temporary folder so the fallback lands there. `XDG_CONFIG_HOME` counts
// only when set to an absolute path; unset, empty or relative falls back to HOME/.config, as the
// XDG base directory rules say.
TEST_F(SystemLoginItemServiceTest, TheFolderFollowsXDGConfigHome) {
    testing::ScopedEnvironmentVariable home("HOME", temporary.path().c_str());
    struct Row {
        const char* value;
        fs::path folder;
    };
    const Row rows[] = {
        {nullptr, temporary.path() / ".config" / "autostart"},
        {"", temporary.path() / ".config" / "autostart"},
        {"relative/config", temporary.path() / ".config" / "autostart"},
        {"/srv/config", "/srv/config/autostart"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "unset");
        testing::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", row.value);
        EXPECT_EQ(SystemLoginItemService::autostartFolder(), row.folder);
    }
}

/// The lines the fake executable wrote: its $0, its argument count and each argument.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        // With no newline left, end is npos: substr takes the rest and start jumps to the end. So
        // "a\nb\n" gives {"a","b"} with no empty tail, and "a\nb" gives the same.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// The names pack quotes, a backslash, a dollar, a backtick and a leading dash in the file name;
// the second adds a percent sign and a %u field code.
TEST_F(SystemLoginItemServiceTest, TheDesktopsLauncherStartsTheExecutableAtAnAwkwardPath) {
    // A "%" in the path goes through the fixed launcher: GIO cannot start such a path named directly.
    for (const char* name : {"Apps \"quoted\" back\\slash $HOME `tick` -dash",
                             "100% \"sure\" %u back\\slash $HOME `tick` -dash"}) {
        SCOPED_TRACE(name);
        const fs::path folder = temporary.path() / name;
        const fs::path awkward = folder / "-velto desktop";
        const fs::path log = temporary.path() / "argv.log";
        fs::remove(log);
        // The fake writes its log to a temporary name and renames it, so the wait below never
        // reads a half-written file.
        writeFile(awkward, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" \"$@\" > \"$VELTO_ARGV_LOG.tmp\"\n"
                           "mv \"$VELTO_ARGV_LOG.tmp\" \"$VELTO_ARGV_LOG\"\n");
        fs::permissions(awkward, fs::perms::owner_all);
        SystemLoginItemService launched(awkward, folders());
        launched.registerItem();
        EXPECT_EQ(launched.state(), State::on);

        testing::ScopedEnvironmentVariable logPath("VELTO_ARGV_LOG", log.c_str());
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
        ASSERT_NE(info, nullptr) << "GIO did not read the entry: " << *readText(entry);
        GError* error = nullptr;
        // GIO parses the Exec line and spawns the program just as a session does at login.
        gboolean started = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
        g_object_unref(info);
        ASSERT_TRUE(started) << (error ? error->message : "");
        // The launch is asynchronous: wait for the script's log, as long as a slow machine needs.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(log) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(log));
        // $0 is the whole awkward path and there is exactly one argument, --at-login: nothing was
        // split, expanded or dropped.
        EXPECT_EQ(lines(*readText(log)), (std::vector<std::string>{awkward.string(), "1", "--at-login"}));
    }
}

// With a percent in the path, an entry naming the program directly (percent doubled, as desktop
// entries escape it) reads as off. Switching on through `LoginItem` writes the /bin/sh -c launcher
// form instead, passing the path as $0 with --at-login after it, and that form reads as on.
TEST_F(SystemLoginItemServiceTest, APathWithPercentIsOnOnlyThroughTheLauncher) {
    SystemLoginItemService percent("/opt/100%/Velto.app/Contents/bin/velto-desktop", folders());
    writeFile(entry, group + "Exec=\"/opt/100%%/Velto.app/Contents/bin/velto-desktop\"\n");
    EXPECT_EQ(percent.state(), State::off) << "named directly, the desktop cannot start it";
    LoginItem item(std::make_shared<SystemLoginItemService>(percent), true);
    EXPECT_EQ(item.change(true), std::nullopt);
    EXPECT_EQ(readText(entry), group + comment +
                                   R"(Exec=/bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" )"
                                   "\"/opt/100%%/Velto.app/Contents/bin/velto-desktop\" --at-login\n");
    EXPECT_EQ(percent.state(), State::on);
}

// `openFolder` makes the autostart folder when missing and starts the given opener with the folder
// path as its only argument, adding the given variables to its environment.
TEST_F(SystemLoginItemServiceTest, TheSettingsAreTheAutostartFolderOpenedByTheDesktop) {
    const fs::path log = temporary.path() / "opened.log";
    const fs::path opener = testing::writeShellScript(
        temporary.path() / "xdg-open", "printf '%s\\n' \"$@\" > \"$LOG.tmp\"; mv \"$LOG.tmp\" \"$LOG\"\n");
    testing::AsyncTestLoop loop;
    EXPECT_TRUE(service().openFolder(loop.executor(), {{"LOG", log.string()}}, opener));
    EXPECT_TRUE(fs::is_directory(autostart)) << "made when missing";
    loop.runUntil([&] { return fs::exists(log); });
    EXPECT_EQ(readText(log), autostart.string() + "\n");

    auto sink = testing::CapturingLogSink::install();
    // A missing opener makes `openFolder` return false and log one line on the app channel instead
    // of throwing.
    EXPECT_FALSE(service().openFolder(loop.executor(), {}, temporary.path() / "no-opener"));
    ASSERT_EQ(sink->messages("app").size(), 1u);
    EXPECT_TRUE(sink->messages("app")[0].starts_with("could not open the autostart folder: "));
}

} // namespace
} // namespace velto
