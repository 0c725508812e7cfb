// The setup window over a model that answers at once, on the scene graph the agent chooses (the
// software one unless QT_QUICK_BACKEND names another), on the platform it is given (offscreen, or xcb
// under Xvfb) at the scale it is given (QT_SCALE_FACTOR):
//   - show() to the window's first frame (goal: under 200 ms);
//   - the window standing still, redrawn at the display's pace (goal: under 20 ms of CPU a second);
//   - per picture, 3 s of drawing, with the process's CPU time meanwhile (no goal): the gaps between frames
//   of the moving ones (goal p95: under two
//     of the picture's own frames), and each frame's synchronisation and rendering time, which is
//     the whole window's (goal p95: under 4 ms at 1×, 8 ms at 2×);
//   - frames drawn in 2 s while minimised, and while another window has the focus (goal: none);
//   - resident memory with the window open, and after it closed against before the first window
//     opened (goal: under 25 MiB) and against after the first one closed (goal: within 5 MiB).
// Prints one line per figure with its goal and exits with 1 when one is missed.
#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"
#include "VeltoDesktop/Setup/IllustrationClock.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"
#include "VeltoDesktop/Windows/Setup/SetupWindow.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <ctime>
#include <iomanip>
#include <iostream>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"
#include "FrameWatch.hpp"
#include "Measurement.hpp"
#include "NoPages.hpp"
#include "ProcessStatus.hpp"
#include "ScriptedTransport.hpp"

namespace velto::benchmarks {
namespace {

constexpr int samples = 20;
constexpr double firstFrameGoalMs = 200;
/// At 1×; a frame of twice the pixels each way may take twice as long.
constexpr double renderGoalMs = 4;
constexpr double stillCpuGoalMsPerSecond = 20;
constexpr double firstOpeningGoalMiB = 25;
/// The display's pace, at which a picture moves unless it asks for less.
constexpr double displayRate = 60;
constexpr double memoryGoalMiB = 5;

double processCpuMs() {
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) * 1e3 + static_cast<double>(spent.tv_nsec) / 1e6;
}

/// Runs the event loop for `milliseconds` of real time.
void runFor(int milliseconds) {
    QEventLoop waiting;
    QTimer::singleShot(milliseconds, &waiting, [&waiting] { waiting.quit(); });
    waiting.exec();
}

class Setup {
public:
    Setup() {
        model_.harnessList = {testing::installedHarness(HarnessKind::claudeCode),
                              testing::installedHarness(HarnessKind::codex),
                              HarnessStatus::notInstalled(HarnessKind::muse)};
        model_.joins = {testing::sampleEnrollment("d1", "Acme", "ana", "Ana Lima")};
        window_ = std::make_unique<SetupWindow>(
            SetupWindow::Dependencies{model_.flowDependencies(opener_, loop_.mainExecutor()),
                                      &views_.engine(), &remote_, nullptr, &IllustrationClock::systemNow});
    }
    ~Setup() {
        window_.reset();
        loop_.drain();
    }

    /// show() timed to the window's first frame.
    double showMs() {
        const int frames = frames_.frames();
        QElapsedTimer clock;
        clock.start();
        frames_.startedAt(clock);
        window_->show();
        return frames_.firstFrameAfter(frames);
    }
    void close() {
        if (auto* view = window_->window())
            view->close();
        settle(50);
    }
    void settle(int milliseconds) {
        loop_.drain();
        runFor(milliseconds);
        loop_.drain();
    }

    /// What the windows drew in `milliseconds`, and the process's CPU time meanwhile (every thread's,
    /// the software rasteriser's included) in milliseconds per second.
    FrameWatch::Record draw(int milliseconds, double* cpuPerSecond = nullptr) {
        const double cpuBefore = processCpuMs();
        frames_.startRecording();
        runFor(milliseconds);
        auto record = frames_.stopRecording();
        if (cpuPerSecond)
            *cpuPerSecond = (processCpuMs() - cpuBefore) * 1000 / milliseconds;
        return record;
    }
    int framesIn(int milliseconds) {
        const int before = frames_.frames();
        runFor(milliseconds);
        return frames_.frames() - before;
    }

    SetupFlow& flow() { return *window_->flow(); }
    QQuickView& view() { return *window_->window(); }
    testing::FakeSetupModel& model() { return model_; }

private:
    FrameWatch frames_;
    testing::DesktopTestLoop loop_;
    testing::FakeSetupModel model_{loop_.deviceExecutor()};
    RemoteImageCache remote_{loop_.mainExecutor(), loop_.deviceExecutor(), loop_.deviceExecutor(),
                             std::make_shared<testing::ScriptedTransport>()};
    ViewEngine views_{nullptr, remote_};
    NoPages opener_;
    std::unique_ptr<SetupWindow> window_;
};

double scaleFactor() {
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1;
}

/// `frameRate`: the frames a second of a picture that moves all the time, 0 for one that steps.
bool reportPicture(const std::string& picture, Setup& setup, double frameRate) {
    double cpu = 0;
    const auto record = setup.draw(3000, &cpu);
    std::cout << picture << ": " << record.work.size() << " frames in 3 s, " << cpu
              << " ms of CPU time a second\n";
    bool met = report(picture + ", synchronisation and rendering per frame p95",
                      percentile(record.work, 0.95), "ms", renderGoalMs * scaleFactor(), false);
    // Two of the picture's frames: a gap longer than that is a visible stall.
    if (frameRate > 0)
        met = report(picture + ", gap between frames p95", percentile(record.gaps, 0.95), "ms",
                     2000 / frameRate + 0.1, false) &&
              met;
    return met;
}

} // namespace
} // namespace velto::benchmarks

