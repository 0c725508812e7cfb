#pragma once

#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDevice/Support/Environment.hpp"

#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

class QObject;

namespace velto {

/// Opens http and https pages through the desktop's opener (`xdg-open URL`). The opener's exit says
/// whether a browser took the page: a non-zero exit, a signal or an opener that cannot start is "not
/// opened". An opener still running after `grace` has handed the page to a browser that it keeps in
/// the foreground, and counts as opened. Openers still running when this is destroyed are stopped.
/// The opener is given `environment` where one is (the agent's as it started, so that nothing set for
/// this process's own Qt reaches the browser), else this process's.
class DesktopUrlOpening final : public UrlOpening {
public:
    static constexpr std::chrono::milliseconds defaultGrace{5000};

    explicit DesktopUrlOpening(QString program = QStringLiteral("xdg-open"),
                               std::chrono::milliseconds grace = defaultGrace,
                               std::optional<Environment> environment = std::nullopt);
    ~DesktopUrlOpening() override;
    DesktopUrlOpening(const DesktopUrlOpening&) = delete;
    DesktopUrlOpening& operator=(const DesktopUrlOpening&) = delete;

    using UrlOpening::open;
    void open(const boost::urls::url& url, Outcome outcome) override;

    /// The openers started and not yet gone: each goes once it has exited or failed to start, and with
    /// it whatever could still answer for it.
    std::size_t running() const;

private:
    QString program_;
    std::chrono::milliseconds grace_;
    std::optional<Environment> environment_;
    /// Parent of the running openers, so that they end with this.
    std::unique_ptr<QObject> openers_;
};

} // namespace velto
