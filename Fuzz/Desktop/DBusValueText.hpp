#pragma once

#include <QVariant>
#include <optional>
#include <string_view>

namespace velto::fuzz {

/// A D-Bus value written as gdbus prints one, read into the QVariant Qt's D-Bus gives for it, so that
/// the fuzzers' inputs and seeds stay readable: `<…>` a variant (QDBusVariant), `true` and `false`,
/// `byte`, `int16`, `uint16`, `int32`, `uint32`, `int64`, `uint64` or `double` before a number (a bare
/// number is an int32, or a double with a point or an exponent; `nan` and `inf` are doubles), a string
/// in single or double quotes (backslash escapes the next character), `b` before a string for an array
/// of bytes, and `[…, …]` an array (a QStringList when it holds strings only, else a QVariantList).
/// Nothing for other text, or for values nested deeper than D-Bus carries.
std::optional<QVariant> readDBusValueText(std::string_view text);

} // namespace velto::fuzz
