/*
 * Checks how DefaultApplications builds the ordered list of mimeapps.list paths from an
 * Environment, and how it picks the handler for a MIME type from those lists. The first test
 * compares the path list directly. The second writes desktop entries and lists into a scratch
 * folder and points every XDG variable below it. It then compares the chosen desktop-file id, or
 * the lack of one, case by case. Each case writes its files into a fresh folder, so no case sees
 * another's lists.
 */
#include "VeltoDesktop/System/DefaultApplications.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FileFixtures.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

// Expected order: folder by folder (config home, each config dir, then the data home's and each
// data dir's applications), one list per XDG_CURRENT_DESKTOP name, lowercased and in the given
// order, then the common list. "relative" in XDG_CONFIG_DIRS yields no path, so only absolute
// entries count.
TEST(DefaultApplicationsTest, TheListsAreReadInTheOrderOfTheFolders) {
    Environment environment{{"HOME", "/home/u"},
                            {"XDG_CONFIG_DIRS", "/etc/a:relative:/etc/b"},
                            {"XDG_DATA_HOME", "/data"},
                            {"XDG_DATA_DIRS", "/usr/share"},
                            {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}};
    EXPECT_EQ(DefaultApplications::files(environment),
              (std::vector<fs::path>{
                  "/home/u/.config/ubuntu-mimeapps.list", "/home/u/.config/gnome-mimeapps.list",
                  "/home/u/.config/mimeapps.list", "/etc/a/ubuntu-mimeapps.list",
                  "/etc/a/gnome-mimeapps.list", "/etc/a/mimeapps.list", "/etc/b/ubuntu-mimeapps.list",
                  "/etc/b/gnome-mimeapps.list", "/etc/b/mimeapps.list",
                  "/data/applications/ubuntu-mimeapps.list", "/data/applications/gnome-mimeapps.list",
                  "/data/applications/mimeapps.list", "/usr/share/applications/ubuntu-mimeapps.list",
                  "/usr/share/applications/gnome-mimeapps.list", "/usr/share/applications/mimeapps.list"}));
    // With XDG_CONFIG_DIRS and XDG_DATA_HOME unset and XDG_DATA_DIRS empty, the expected fallbacks
    // are /etc/xdg, HOME/.local/share, /usr/local/share and /usr/share. Without
    // XDG_CURRENT_DESKTOP there is one common list per folder.
    EXPECT_EQ(
        DefaultApplications::files({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_DIRS", ""}}),
        (std::vector<fs::path>{
            "/c/mimeapps.list", "/etc/xdg/mimeapps.list", "/home/u/.local/share/applications/mimeapps.list",
            "/usr/local/share/applications/mimeapps.list", "/usr/share/applications/mimeapps.list"}))
        << "the defaults of unset and empty lists";
}

// File paths are relative to the scratch folder: config/ is XDG_CONFIG_HOME, data/ is
// XDG_DATA_HOME and share/ is XDG_DATA_DIRS, matching the environment built in the loop below.
TEST(DefaultApplicationsTest, TheHandlerIsTheFirstInstalledDefault) {
    const std::string type = "x-scheme-handler/velto";
    struct File {
        std::string path; // below the scratch folder
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        // nullopt means no handler is expected at all, not even our own entry.
        std::optional<std::string> handler;
        // Left empty, XDG_CURRENT_DESKTOP stays unset, so only the common lists are read.
        std::string desktop = "";
    };
    // The smallest entry that counts as installed once written under an applications folder.
    const std::string installed = "[Desktop Entry]\nType=Application\nName=A\nExec=/bin/true\n";
    // Our entry's id is its path below applications/. Its MimeType line alone must not make it the
    // default.
    const File ours{"data/applications/app.velto.desktop.desktop",
                    "[Desktop Entry]\nExec=/bin/true\nMimeType=x-scheme-handler/velto;\n"};
    const File other{"data/applications/other.desktop", installed};
    // Every list also names added.desktop under Added Associations and starts with a comment line.
    // The cases thus show that only the Default Applications group decides, and that comments and
    // blank lines are accepted.
    auto list = [](std::string path, std::string lines) {
        return File{std::move(path), "# mine\n[Added Associations]\nx-scheme-handler/velto=added.desktop;\n\n"
                                     "[Default Applications]\n" +
                                         std::move(lines)};
    };
    // Notable cases: "vendor-tool.desktop" finds applications/vendor/tool.desktop, a dash standing
    // for a subfolder. Ids with "..", whether written directly or reached through dashes, and an
    // id with an embedded NUL must find nothing, even where a matching file exists. One malformed
    // "garbage" line voids its whole list.
    const std::vector<Case> cases{
        {"no list at all: our own entry's MimeType line sets nothing", {ours}, std::nullopt},
        {"ours",
         {ours, list("config/mimeapps.list", "x-scheme-handler/velto=app.velto.desktop.desktop\n")},
         "app.velto.desktop.desktop"},
        {"another application's, with blanks and in other case",
         {ours, other,
          list("config/mimeapps.list", "text/plain=x.desktop\n X-Scheme-Handler/Velto = other.desktop ;\n")},
         "other.desktop"},
        {"one that is not installed, then an installed one",
         {other, list("config/mimeapps.list", "x-scheme-handler/velto=gone.desktop;other.desktop;\n")},
         "other.desktop"},
        {"only one that is not installed",
         {ours, list("config/mimeapps.list", "x-scheme-handler/velto=gone.desktop\n")},
         std::nullopt},
        {"an added association is no default",
         {ours, File{"data/applications/added.desktop", installed}, list("config/mimeapps.list", "")},
         std::nullopt},
        {"the user's list before the system's",
         {ours, other, list("config/mimeapps.list", "x-scheme-handler/velto=other.desktop\n"),
          list("share/applications/mimeapps.list", "x-scheme-handler/velto=app.velto.desktop.desktop\n")},
         "other.desktop"},
        {"a system list, its entry in a vendor folder",
         {File{"share/applications/vendor/tool.desktop", installed},
          list("share/applications/mimeapps.list", "x-scheme-handler/velto=vendor-tool.desktop\n")},
         "vendor-tool.desktop"},
        {"a list of the data home",
         {other, list("data/applications/mimeapps.list", "x-scheme-handler/velto=other.desktop\n")},
         "other.desktop"},
        {"the current desktop's list before the common one",
         {ours, other, list("config/gnome-mimeapps.list", "x-scheme-handler/velto=other.desktop\n"),
          list("config/mimeapps.list", "x-scheme-handler/velto=app.velto.desktop.desktop\n")},
         "other.desktop",
         "GNOME"},
        {"another desktop's list does not count",
         {other, list("config/kde-mimeapps.list", "x-scheme-handler/velto=other.desktop\n")},
         std::nullopt,
         "GNOME"},
        {"a file that is no key file names nothing",
         {other, list("config/mimeapps.list", "x-scheme-handler/velto=other.desktop\ngarbage\n")},
         std::nullopt},
        {"an id that climbs out of the folders",
         {File{"data/other.desktop", installed},
          list("config/mimeapps.list", "x-scheme-handler/velto=../other.desktop\n")},
         std::nullopt},
        {"an id that climbs out through a subfolder",
         {File{"data/other.desktop", installed}, File{"data/applications/vendor/tool.desktop", installed},
          list("config/mimeapps.list", "x-scheme-handler/velto=vendor-..-..-other.desktop\n")},
         std::nullopt},
        {"an id cut short by a NUL",
         {other, list("config/mimeapps.list",
                      std::string("x-scheme-handler/velto=other.desktop") + '\0' + ".desktop\n")},
         std::nullopt},
        {"the type in another group only",
         {other, File{"config/mimeapps.list", "[Other]\nx-scheme-handler/velto=other.desktop\n"}},
         std::nullopt},
    };
    // The trace adds the case name to any failure below, so a failed expectation says which case
    // broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        for (const auto& file : c.files)
            writeFile(folder.path() / file.path, file.text);
        // HOME and XDG_CONFIG_DIRS point at folders no case writes to. Lists and entries can
        // appear only where the cases put them.
        Environment environment{{"HOME", (folder.path() / "home").string()},
                                {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
                                {"XDG_CONFIG_DIRS", (folder.path() / "etc").string()},
                                {"XDG_DATA_HOME", (folder.path() / "data").string()},
                                {"XDG_DATA_DIRS", (folder.path() / "share").string()}};
        // Set only when a case names a desktop, so the other cases read no desktop-specific lists.
        if (!c.desktop.empty())
            environment["XDG_CURRENT_DESKTOP"] = c.desktop;
        EXPECT_EQ(DefaultApplications::handler(type, environment), c.handler);
    }
}

} // namespace
} // namespace velto
