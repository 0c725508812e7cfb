/*
 * Finds which installed desktop entry the XDG MIME applications lists make the default for a MIME
 * type, reading the environment the caller passes rather than the process's own. files() orders
 * the lists from the user's config folder through the system config and data folders, putting each
 * folder's desktop-specific lists before its plain mimeapps.list. handler() reads them in that
 * order, takes the ids each file's [Default Applications] group gives for the type, and returns
 * the first id found as an entry in one of applicationFolders(). Folders come from the XDG
 * variables, with the spec's defaults when a variable is unset or empty.
 */
#include "VeltoDesktop/System/DefaultApplications.hpp"

#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Support/UserFolders.hpp"

#include <system_error>

namespace velto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGroup = "[Default Applications]";
// Blanks trimmed from lines, keys and ids; the carriage return lets files with CRLF line endings
// parse.
constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    auto begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos)
        return {};
    // For example, "  a b " gives begin 2 and last non-blank 4, so the length is 3 and the result
    // is "a b".
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

char lowered(char c) {
    // ASCII-only lowering, independent of the locale, used to compare MIME types and desktop
    // names.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameType(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowered(a[i]) != lowered(b[i]))
            return false;
    }
    return true;
}

std::optional<std::string_view> lookup(const Environment& environment, const char* name) {
    auto found = environment.find(name);
    if (found == environment.end())
        return std::nullopt;
    return std::string_view(found->second);
}

// Empty parts are kept: "a::b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

std::optional<fs::path> home(const Environment& environment) {
    // HOME from the given environment comes first, so a lookup for another environment uses that
    // environment's home; the process's own home is used only when this gives none.
    if (auto named = UserFolders::absolute(lookup(environment, "HOME")))
        return named;
    return UserFolders::home();
}

/// The XDG home folder `name`, else `belowHome` in the home folder.
std::optional<fs::path> homeFolder(const Environment& environment, const char* name, const char* belowHome) {
    if (auto named = UserFolders::absolute(lookup(environment, name)))
        return named;
    if (auto folder = home(environment))
        return *folder / belowHome;
    return std::nullopt;
}

/// The absolute folders of the list `name`, else of `fallback` when it names none.
std::vector<fs::path> folderList(const Environment& environment, const char* name,
                                 std::string_view fallback) {
    std::vector<fs::path> folders;
    auto value = lookup(environment, name);
    // An empty variable counts as unset: for example, XDG_DATA_DIRS="" falls back to
    // "/usr/local/share:/usr/share".
    for (auto part : split(value && !value->empty() ? *value : fallback, ':')) {
        if (auto folder = UserFolders::absolute(part))
            folders.push_back(std::move(*folder));
    }
    return folders;
}

/// Whether a folder holds the entry `id`, where each "-" may also stand for a subfolder.
bool holds(const fs::path& folder, std::string_view id) {
    std::error_code error;
    if (fs::is_regular_file(folder / std::string(id), error))
        return true;
    // For example, "org-foo-bar.desktop" is tried as a file, then under "org" as "foo-bar.desktop"
    // (and so "org/foo/bar.desktop"), then as "org-foo/bar.desktop".
    for (auto dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        // "." and ".." name no subfolder: through them an id would reach entries outside the folder.
        auto part = id.substr(0, dash);
        if (part.empty() || part == "." || part == "..")
            continue;
        // Only folders that are there are searched, so a long id costs no more than the tree.
        auto below = folder / std::string(part);
        if (fs::is_directory(below, error) && holds(below, id.substr(dash + 1)))
            return true;
    }
    return false;
}

// Only ids that end in .desktop, hold no slash or NUL and do not start with a dot are looked up,
// so an id cannot reach a hidden file or a path outside the folders.
bool isInstalled(std::string_view id, const std::vector<fs::path>& folders) {
    // A NUL would end the path where it stands: every part it begins would name the folder itself.
    if (!id.ends_with(".desktop") || id.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        id.starts_with("."))
        return false;
    for (const auto& folder : folders) {
        if (holds(folder, id))
            return true;
    }
    return false;
}

