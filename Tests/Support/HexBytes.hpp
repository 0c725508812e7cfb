#pragma once

#include "VeltoDevice/Support/Bytes.hpp"

#include <cstdint>
#include <string_view>

namespace velto::testing {

/// The bytes written as lower-case hex digits, two a byte.
inline Bytes hexBytes(std::string_view hex) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return bytes;
}

} // namespace velto::testing
