/*
 * Builds the shell command line that runs the link script, and maps the script's exit status to
 * success or to a CommandLineToolError.
 */
#include "VeltoDevice/CommandLineTool/AdministratorLink.hpp"

#include "VeltoDevice/CommandLineTool/CommandLineToolError.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

namespace velto {

std::vector<std::string> AdministratorLink::arguments(const std::filesystem::path& link,
                                                      const std::filesystem::path& target) {
    // With sh -c, the word after the script, "velto-link", becomes $0, and the link, its folder
    // and the target become $1 to $3 inside the script.
    return {"/bin/sh",      "-c",          std::string(script),
            "velto-link",   link.string(), link.parent_path().string(),
            target.string()};
}

void AdministratorLink::outcome(const ProcessOutput& output) {
    switch (output.exitCode) {
    case 0:
        return;
    case dismissedStatus:
        throw CommandLineToolError::cancelled();
    case takenStatus:
        throw CommandLineToolError::takenMeanwhile();
    // Any other status quotes the script's trimmed standard error.
    default:
        // The tool's own words, as our sentence quotes them.
        throw CommandLineToolError::failed(
            OutsideText::quotedLines(unicode::trimmingWhitespace(output.standardError)));
    }
}

} // namespace velto
