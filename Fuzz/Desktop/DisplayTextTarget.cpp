#include "VeltoDesktop/Views/DisplayText.hpp"

#include <string>

#include "SurroundingText.hpp"
#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

void runDisplayText(std::string_view input) {
    const auto line = DisplayText::line(input);
    require(!line.contains(QLatin1Char('\n')), "a line shows no line break");
    for (const auto& shown : {line, DisplayText::paragraph(input)}) {
        for (const auto& sentence : testing::SurroundingText::sentences()) {
            if (auto moved = testing::SurroundingText::violation(sentence, shown))
                throw PropertyViolation("our text around a shown value keeps its order: " + *moved);
        }
    }
}

} // namespace velto::fuzz
