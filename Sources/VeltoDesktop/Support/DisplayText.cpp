#include "VeltoDesktop/Support/DisplayText.hpp"

#include "VeltoDesktop/Support/CharacterBreaks.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <QStringList>

namespace velto {

namespace {

QString fromUtf16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

/// One line of outside text made unable to reorder the text around it.
QString isolated(const QString& line) {
    return fromUtf16(OutsideText::isolated(utf16(line)));
}

/// One line of our own, whose outside values were isolated where it was made: its direction controls
/// are paired, so that nothing reaches past its end, and it stays on the paragraph's own level.
QString balanced(const QString& line) {
    return fromUtf16(OutsideText::balanced(utf16(line)));
}

enum class Kind { line, sentence };

QString shown(std::string_view text, int maximumClusters, Kind kind) {
    const bool keepsLineBreaks = kind != Kind::line;
    // Bounded before any work: no cluster is longer than a few dozen bytes in practice.
    const std::size_t byteBound = static_cast<std::size_t>(maximumClusters) * 16;
    const bool overlong = text.size() > byteBound;
    auto value = QString::fromUtf8(text.data(), static_cast<qsizetype>(overlong ? byteBound : text.size()));
    for (auto& c : value) {
        if (keepsLineBreaks && c == '\n')
            continue;
        const auto category = c.category();
        if (category == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = ' ';
    }
    icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(value.utf16()),
                               static_cast<int32_t>(value.size()));
    bool cut = overlong;
    if (auto* clusters = characterBreaks()) {
        clusters->setText(unicode);
        int32_t position = clusters->first();
        int count = 0;
        while (position != icu::BreakIterator::DONE && position < unicode.length()) {
            if (count == maximumClusters) {
                value.truncate(position);
                cut = true;
                break;
            }
            position = clusters->next();
            ++count;
        }
    }
    if (cut) {
        while (!value.isEmpty() && value.back().isHighSurrogate())
            value.chop(1);
        value += QChar(0x2026);
    }
    if (!keepsLineBreaks)
        return isolated(value);
    // Each line on its own: a renderer that takes a line break for the end of a paragraph ends
    // every isolate and embedding there, and the text after the value shares its last line.
    auto lines = value.split(QLatin1Char('\n'));
    for (auto& line : lines)
        line = balanced(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString DisplayText::line(std::string_view text) {
    return shown(text, maximumLineClusters, Kind::line);
}

QString DisplayText::sentence(std::string_view text) {
    return shown(text, maximumParagraphClusters, Kind::sentence);
}

} // namespace velto
