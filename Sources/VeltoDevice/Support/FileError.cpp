/*
 * Builds FileError values that hold a kind, a path and the system's detail. The user-facing
 * sentence is composed once, at construction, and passed to the Error base. The named factories
 * choose the kind, and `describe` turns an errno value into the system's text for the detail.
 */
#include "VeltoDevice/Support/FileError.hpp"

#include "VeltoDevice/Support/OutsideText.hpp"

#include <system_error>

namespace velto {

namespace {

// Example: write, "/tmp/x", "No space left on device" gives "The system did not save /tmp/x: No
// space left on device." Printable ASCII is left as it is by `quoted`.
std::string sentence(FileError::Case kind, const std::string& rawPath, const std::string& rawDetail) {
    // A path may hold any name, and the detail is the system's words.
    const auto path = OutsideText::quoted(rawPath);
    const auto detail = OutsideText::quoted(rawDetail);
    switch (kind) {
    case FileError::Case::createFolder:
        return "The system did not create the folder " + path + ": " + detail + ".";
    case FileError::Case::write:
        return "The system did not save " + path + ": " + detail + ".";
    case FileError::Case::setAside:
        return "The system did not set " + path + " aside: " + detail + ".";
    case FileError::Case::remove:
        return "The system did not remove " + path + ": " + detail + ".";
    case FileError::Case::noHomeFolder:
        // Path and detail are ignored here; the factory passes them empty.
        return "The system did not name a home folder for Velto's files.";
    }
    // Reached only for a value outside the listed cases.
    return {};
}

} // namespace

// The base class is initialized before the members, so `sentence` reads `path` and `detail` before
// they are moved from.
FileError::FileError(Case kind, std::string path, std::string detail)
    : Error(sentence(kind, path, detail)), kind_(kind), path_(std::move(path)), detail_(std::move(detail)) {}

FileError FileError::createFolder(std::string path, std::string detail) {
    return {Case::createFolder, std::move(path), std::move(detail)};
}
FileError FileError::write(std::string path, std::string detail) {
    return {Case::write, std::move(path), std::move(detail)};
}
FileError FileError::setAside(std::string path, std::string detail) {
    return {Case::setAside, std::move(path), std::move(detail)};
}
FileError FileError::remove(std::string path, std::string detail) {
    return {Case::remove, std::move(path), std::move(detail)};
}
FileError FileError::noHomeFolder() {
    return {Case::noHomeFolder, {}, {}};
}

std::string FileError::describe(int error) {
    // The generic category's message for an errno value, such as "No such file or directory" for
    // ENOENT.
    return std::generic_category().message(error);
}

} // namespace velto
