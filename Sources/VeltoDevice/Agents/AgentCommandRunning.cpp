/*
 * Runs an agent's command and turns a non-zero exit into an AgentIntegrationError whose text
 * quotes the tool's trimmed output, or quotes its command line when it printed nothing.
 */
#include "VeltoDevice/Agents/AgentCommandRunning.hpp"

#include "VeltoDevice/Agents/AgentIntegrationError.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

namespace velto {

boost::asio::awaitable<ProcessOutput> AgentCommandRunning::succeed(std::vector<std::string> arguments) {
    auto running = run(arguments);
    ProcessOutput output = co_await std::move(running);
    if (output.exitCode != 0)
        throw AgentIntegrationError::refused(refusal(output, arguments));
    co_return output;
}

std::string AgentCommandRunning::refusal(const ProcessOutput& output,
                                         const std::vector<std::string>& arguments) {
    // When the output is only whitespace and the arguments are {"tool", "login"}, the text becomes
    // the quoted "tool login" followed by " failed.".
    std::string combined = output.combined();
    // The tool's own words, or its command line, as the sentence after ours quotes them.
    auto said = unicode::trimmingWhitespace(combined);
    if (!said.empty())
        return OutsideText::quotedLines(said);
    std::string command;
    for (const auto& argument : arguments) {
        if (!command.empty())
            command += ' ';
        command += argument;
    }
    return OutsideText::quoted(command) + " failed.";
}

} // namespace velto
