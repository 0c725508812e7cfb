#pragma once

#include "VeltoDesktop/Windows/ModuleWindows.hpp"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velto {

/// The shared module that holds the windows on Qt Quick, opened at the first window and never closed
/// (its QML types and resources stay registered). Where it cannot be opened, one log line says why and
/// the agent goes on without windows. `open` may run on any thread (loading and binding the module and
/// Qt Quick, and reading the fonts, take long enough to hold up a frame); the rest is the main thread's.
class WindowsModule {
public:
    /// Contents/lib/libVeltoWindows.so of the bundle the executable (in Contents/bin) is in.
    static QString standardPath();

    /// What makes the windows: the module's factory, or a stand-in's.
    using Make = std::function<ModuleWindows*(const ModuleWindows::Context&)>;

    explicit WindowsModule(QString path = standardPath());
    /// Windows made without a module to open (a stand-in in tests).
    explicit WindowsModule(Make make);

    /// Opens the module, once: later calls, from any thread, wait for the first and return.
    void open();
    /// The windows, from the module (opened now if it is not yet); nothing once it has failed to open.
    std::unique_ptr<ModuleWindows> make(const ModuleWindows::Context& context);
    /// Why the module could not be opened, after a failed `make`.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    QString path_;
    std::once_flag opened_;
    // Written once, inside `opened_` (or given).
    Make factory_;
    std::optional<std::string> failure_;
    bool told_ = false;
};

} // namespace velto
