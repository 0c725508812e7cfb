#pragma once

#include "VeltoDesktop/Support/UserTexts.hpp"

#include <unicode/ubidi.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::testing {

/// Whether our own text around an outside value keeps its order, as the bidirectional algorithm
/// (ICU's) lays the sentence out, whatever the value holds.
struct SurroundingText {
    /// A sentence with blanks, called with the value for every blank.
    using Sentence = std::function<QString(const QString&)>;

    /// What stands in the blanks of a sentence's frame: a private-use letter no sentence holds.
    static constexpr char blank[] = "\uE000";

    /// Sentences of the views with their blanks where the value stands: before our text, after it,
    /// between two pieces of it, twice.
    static std::vector<Sentence> sentences() {
        return {
            [](const QString& value) { return UserTexts::removalHeadline(value); },
            [](const QString& value) { return UserTexts::removalCaption(value); },
            [](const QString& value) { return UserTexts::organizationTooltip(value, value); },
            [](const QString& value) { return UserTexts::consentHeadline(value, value); },
            [](const QString& value) { return UserTexts::promptJoinedAs(value, value); },
        };
    }

    /// `violation` of the sentence with `shown` in its blanks.
    static std::optional<std::string> violation(const Sentence& sentence, const QString& shown) {
        return violation(sentence(QString::fromUtf8(blank)), sentence(shown));
    }

    /// Nothing when `text` is `frame` with one value in every blank, and every character of our own
    /// text (the frame's but its blanks) keeps its logical place at the left-to-right level of a
    /// left-to-right paragraph: it then stays in order, and before or after the value, however the
    /// lines wrap. Line breaks are taken both as the ends of paragraphs and as line separators (as
    /// Qt Quick shows plain text). Otherwise what moved.
    static std::optional<std::string> violation(const QString& frame, QString text) {
        const auto own = ownCharacters(frame, text);
        if (!own)
            return "\"" + text.toStdString() + "\" is not the sentence with one value in every blank";
        const auto& ours = *own;
        if (auto moved = movedIn(text, ours))
            return "with line breaks as paragraph ends: " + *moved;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        if (auto moved = movedIn(text, ours))
            return "with line breaks as line separators: " + *moved;
        return std::nullopt;
    }

    /// The positions of our own characters in `text`, when it is `frame` with one value in every
    /// blank; nothing otherwise.
    static std::optional<std::vector<int32_t>> ownCharacters(const QString& frame, const QString& text) {
        const auto pieces = frame.split(QString::fromUtf8(blank));
        const auto blanks = pieces.size() - 1;
        const auto ownLength = frame.size() - blanks;
        if (blanks < 1 || text.size() < ownLength || (text.size() - ownLength) % blanks != 0)
            return std::nullopt;
        const auto shown = text.mid(pieces.front().size(), (text.size() - ownLength) / blanks);
        if (text != pieces.join(shown))
            return std::nullopt;
        std::vector<int32_t> ours;
        int32_t offset = 0;
        for (const auto& piece : pieces) {
            for (int32_t index = 0; index < piece.size(); ++index)
                ours.push_back(offset + index);
            offset += static_cast<int32_t>(piece.size() + shown.size());
        }
        return ours;
    }

private:
    static std::optional<std::string> movedIn(const QString& text, const std::vector<int32_t>& ours) {
        UErrorCode status = U_ZERO_ERROR;
        const auto length = static_cast<int32_t>(text.size());
        std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(length, 0, &status), ubidi_close);
        ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), length, UBIDI_DEFAULT_LTR,
                      nullptr, &status);
        if (U_FAILURE(status))
            return std::string("ICU could not lay it out: ") + u_errorName(status);
        for (auto index : ours) {
            const auto level = ubidi_getLevelAt(bidi.get(), index);
            const auto visual = ubidi_getVisualIndex(bidi.get(), index, &status);
            if (level != 0 || visual != index || U_FAILURE(status))
                return "our character " + QString(text[index]).toStdString() + " at " +
                       std::to_string(index) + " is shown at " + std::to_string(visual) + " on level " +
                       std::to_string(level) + " in \"" + text.toStdString() + "\"";
        }
        return std::nullopt;
    }
};

} // namespace velto::testing
