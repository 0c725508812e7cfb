#pragma once

#include <filesystem>
#include <list>
#include <string>
#include <vector>
#include <wayland-server-core.h>

#include "ServedWaylandDisplay.hpp"

namespace velto::testing {

/// A Wayland compositor that only announces globals of the given names (binding one does nothing),
/// listening at `socket` and served from a thread of its own until it goes.
class FakeCompositor {
public:
    FakeCompositor(const std::filesystem::path& socket, const std::vector<std::string>& globals) {
        for (const auto& name : globals) {
            auto& interface = interfaces_.emplace_back();
            interface.name = names_.emplace_back(name).c_str();
            interface.version = 1;
            wl_global_create(served_.display(), &interface, 1, nullptr, &FakeCompositor::bind);
        }
        served_.serve(socket);
    }

    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool isListening() const { return served_.isListening(); }

private:
    static void bind(wl_client*, void*, uint32_t, uint32_t) {}

    // The interfaces outlive the display, which is destroyed first.
    std::list<std::string> names_;
    std::list<wl_interface> interfaces_;
    ServedWaylandDisplay served_;
};

} // namespace velto::testing
