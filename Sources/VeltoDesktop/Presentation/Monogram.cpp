/*
 * Takes the first user-perceived character of a name and upper-cases it. After trimming and a
 * UTF-8 check, it converts at most 256 bytes to UTF-16. It finds where the first cluster ends with
 * the shared break iterator, falling back to the first code point. It upper-cases that cluster
 * with ICU's root locale.
 */
#include "VeltoDesktop/Presentation/Monogram.hpp"

#include "VeltoDesktop/Support/CharacterBreaks.hpp"
#include "VeltoDevice/Support/UTF8.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <vector>

namespace velto {

std::optional<QString> Monogram::of(std::string_view name) {
    // Trimming first keeps leading white space from becoming the monogram.
    auto trimmed = unicode::trimmingWhitespace(name);
    if (trimmed.empty() || !utf8::isValid(trimmed))
        return std::nullopt;
    // Only the start matters: a bounded prefix keeps a megabyte name cheap.
    auto text = icu::UnicodeString::fromUTF8(trimmed.substr(0, std::min<std::size_t>(trimmed.size(), 256)));
    // The first code point is the fallback end, which keeps a surrogate pair whole when there is
    // no break iterator or no following break.
    int32_t end = text.length() > 0 ? text.moveIndex32(0, 1) : 0;
    if (auto* clusters = characterBreaks()) {
        clusters->setText(text);
        const int32_t next = clusters->following(0);
        if (next != icu::BreakIterator::DONE)
            end = next;
    }
    icu::UnicodeString first(text, 0, end);
    // Full case mapping can lengthen text; for example "ß" (one unit) becomes "SS" (two). Four
    // times the length plus four leaves room: one unit gets eight.
    std::vector<UChar> upper(static_cast<std::size_t>(first.length()) * 4 + 4);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), first.getBuffer(),
                                        first.length(), "", &status);
    // If the conversion fails or gives nothing, the cluster is returned as it is, not upper-cased.
    if (U_FAILURE(status) || length <= 0)
        return QString(reinterpret_cast<const QChar*>(first.getBuffer()), first.length());
    return QString(reinterpret_cast<const QChar*>(upper.data()), length);
}

} // namespace velto
