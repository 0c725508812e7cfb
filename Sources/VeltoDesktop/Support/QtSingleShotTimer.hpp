#pragma once

#include "VeltoDesktop/Support/SingleShotTimer.hpp"

#include <QTimer>

namespace velto {

/// A single-shot timer on Qt's event loop.
class QtSingleShotTimer final : public SingleShotTimer {
public:
    QtSingleShotTimer();

    void start(std::chrono::milliseconds after, std::function<void()> expired) override;
    void stop() override;

private:
    QTimer timer_;
    std::function<void()> expired_;
};

} // namespace velto
