/*
 * Prepares text from outside the program, such as system messages and paths, to be set inside our
 * sentences without changing their layout. Printable ASCII is returned unchanged. Other text is
 * repaired, converted to UTF-16 with ICU, and has controls and line separators turned into spaces.
 * Its directional embeddings, overrides and isolates are then paired by `balanced`. Text with
 * right-to-left or directional characters is wrapped in a first-strong isolate, then converted
 * back to UTF-8. `quotedLines` does this line by line and keeps the newlines.
 */
#include "VeltoDevice/Support/OutsideText.hpp"

#include "VeltoDevice/Support/RepairedUTF8.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace velto {

namespace {

// The Unicode bidirectional formatting characters, U+202A to U+202E and U+2066 to U+2069.
constexpr char16_t leftToRightEmbedding = 0x202A;
constexpr char16_t rightToLeftEmbedding = 0x202B;
constexpr char16_t popDirectionalFormatting = 0x202C;
constexpr char16_t leftToRightOverride = 0x202D;
constexpr char16_t rightToLeftOverride = 0x202E;
constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t rightToLeftIsolate = 0x2067;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Works on code points: surrogate pairs are joined first, and a lone surrogate is checked as
// itself.
bool needsIsolation(std::u16string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto c = static_cast<UChar32>(text[at]);
        if (isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<UChar32>(text[at + 1]) - 0xDC00);
            ++at;
        }
        switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        // Arabic digits make the neutral text between two values right-to-left.
        case U_ARABIC_NUMBER:
        // Directional controls that `balanced` has paired still count, since they can reorder the
        // text around them.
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

std::u16string utf16(std::string_view text) {
    const auto repaired = repairedUTF8(text);
    // Each UTF-8 byte yields at most one UTF-16 unit, so the cap keeps every length within
    // int32_t; empty or failed input gives an empty string.
    if (repaired.empty() || repaired.size() > static_cast<std::size_t>(INT32_MAX / 2))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto size = static_cast<int32_t>(repaired.size());
    // Called first with no buffer, ICU reports the needed length through U_BUFFER_OVERFLOW_ERROR;
    // the second call fills a buffer of that size.
    u_strFromUTF8(nullptr, 0, &length, repaired.data(), size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, &length, repaired.data(), size, &status);
    return U_SUCCESS(status) ? out : std::u16string();
}

std::string utf8(std::u16string_view text) {
    // One UTF-16 unit becomes at most three UTF-8 bytes, so a quarter of INT32_MAX keeps the
    // output length in range.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX / 4))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto size = static_cast<int32_t>(text.size());
    u_strToUTF8(nullptr, 0, &length, text.data(), size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, text.data(), size, &status);
    return U_SUCCESS(status) ? out : std::string();
}

// Only bytes 0x20 to 0x7E pass; any tab, newline or non-ASCII byte sends the text through the full
// path.
bool isSafeAsItIs(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F)
            return false;
    }
    return true;
}

} // namespace

// `opened` tracks every opener, while `kept` counts only those written; openers past
// `maximumNesting` are dropped but still tracked so their pops pair correctly. Pops with no
// matching opener are dropped, and openers left at the end are closed. Example: RLI LRE x PDI
// gives RLI LRE x PDF PDI.
std::u16string OutsideText::balanced(std::u16string_view line) {
    struct Opened {
        bool isIsolate;
        bool isKept;
    };
    std::vector<Opened> opened;
    std::size_t kept = 0;
    std::u16string out;
    out.reserve(line.size());
    auto open = [&](char16_t c, bool isIsolate) {
        const bool keeps = kept < maximumNesting;
        opened.push_back({isIsolate, keeps});
        if (keeps) {
            ++kept;
            out += c;
        }
    };
    auto close = [&] {
        // Every call site first ensures `opened` is not empty.
        const auto last = opened.back();
        opened.pop_back();
        if (last.isKept) {
            --kept;
            out += last.isIsolate ? popDirectionalIsolate : popDirectionalFormatting;
        }
    };
    for (const char16_t c : line) {
        switch (c) {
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
            // A PDI with no isolate anywhere on the stack is dropped; otherwise it closes
            // everything down to and including the nearest isolate.
            for (const auto& entry : opened)
                closesAnIsolate = closesAnIsolate || entry.isIsolate;
            if (!closesAnIsolate)
                break;
            // The embeddings opened inside the isolate end with it; said here for renderers that do
            // not close them by themselves.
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
    // Whatever is still open at the end of the line is closed, so nothing leaks into the text
    // after it.
    while (!opened.empty())
        close();
    return out;
}

std::u16string OutsideText::isolated(std::u16string_view line) {
    // Balancing comes first, so the wrapper's PDI closes only the FSI added here.
    auto value = balanced(line);
    if (needsIsolation(value))
        value = firstStrongIsolate + value + popDirectionalIsolate;
    return value;
}

std::string OutsideText::quoted(std::string_view text) {
    // Printable ASCII moves nothing: most addresses and descriptions are that.
    if (isSafeAsItIs(text))
        return std::string(text);
    auto line = utf16(text);
    for (auto& c : line) {
        // Works per UTF-16 unit. Control characters, including tab and newline, and U+2028 and
        // U+2029 become spaces, so the text stays on one line.
        if (u_charType(c) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029)
            c = u' ';
    }
    return utf8(isolated(line));
}

// Example: "a\nb" gives quoted("a") + "\n" + quoted("b"); a trailing newline ends with an empty
// quoted line.
std::string OutsideText::quotedLines(std::string_view text) {
    std::string out;
    for (;;) {
        const auto end = text.find('\n');
        out += quoted(text.substr(0, end));
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

} // namespace velto
