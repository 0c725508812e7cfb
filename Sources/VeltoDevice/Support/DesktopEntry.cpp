/*
 * Reads and writes the "[Desktop Entry]" group of desktop entry text, and builds and reads back
 * the program part of an Exec value. `parse` walks the text line by line and keeps only that
 * group's fields, with their values unescaped. It refuses malformed lines anywhere in the file.
 * `text` writes the fields back with `escaped`. `withValue` first requires `parse` to accept the
 * text, then copies it line by line, changing only the key's lines. `execProgram` undoes the
 * quoting that `execArgument` applies.
 */
#include "VeltoDevice/Support/DesktopEntry.hpp"

#include "VeltoDevice/Support/UTF8.hpp"

namespace velto {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

// True for the C0 controls and DEL; bytes of 0x80 and above (UTF-8 sequences) are not controls
// here.
bool isControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

/// The string escapes of values, applied after any quoting: "\\", "\s" for a leading space. Control
/// characters never reach here (the writer refuses them), so "\n", "\t" and "\r" are not needed.
std::string escaped(std::string_view value) {
    // Example: " a\b" becomes "\sa\\b"; the leading space is escaped because `parse` trims blanks
    // from values and would otherwise drop it.
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// Reverses the string escapes: "a\sb" gives "a b", "\;" stays "\;", and a backslash as the last
// character gives nothing, which makes `parse` refuse the file.
std::optional<std::string> unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Not one of the string escapes (";" belongs to lists): kept as written.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// Strips spaces and tabs only; a '\r' left inside the line is kept.
std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string DesktopEntry::text() const {
    std::string out(kGroup);
    out += '\n';
    // Fields are written in vector order, so a key held twice is written twice, and `value` reads
    // the later one.
    for (const auto& [key, value] : fields) {
        out += key;
        out += '=';
        out += escaped(value);
        out += '\n';
    }
    return out;
}

// Scans every field and keeps overwriting, so with "Name=A" then "Name=B" the result is "B".
std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    std::optional<std::string> found;
    for (const auto& field : fields) {
        if (field.first == key)
            found = field.second;
    }
    return found;
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    // Checked before any splitting, so an oversized text is refused as a whole rather than cut
    // short.
    if (text.size() > maximumFileSize)
        return std::nullopt;
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' is still read; the text then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // CRLF files: the '\r' is dropped before trimming, so "Key=v\r\n" reads as "Key=v".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view content = trimmedBlanks(line);
        if (content.empty() || content.front() == '#')
            continue;
        // Any bracketed header is accepted. Only an exact "[Desktop Entry]" turns `inGroup` on,
        // and every other header turns it off.
        if (content.front() == '[') {
            if (content.back() != ']')
                return std::nullopt;
            inGroup = content == kGroup;
            // A second "[Desktop Entry]" header later in the file appends its fields to the same
            // entry.
            sawGroup = sawGroup || inGroup;
            continue;
        }
        // Lines without '=', or with nothing before it, are refused even inside other groups,
        // before the `inGroup` check skips them.
        auto equals = content.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        if (!inGroup)
            continue;
        auto value = unescaped(trimmedBlanks(content.substr(equals + 1)));
        if (!value)
            return std::nullopt;
        // Key and value are both trimmed: "Name = Foo" stores ("Name", "Foo").
        entry.fields.emplace_back(std::string(trimmedBlanks(content.substr(0, equals))), std::move(*value));
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

std::optional<std::string> DesktopEntry::withValue(std::string_view text, std::string_view key,
                                                   std::string_view value) {
    // Parsing first means every line reached below is well formed, so each field line inside the
    // group has an '='.
    if (!parse(text))
        return std::nullopt;
    // The whole replacement line is built once; every matching line becomes this same text.
    const std::string field = std::string(key) + '=' + escaped(value);
    std::string out;
    out.reserve(text.size() + field.size() + 1);
    bool inGroup = false;
    bool set = false;
    // Where the group's last field line ends: a missing key goes there, before any blank or comment
    // lines that lead into the next group.
    std::optional<std::size_t> groupEnd;
    while (!text.empty()) {
        auto end = text.find('\n');
        const bool hasNewline = end != std::string_view::npos;
        std::string_view line = text.substr(0, end);
        text = hasNewline ? text.substr(end + 1) : std::string_view();
        // `line` keeps the file's bytes for copying; `content` is trimmed only for matching.
        std::string_view content = line;
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        content = trimmedBlanks(content);
        if (!content.empty() && content.front() == '[') {
            inGroup = content == kGroup;
        } else if (inGroup && !content.empty() && content.front() != '#') {
            const auto equals = content.find('=');
            // Keys are compared after trimming, so " Name =x" is replaced too. Every such line in
            // the group is replaced, not only the first.
            if (trimmedBlanks(content.substr(0, equals)) == key) {
                out += field;
                // The file's own line ends.
                if (!line.empty() && line.back() == '\r')
                    out += '\r';
                out += '\n';
                set = true;
                // A replaced line also marks the group's end so far.
                groupEnd = out.size();
                continue;
            }
        }
        // Unchanged lines are copied as written; a newline is added only if the file had one
        // there.
        out += line;
        if (hasNewline)
            out += '\n';
        // Only field lines inside the group move `groupEnd`, so blank and comment lines after them
        // stay after the new key.
        if (inGroup && !content.empty() && content.front() != '#')
            groupEnd = out.size();
    }
    if (!set) {
        // With no field line in the group, the key goes at the end of the text.
        auto at = groupEnd.value_or(out.size());
        // When the text ends without a newline, one is added first: "[Desktop Entry]\nA=1" gives
        // "...A=1\nKey=v\n".
        if (at > 0 && out[at - 1] != '\n')
            out.insert(at++, 1, '\n');
        out.insert(at, field + '\n');
    }
    return out;
}

std::optional<std::string> DesktopEntry::execArgument(std::string_view argument) {
    // An entry is UTF-8 text: desktops refuse to read one that is not.
    if (!utf8::isValid(argument))
        return std::nullopt;
    // The argument is always quoted, even without spaces, so a path like "/opt/app" becomes
    // "\"/opt/app\"".
    std::string out = "\"";
    for (char c : argument) {
        // Bytes of multibyte UTF-8 sequences pass here, since `isControl` only matches bytes below
        // 0x20 and 0x7F.
        if (isControl(c))
            return std::nullopt;
        // These four are the characters that need a backslash inside an Exec quote. Example: a"b%c
        // becomes "a\"b%%c".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> DesktopEntry::execCommand(std::string_view program) {
    auto argument = execArgument(program);
    // A path with no '%' is returned as its plain argument, and a refused path stays nothing.
    if (!argument || program.find('%') == std::string_view::npos)
        return argument;
    // The shell receives the path as $0 and runs it with the remaining arguments as "$@". Example:
    // "/opt/a%b" gives /bin/sh -c "exec \"\$0\" \"\$@\"" "/opt/a%%b".
    return R"(/bin/sh -c "exec \"\$0\" \"\$@\"" )" + *argument;
}

std::optional<std::string> DesktopEntry::execProgram(std::string_view exec) {
    std::size_t i = 0;
    // Only spaces are skipped; the program ends at the first unquoted space.
    while (i < exec.size() && exec[i] == ' ')
        ++i;
    std::string program;
    bool quoted = false;
    bool any = false;
    for (; i < exec.size(); ++i) {
        char c = exec[i];
        // This check runs before quoting is considered, so a '%' inside quotes is read the same
        // way. Example: "\"/opt/a%%b\"" gives "/opt/a%b".
        if (c == '%') {
            // Field codes are expanded before the quoting is read; only "%%" may stand in a program.
            if (i + 1 == exec.size() || exec[i + 1] != '%')
                return std::nullopt;
            program += '%';
            ++i;
            any = true;
            continue;
        }
        // Inside quotes a backslash escapes only '"', '`', '$' and '\'. Any other backslash is
        // kept literally.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                program += exec[++i];
            } else {
                program += c;
            }
            continue;
        }
        if (c == ' ')
            break;
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == '\\') {
            if (++i == exec.size())
                return std::nullopt;
            program += exec[i];
            any = true;
        } else {
            program += c;
            any = true;
        }
    }
    // `any` separates an empty or all-space value from a real program; an unclosed quote is also
    // refused.
    if (quoted || !any)
        return std::nullopt;
    return program;
}

} // namespace velto