/// The ids one file lists for the type as its default, in order. A file with a line that is not a key
/// file's names nothing, as desktops then ignore it.
std::vector<std::string> listedDefaults(std::string_view text, std::string_view mimeType) {
    std::vector<std::string> ids;
    // Follows the last group header: keys count only under [Default Applications], and any other
    // header turns them off again.
    bool inGroup = false;
    for (auto line : split(text, '\n')) {
        auto content = trimmed(line);
        if (content.empty() || content.front() == '#')
            continue;
        if (content.front() == '[') {
            // A header without its closing bracket, or a line with no key before '=', makes the
            // whole file name nothing, not just the lines after it.
            if (content.back() != ']')
                return {};
            inGroup = content == kGroup;
            continue;
        }
        auto equals = content.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return {};
        // Keys match the type without regard to case, so "X-Scheme-Handler/velto" matches; a type
        // that appears twice in the group adds the ids of both lines, in file order.
        if (!inGroup || !sameType(trimmed(content.substr(0, equals)), mimeType))
            continue;
        // Ids are separated by ';', and a trailing ';' or blank items add nothing.
        for (auto id : split(content.substr(equals + 1), ';')) {
            if (auto name = trimmed(id); !name.empty())
                ids.emplace_back(name);
        }
    }
    return ids;
}

} // namespace

std::vector<fs::path> DefaultApplications::files(const Environment& environment) {
    std::vector<fs::path> folders;
    if (auto config = homeFolder(environment, "XDG_CONFIG_HOME", ".config"))
        folders.push_back(std::move(*config));
    for (auto& folder : folderList(environment, "XDG_CONFIG_DIRS", "/etc/xdg"))
        folders.push_back(std::move(folder));
    for (auto& folder : applicationFolders(environment))
        folders.push_back(std::move(folder));

    std::vector<std::string> desktops;
    if (auto current = lookup(environment, "XDG_CURRENT_DESKTOP")) {
        // Each desktop name is lowered: "GNOME:Unity" gives gnome-mimeapps.list, then
        // unity-mimeapps.list, in every folder. Names holding '/' are skipped so that they cannot
        // point into another folder.
        for (auto name : split(*current, ':')) {
            if (name.empty() || name.find('/') != std::string_view::npos)
                continue;
            std::string lower;
            for (char c : name)
                lower += lowered(c);
            desktops.push_back(std::move(lower));
        }
    }

    // For example, with the config home ~/.config and desktop "gnome", the list begins
    // ~/.config/gnome-mimeapps.list, then ~/.config/mimeapps.list, then the same pair for
    // /etc/xdg.
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        for (const auto& desktop : desktops)
            files.push_back(folder / (desktop + "-mimeapps.list"));
        files.push_back(folder / "mimeapps.list");
    }
    return files;
}

std::vector<fs::path> DefaultApplications::applicationFolders(const Environment& environment) {
    std::vector<fs::path> folders;
    if (auto data = homeFolder(environment, "XDG_DATA_HOME", ".local/share"))
        folders.push_back(*data / "applications");
    for (auto& folder : folderList(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(folder / "applications");
    return folders;
}

std::optional<std::string> DefaultApplications::handler(std::string_view mimeType,
                                                        const Environment& environment) {
    const auto folders = applicationFolders(environment);
    for (const auto& file : files(environment)) {
        // A file that readBounded gives no text for is skipped, and the files after it are still
        // read.
        auto text = files::readBounded(file, maximumFileSize);
        if (!text)
            continue;
        for (auto& id : listedDefaults(*text, mimeType)) {
            // An id naming no installed entry does not end the search: the next id, then the next
            // file, is tried, and the first installed one wins.
            if (isInstalled(id, folders))
                return std::move(id);
        }
    }
    // Nothing when no list names an installed entry, which claimScheme takes as a reason to claim
    // the scheme.
    return std::nullopt;
}

} // namespace velto
