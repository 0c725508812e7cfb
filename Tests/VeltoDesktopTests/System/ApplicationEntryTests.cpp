#include "VeltoDesktop/System/ApplicationEntry.hpp"
#include "VeltoDevice/Harness/ProcessRunner.hpp"
#include "VeltoDevice/Support/SystemClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <gio/gdesktopappinfo.h>
#include <sstream>

#include "AsyncTestLoop.hpp"
#include "CapturingLogSink.hpp"
#include "FileFixtures.hpp"
#include "ScriptFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, which the claim test relies on when xdg-mime was never
// called.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the applications and icons folders side by side under root; the optional drawing is the
// icon source copied on write.
ApplicationEntry::Folders foldersIn(const fs::path& root, std::optional<fs::path> icon = std::nullopt) {
    return {root / "applications", root / "icons", std::move(icon)};
}

TEST(ApplicationEntryTest, TheEntryStartsTheExecutableWithTheLinkAndIsWrittenOnlyWhenItDiffers) {
    testing::TemporaryFolder folder;
    ApplicationEntry entry("/opt/My Apps/Velto.app/Contents/bin/Velto", foldersIn(folder.path()));
    ASSERT_TRUE(entry.entry());
    // The path is double-quoted for its space, and -- comes before %u, the placeholder for one
    // URL, so a link is never read as an option.
    EXPECT_EQ(entry.entry()->value("Exec"), "\"/opt/My Apps/Velto.app/Contents/bin/Velto\" -- %u");
    EXPECT_EQ(entry.entry()->value("MimeType"), "x-scheme-handler/velto;");
    EXPECT_EQ(entry.entry()->value("NoDisplay"), std::nullopt) << "listed in the desktop's menus";
    EXPECT_EQ(entry.entry()->value("Icon"), std::nullopt) << "no drawing, no icon";
    EXPECT_EQ(entry.file(), folder.path() / "applications" / "velto.desktop");
    // True when the file was written, false when it already held exactly the entry's text.
    EXPECT_TRUE(entry.writeIfDifferent());
    EXPECT_EQ(DesktopEntry::parse(read(entry.file()))->value("Exec"), entry.entry()->value("Exec"));
    EXPECT_FALSE(entry.writeIfDifferent()) << "the same entry is not written again";
    std::ofstream(entry.file()) << "[Desktop Entry]\nExec=/old/Velto -- %u\n";
    EXPECT_TRUE(entry.writeIfDifferent());
    // Content that starts with the entry's text but goes on is still different, and the rewrite
    // leaves exactly the entry's text.
    std::ofstream(entry.file()) << entry.entry()->text() << "Hidden=true\n";
    EXPECT_TRUE(entry.writeIfDifferent()) << "a longer file that begins with the entry";
    EXPECT_EQ(read(entry.file()), entry.entry()->text());
    // A path with a line break gives no entry, since each key of a desktop entry is one line.
    EXPECT_FALSE(ApplicationEntry("/opt/Velto\n.app/Contents/bin/Velto", foldersIn(folder.path())).entry());
}

TEST(ApplicationEntryTest, TheDesktopListsTheEntryWithItsNameDescriptionIconAndCategories) {
    testing::TemporaryFolder folder;
    const auto drawing = folder.path() / "Resources" / "velto.svg";
    testing::writeFile(drawing, "<svg/>");
    // GIO reads only an entry whose program is there.
    fs::create_directories(folder.path() / "bin");
    const auto program = testing::writeShellScript(folder.path() / "bin" / "Velto", "exit 0\n");
    ApplicationEntry entry(program, foldersIn(folder.path(), drawing));
    // Writing also copies the drawing into the hicolor theme's scalable apps folder, and the Icon
    // key names it by theme name rather than by path.
    ASSERT_TRUE(entry.writeIfDifferent());
    EXPECT_EQ(read(folder.path() / "icons" / "hicolor" / "scalable" / "apps" / "velto.svg"), "<svg/>");

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.file().c_str());
    ASSERT_NE(info, nullptr) << "GIO did not read the entry: " << read(entry.file());
    EXPECT_TRUE(g_app_info_should_show(G_APP_INFO(info))) << "a launcher, not a hidden handler";
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Velto");
    EXPECT_STREQ(g_app_info_get_description(G_APP_INFO(info)),
                 "Lends this computer's coding agents to your Velto organizations");
    EXPECT_STREQ(g_desktop_app_info_get_categories(info), "Development;Network;");
    EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(info), "Velto");
    // The supported types are a null-terminated array; a null second slot shows the scheme is the
    // only type.
    const gchar* const* types = g_app_info_get_supported_types(G_APP_INFO(info));
    ASSERT_NE(types, nullptr);
    EXPECT_STREQ(types[0], "x-scheme-handler/velto");
    EXPECT_EQ(types[1], nullptr);
    // The string is a new copy owned by the caller, hence g_free; the info object is released with
    // g_object_unref.
    gchar* icon = g_desktop_app_info_get_string(info, "Icon");
    EXPECT_STREQ(icon, "velto");
    g_free(icon);
    g_object_unref(info);
}