int main(int argc, char** argv) {
    using namespace velto;
    using namespace velto::benchmarks;
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ViewEngine::pinStyle();
    discardLog();
    try {
        Setup setup;
        const double before = statusMiB("VmRSS");
        std::vector<double> shows;
        double afterFirst = 0;
        for (int sample = 0; sample < samples; ++sample) {
            shows.push_back(setup.showMs());
            setup.close();
            if (sample == 0) {
                setup.settle(500);
                afterFirst = statusMiB("VmRSS");
            }
        }

        setup.showMs();
        setup.settle(1000);
        bool met = true;
        std::cout << std::fixed << std::setprecision(2);
        const auto api = setup.view().rendererInterface()->graphicsApi();
        std::cout << "setup window: " << QGuiApplication::platformName().toStdString() << " platform, "
                  << (api == QSGRendererInterface::Software ? "software" : "hardware-accelerated")
                  << " scene graph, scale " << scaleFactor() << "\n";
        met =
            report("show() to first frame p50", percentile(shows, 0.5), "ms", firstFrameGoalMs, false) && met;
        met = report("show() to first frame p95", percentile(shows, 0.95), "ms", firstFrameGoalMs, false) &&
              met;

        // The first step standing still (its picture moves only once a page is open), redrawn at the
        // display's pace: what every frame of the window costs before a picture adds to it.
        {
            QTimer redrawing;
            QObject::connect(&redrawing, &QTimer::timeout, &setup.view(),
                             [&setup] { setup.view().update(); });
            redrawing.start(16);
            double cpu = 0;
            const auto still = setup.draw(2000, &cpu);
            std::cout << "window standing still, synchronisation and rendering per frame p95: "
                      << percentile(still.work, 0.95) << " ms\n";
            met = report("window standing still, redrawn at the display's pace: CPU time a second", cpu, "ms",
                         stillCpuGoalMsPerSecond, false) &&
                  met;
        }
        // The pair step's pulses while codes are spent, then each later step's picture.
        setup.model().setPrompt(
            EnrollmentPrompt::enrolling(EnrollmentGate(testing::sampleLink({"7KQ2-MX9D"})).proposal()));
        setup.settle(1000);
        met = reportPicture("pairing", setup, displayRate) && met;
        setup.model().setPrompt(std::nullopt);
        setup.model().setEnrollments(setup.model().joins);
        const char* pictures[] = {"orbiting globe", "push feed", "terminal", "login item"};
        // The globe at 30 frames a second; the others step, and move only between their steps.
        const double rates[] = {30, 0, 0, 0};
        for (std::size_t index = 0; index < std::size(pictures); ++index) {
            setup.flow().advance();
            setup.settle(1000);
            met = reportPicture(pictures[index], setup, rates[index]) && met;
        }

        // Back to the globe, which moves all the time, then minimised.
        for (int step = 0; step < 3; ++step) {
            setup.flow().goBack();
            setup.settle(1000);
        }
        setup.view().showMinimized();
        setup.settle(200);
        met = report("frames in 2 s while minimised", setup.framesIn(2000), "frames", 1, false) && met;
        setup.view().showNormal();
        setup.view().requestActivate();
        setup.settle(200);
        {
            QWindow other;
            other.resize(200, 100);
            other.show();
            other.requestActivate();
            setup.settle(200);
            met = report("frames in 2 s while another window has the focus", setup.framesIn(2000), "frames",
                         1, false) &&
                  met;
        }
        setup.view().requestActivate();
        setup.settle(200);

        std::cout << "resident memory with the window open: " << statusMiB("VmRSS") << " MiB\n";
        setup.close();
        setup.settle(500);
        const double after = statusMiB("VmRSS");
        // The first window loads the module's types and the scene graph's caches, which the engine
        // keeps for the process's life; what a window leaves behind shows over the later cycles.
        met = report("resident memory after closing, over before the first opening", after - before, "MiB",
                     firstOpeningGoalMiB, false) &&
              met;
        met = report("resident memory after closing, over after the first closing (" +
                         std::to_string(samples) + " windows later)",
                     after - afterFirst, "MiB", memoryGoalMiB, false) &&
              met;
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "setup measurement: " << error.what() << "\n";
        return 1;
    }
}
