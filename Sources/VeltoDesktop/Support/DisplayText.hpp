#pragma once

#include <QString>
#include <string_view>

namespace velto {

/// Outside text (names, addresses, the server's sentences) made safe to show: the views show it as
/// plain text, never as markup; these bound its length and keep its direction from leaking. Every
/// outside value placed in one of our sentences goes through one of them first.
struct DisplayText {
    /// The most grapheme clusters a one-line name keeps before it is cut with "…".
    static constexpr int maximumLineClusters = 160;
    /// The most grapheme clusters a sentence keeps before it is cut with "…".
    static constexpr int maximumParagraphClusters = 2000;

    /// A one-line name: line breaks, tabs and other control characters become spaces, a name longer
    /// than `maximumLineClusters` is cut and ends in "…", its direction controls are paired (a pop
    /// that closes nothing of its own is dropped, what it leaves open is closed, nesting is bounded),
    /// and a name holding right-to-left letters, Arabic digits or direction controls is wrapped in a
    /// first-strong isolate. So whatever it holds, the text around it keeps its order. Text that is
    /// not UTF-8 shows its bytes replaced.
    static QString line(std::string_view text);
    /// A sentence of ours that holds outside values, each isolated where the sentence was made (an
    /// error's, a refusal's, the model's problem line): line breaks stay, other controls go, at most
    /// `maximumParagraphClusters`, each line's direction controls paired, but not isolated as a whole,
    /// so that our words stay on the paragraph's level and in its direction.
    static QString sentence(std::string_view text);
};

} // namespace velto
