#include "VeltoDesktop/Support/DisplayText.hpp"

#include <string>

#include "FailureSentences.hpp"
#include "SurroundingText.hpp"
#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

/// Longer values would have the failure sentences cut, which then no longer hold the whole value.
constexpr std::size_t maximumSentenceValue = 512;

} // namespace

void runDisplayText(std::string_view input) {
    const auto line = DisplayText::line(input);
    require(!line.contains(QLatin1Char('\n')), "a line shows no line break");
    for (const auto& sentence : testing::SurroundingText::sentences()) {
        if (auto moved = testing::SurroundingText::violation(sentence, line))
            throw PropertyViolation("our text around a shown value keeps its order: " + *moved);
    }
    // The failure sentences, made with the value inside and shown as the views show them.
    const std::string value(input.substr(0, maximumSentenceValue));
    for (const auto& [what, sentence] : testing::FailureSentences::all()) {
        const auto frame = sentence(testing::SurroundingText::blank);
        if (auto moved = testing::SurroundingText::violation(frame, sentence(value)))
            throw PropertyViolation(std::string(what) + ": our words keep their order: " + *moved);
    }
}

} // namespace velto::fuzz
