#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velto {

/// The reverse of an enumeration's `rawValue`: the value among `all` whose raw value is exactly `text`
/// (case-sensitive), else nothing.
template <typename Enum, std::size_t count>
std::optional<Enum> fromRawValue(const std::array<Enum, count>& all, std::string_view text) {
    for (Enum value : all) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace velto
