#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto {

/// The globals a Wayland compositor announces to a new client (the interfaces it offers), asked over a
/// connection of our own before Qt connects: the registry, then a sync that ends the announcement.
struct WaylandGlobals {
    /// More names than this are not kept: no compositor offers nearly as many.
    static constexpr std::size_t maximumNames = 1024;

    /// The interface names the compositor listening at `socket` announces; nothing when it cannot be
    /// reached, breaks the connection, or has not answered within `timeout`.
    static std::optional<std::vector<std::string>> of(const std::filesystem::path& socket,
                                                      std::chrono::milliseconds timeout);
};

} // namespace velto
