#pragma once

#include <string>
#include <string_view>

namespace velto {

/// Outside text (an address, a name, a code or link, the server's or the system's words) as one of our
/// sentences holds it, made where the sentence is made: whatever the value holds, the sentence's own
/// words keep their order around it. Never the whole sentence: an isolate around our own words would
/// lay them out as the value's.
struct OutsideText {
    /// Nesting of direction controls deeper than this is no value's, and only tests a renderer.
    static constexpr std::size_t maximumNesting = 16;

    /// The value as a sentence quotes it: one line (line breaks, tabs and other control characters
    /// become spaces, bytes that are not UTF-8 become U+FFFD), its direction controls paired, and, when
    /// it holds right-to-left letters, Arabic digits or direction controls, wrapped in a first-strong
    /// isolate. Text that needs none of this comes back as it is.
    static std::string quoted(std::string_view text);
    /// Several lines (a tool's own words), each quoted on its own; the line breaks stay.
    static std::string quotedLines(std::string_view text);

    /// One line with its direction controls paired as the bidirectional algorithm pairs them: a pop
    /// that closes nothing of the line's own is dropped, what the line leaves open is closed at its
    /// end, and nesting past `maximumNesting` is dropped with its pop. So nothing in the line can
    /// close an isolate around it, or reach past its end.
    static std::u16string balanced(std::u16string_view line);
    /// One line, balanced, and wrapped in a first-strong isolate when it holds right-to-left letters,
    /// Arabic digits or direction controls.
    static std::u16string isolated(std::u16string_view line);
};

} // namespace velto
