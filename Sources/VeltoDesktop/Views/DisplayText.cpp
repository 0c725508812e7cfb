#include "VeltoDesktop/Views/DisplayText.hpp"

#include "VeltoDesktop/Views/CharacterBreaks.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QStringList>
#include <vector>

namespace velto {

namespace {

constexpr char16_t leftToRightEmbedding = 0x202A;
constexpr char16_t rightToLeftEmbedding = 0x202B;
constexpr char16_t popDirectionalFormatting = 0x202C;
constexpr char16_t leftToRightOverride = 0x202D;
constexpr char16_t rightToLeftOverride = 0x202E;
constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t rightToLeftIsolate = 0x2067;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

/// Deeper nesting than this is no name's and only tests how a renderer copes with overflow.
constexpr std::size_t maximumNesting = 16;

bool needsIsolation(const QString& text) {
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t c = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        // Arabic digits make the neutral text between two values right-to-left.
        case U_ARABIC_NUMBER:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            return true;
        default:
            break;
        }
    }
    return false;
}

/// The line with its direction controls paired as the bidirectional algorithm pairs them: a pop
/// that closes nothing of the line's own is dropped, what the line leaves open is closed at its
/// end, and nesting past `maximumNesting` is dropped with its pop. So nothing in the line can close
/// the isolate around it, or reach past it.
QString balanced(const QString& line) {
    struct Opened {
        bool isIsolate;
        bool isKept;
    };
    std::vector<Opened> opened;
    std::size_t kept = 0;
    QString out;
    out.reserve(line.size());
    auto open = [&](QChar c, bool isIsolate) {
        const bool keeps = kept < maximumNesting;
        opened.push_back({isIsolate, keeps});
        if (keeps) {
            ++kept;
            out += c;
        }
    };
    auto close = [&] {
        const auto last = opened.back();
        opened.pop_back();
        if (last.isKept) {
            --kept;
            out += QChar(last.isIsolate ? popDirectionalIsolate : popDirectionalFormatting);
        }
    };
    for (const QChar c : line) {
        switch (c.unicode()) {
        case leftToRightEmbedding:
        case rightToLeftEmbedding:
        case leftToRightOverride:
        case rightToLeftOverride:
            open(c, false);
            break;
        case leftToRightIsolate:
        case rightToLeftIsolate:
        case firstStrongIsolate:
            open(c, true);
            break;
        case popDirectionalFormatting:
            // An isolate's embeddings end with it: a pop reaches no further than the isolate.
            if (!opened.empty() && !opened.back().isIsolate)
                close();
            break;
        case popDirectionalIsolate: {
            bool closesAnIsolate = false;
            for (const auto& entry : opened)
                closesAnIsolate = closesAnIsolate || entry.isIsolate;
            if (!closesAnIsolate)
                break;
            // The embeddings opened inside the isolate end with it; said here for renderers that
            // do not close them by themselves.
            while (!opened.back().isIsolate)
                close();
            close();
            break;
        }
        default:
            out += c;
            break;
        }
    }
    while (!opened.empty())
        close();
    return out;
}

/// One line of outside text made unable to reorder the text around it.
QString isolated(const QString& line) {
    auto value = balanced(line);
    if (needsIsolation(value))
        value = QChar(firstStrongIsolate) + value + QChar(popDirectionalIsolate);
    return value;
}

QString shown(std::string_view text, int maximumClusters, bool keepsLineBreaks) {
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
        line = isolated(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString DisplayText::line(std::string_view text) {
    return shown(text, maximumLineClusters, false);
}

QString DisplayText::paragraph(std::string_view text) {
    return shown(text, maximumParagraphClusters, true);
}

} // namespace velto