/// A scratch set of XDG folders, as on a desktop that xdg-mime does not recognise.
struct ScratchDesktop {
    testing::TemporaryFolder folder;
    fs::path applications() const { return folder.path() / "data" / "applications"; }
    fs::path userList() const { return folder.path() / "config" / "mimeapps.list"; }
    // PATH holds only system folders and HOME and every XDG folder point into the scratch folder,
    // so the tools look for their configuration and data there.
    Environment environment() const {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", (folder.path() / "home").string()},
                {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
                {"XDG_CONFIG_DIRS", (folder.path() / "etc").string()},
                {"XDG_DATA_HOME", (folder.path() / "data").string()},
                {"XDG_DATA_DIRS", (folder.path() / "share").string()}};
    }
};

// getline drops the final newline, so text ending in one gives no empty last element and an empty
// text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(ApplicationEntryTest, TheSchemeIsClaimedWhenNoListNamesAHandlerOrTheEarlierEntryWas) {
    // Logged when the claim ran but afterwards no list names the entry as handler.
    const std::string claimed =
        "could not make Velto the handler of its links: xdg-mime named it in no mimeapps.list";
    struct Case {
        const char* name;
        std::string list; // the user's mimeapps.list; none when empty
        /// Whether the stand-in for xdg-mime writes the choice, as the real one does.
        bool toolWrites;
        bool claims;
        std::string logged;
        bool earlierStays;
    };
    const std::string listing = "[Default Applications]\nx-scheme-handler/velto=";
    // Across the cases a handler that exists is left alone, while a missing list or one naming a
    // gone application is claimed; a tool that exits 0 without writing still logs the failure. The
    // earlier hidden entry is removed unless the user's list still names it afterwards, which
    // happens only in the last case.
    const std::vector<Case> cases{
        {"none: our entry's MimeType line is no choice of the user's", "", false, true, claimed, false},
        {"none, claimed", "", true, true, "Velto now opens enrollment links", false},
        {"another application's", listing + "other.desktop\n", false, false, "", false},
        {"ours already", listing + "velto.desktop\n", false, false, "", false},
        {"an application that is gone", listing + "gone.desktop\n", false, true, claimed, false},
        {"the earlier entry, moved over", listing + "app.velto.desktop.desktop\n", true, true,
         "Velto now opens enrollment links", false},
        {"the earlier entry, which stays while the move fails", listing + "app.velto.desktop.desktop\n",
         false, true, claimed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = testing::CapturingLogSink::install();
        ScratchDesktop desktop;
        ApplicationEntry ours("/opt/Velto.app/Contents/bin/Velto",
                              foldersIn(desktop.applications().parent_path()));
        // The entry must be on disk before the claim, as velto.desktop is what the list has to
        // name.
        ours.writeIfDifferent();
        // The hidden handler an earlier version wrote.
        std::ofstream(ours.earlierFile())
            << "[Desktop Entry]\nType=Application\nExec=/bin/true\nNoDisplay=true\n";
        std::ofstream(desktop.applications() / "other.desktop")
            << "[Desktop Entry]\nType=Application\nExec=/bin/true\n";
        // An empty list string means no mimeapps.list file at all.
        if (!c.list.empty())
            testing::writeFile(desktop.userList(), c.list);
        const auto calls = desktop.folder.path() / "calls";
        // A stand-in that answers as the real one would here, and writes the choice or changes nothing.
        const auto tool = testing::writeShellScript(
            desktop.folder.path() / "xdg-mime",
            "echo \"$*\" >> '" + calls.string() + "'\n" +
                (c.toolWrites ? "[ \"$1\" = default ] && mkdir -p '" +
                                    desktop.userList().parent_path().string() + "' && printf '" + listing +
                                    "%s\\n' \"$2\" > '" + desktop.userList().string() + "'\n"
                              : std::string()) +
                "exit 0\n");
        testing::AsyncTestLoop loop;
        ProcessRunner runner(SystemClock::shared());
        loop.run(ours.claimScheme(runner, desktop.environment(), tool));
        EXPECT_EQ(lines(read(calls)), c.claims ? std::vector<std::string>{"default velto.desktop "
                                                                          "x-scheme-handler/velto"}
                                               : std::vector<std::string>{});
        EXPECT_EQ(log->messages("app"),
                  c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
        EXPECT_EQ(fs::exists(ours.earlierFile()), c.earlierStays);
    }
}

TEST(ApplicationEntryTest, ABrowsersLinkReachesTheClaimingCopy) {
    // The real xdg-mime and GIO, on a desktop neither recognises; a "%" path starts through the launcher.
    // The last copy finds the links handled by an earlier version's entry, and moves them over.
    for (const char* copy : {"My Apps/Velto.app", "100% \"sure\" %u $HOME/Velto.app", "Moved/Velto.app"}) {
        SCOPED_TRACE(copy);
        auto log = testing::CapturingLogSink::install();
        ScratchDesktop desktop;
        const auto received = desktop.folder.path() / "received";
        const auto bin = desktop.folder.path() / copy / "Contents" / "bin";
        fs::create_directories(bin);
        const auto executable = testing::writeShellScript(
            bin / "Velto", "printf '%s\\n' \"$@\" > '" + received.string() + ".tmp'; mv '" +
                               received.string() + ".tmp' '" + received.string() + "'\n");
        ApplicationEntry entry(executable, foldersIn(desktop.applications().parent_path()));
        ASSERT_TRUE(entry.writeIfDifferent());
        // Only the moved copy finds an earlier hidden entry with the same Exec and a user list
        // naming it.
        if (std::string(copy).starts_with("Moved")) {
            testing::writeFile(entry.earlierFile(),
                               "[Desktop Entry]\nType=Application\nExec=" + executable.string() +
                                   " -- %u\nMimeType=x-scheme-handler/velto;\nNoDisplay=true\n");
            testing::writeFile(desktop.userList(),
                               "[Default Applications]\nx-scheme-handler/velto=app.velto.desktop.desktop\n");
        }

        testing::AsyncTestLoop loop;
        ProcessRunner runner(SystemClock::shared());
        loop.run(entry.claimScheme(runner, desktop.environment()));
        // The first two copies never had an earlier entry; for the moved one it is gone once the
        // claim succeeds.
        EXPECT_FALSE(fs::exists(entry.earlierFile()));
        EXPECT_EQ(log->messages("app"), std::vector<std::string>{"Velto now opens enrollment links"});

        // Runs gio in the scratch environment with a 20-second limit; C.UTF-8 keeps its output in
        // the untranslated wording matched below.
        auto gio = [&](std::vector<std::string> arguments) {
            auto environment = desktop.environment();
            environment["LC_ALL"] = "C.UTF-8";
            auto running = runner.run("/usr/bin/gio", std::move(arguments), std::move(environment),
                                      std::chrono::seconds(20), std::nullopt);
            return loop.run(std::move(running));
        };
        auto mime = gio({"mime", "x-scheme-handler/velto"});
        EXPECT_TRUE(mime.standardOutput.starts_with(
            "Default application for “x-scheme-handler/velto”: velto.desktop\n"))
            << mime.standardOutput;
        auto opened = gio({"open", "velto://enroll?server=https://127.0.0.1:1/&code=ABCD-EFGH"});
        // Exit 0 only means gio launched the handler, which is why the result is awaited below.
        ASSERT_EQ(opened.exitCode, 0) << opened.standardError;
        // The launch is asynchronous: wait for the stand-in's file, as long as a slow machine needs.
        loop.runUntil([&] { return fs::exists(received); });
        // The executable receives -- and then the link unchanged, its :// and & intact, showing %u
        // expanded to the whole URL.
        EXPECT_EQ(
            lines(read(received)),
            (std::vector<std::string>{"--", "velto://enroll?server=https://127.0.0.1:1/&code=ABCD-EFGH"}));
    }
}

} // namespace
} // namespace velto
