/*
 * Checks the default-handler lookup for the velto scheme against a mimeapps.list taken from the
 * input. One scratch home, made on the first call, holds installed entries and entries outside the
 * applications folder. Each run overwrites its mimeapps.list and asks DefaultApplications for the
 * handler under the scratch environment. Finding no handler is accepted, but a handler it does
 * return must be one of the installed ids and must appear in the input's text.
 */
#include "VeltoDesktop/System/DefaultApplications.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

namespace fs = std::filesystem;

/// The entries installed in the folder of applications; the other entries lie outside it.
constexpr std::array installedIds = {"other.desktop", "tool.desktop", "vendor-tool.desktop"};

/// A scratch home for the whole run: the user's mimeapps.list (the input), a folder of applications
/// with a vendor subfolder, and entries beside and above that folder, which no id may reach.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "velto-fuzz-mimeapps-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer, so on success pattern already
        // holds the new folder's path; null means no folder was made.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no scratch folder for the mimeapps.list target");
        root_ = pattern;
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "data/applications/vendor");
        // Under the desktop-entry id rules, vendor/tool.desktop is what the id vendor-tool.desktop
        // names, and the two outside.desktop files sit where only a path leaving the applications
        // folder would find them.
        for (const char* entry :
             {"data/applications/other.desktop", "data/applications/tool.desktop",
              "data/applications/vendor/tool.desktop", "data/outside.desktop", "outside.desktop"})
            std::ofstream(root_ / entry) << "[Desktop Entry]\nType=Application\nName=A\nExec=/bin/true\n";
        // Every XDG variable points into the scratch root, and home, etc and share are never
        // created, so the lookup reads no file of the real user or system.
        environment_ = {{"HOME", (root_ / "home").string()},
                        {"XDG_CONFIG_HOME", (root_ / "config").string()},
                        {"XDG_CONFIG_DIRS", (root_ / "etc").string()},
                        {"XDG_DATA_HOME", (root_ / "data").string()},
                        {"XDG_DATA_DIRS", (root_ / "share").string()}};
    }
    ~Scratch() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const Environment& environment() const { return environment_; }
    void writeList(std::string_view text) const {
        std::ofstream(root_ / "config/mimeapps.list", std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    fs::path root_;
    Environment environment_;
};

} // namespace

void runMimeAppsList(std::string_view input) {
    // A function-local static, so the folder is built once per process and removed at exit, not
    // per input.
    static const Scratch scratch;
    scratch.writeList(input);
    auto handler = DefaultApplications::handler("x-scheme-handler/velto", scratch.environment());
    if (!handler)
        return;
    require(std::find(installedIds.begin(), installedIds.end(), *handler) != installedIds.end(),
            "a handler is the id of an entry in the folder of applications");
    require(input.find(*handler) != std::string_view::npos, "a handler is an id the list names");
}

} // namespace velto::fuzz
