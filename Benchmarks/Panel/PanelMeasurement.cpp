// The menu panel over a model of test services on the scene graph the agent chooses (the software one
// unless QT_QUICK_BACKEND names another), offscreen unless a platform is given (xcb under Xvfb): the
// time from a tray click to the panel's first frame, cold (a panel not made yet) and warm (the kept
// panel opened again), and its resident memory open over eight organizations and after 200 open-close
// cycles.
#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"
#include "VeltoDesktop/Views/StatusItemController.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"
#include "VeltoDesktop/Windows/Views/MenuPanel.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <csignal>
#include <iomanip>
#include <iostream>

#include "DesktopTestLoop.hpp"
#include "FixedSigningKey.hpp"
#include "FrameWatch.hpp"
#include "Measurement.hpp"
#include "NoPages.hpp"
#include "ProcessStatus.hpp"
#include "ScriptedTransport.hpp"
#include "TestServices.hpp"

namespace velto::benchmarks {
namespace {

constexpr int organizations = 8;
constexpr int samples = 50;
constexpr int cycles = 200;
constexpr double warmGoalMs = 16;
constexpr double coldGoalMs = 150;
constexpr double growthGoalMiB = 2;

// A tray host whose show() does nothing and whose geometry() is always a 24-pixel square at x
// 1000; click() emits activated(), the signal a real tray host would send to the controller.
class ClickableTray final : public StatusItemHost {
public:
    void show(const QIcon&, const QString&) override {}
    std::optional<QRect> geometry() const override { return QRect(1000, 0, 24, 24); }
    void click() { Q_EMIT activated(); }
};

// Answers xembed to every kind() query, so the controller's makeHost is always called with that
// kind.
class AlwaysTray final : public StatusItemHostDetecting {
public:
    Kind kind() override { return Kind::xembed; }
};

/// The model, the menu and the engine of the application, with panels made on demand.
class Surfaces {
public:
    // Builds the model on the test loop's main executor and enrolls eight organizations, each with
    // a fixed signing key; index 3, for example, gives device "dev-3" in "org-dev-3", named
    // "Organization 3".
    Surfaces() {
        model_ = std::make_unique<AppModel>(services_->dependencies(loop_.mainExecutor()));
        for (int index = 0; index < organizations; ++index) {
            const auto id = "dev-" + std::to_string(index);
            Enrollment enrollment{
                VeltoServer::fromAddress("https://velto.example"),
                id,
                {"org-" + id, "Organization " + std::to_string(index), std::nullopt},
                {"ana", std::string("Ana Lima"), std::string("ana@acme.example"), std::nullopt}};
            model_->organizations().addAndConnect(enrollment, std::make_shared<testing::FixedSigningKey>());
        }
        // Runs the loop's pending work, so the enrollments have gone through before the presenter
        // and the view engine are built over the model.
        loop_.drain();
        menu_ = std::make_unique<StatusMenuPresenter>(
            *model_, std::make_shared<NoPages>(), [] {}, [] {});
        views_ = std::make_unique<ViewEngine>(&model_->photos(), remote_);
    }

    // Tears down in dependency order: the status item and panel first, since they hold references
    // into the engine, the menu and the model.
    ~Surfaces() {
        loop_.drain();
        forget();
        views_.reset();
        menu_.reset();
        model_.reset();
    }

    /// A new panel and tray item, as at launch.
    void makePanel() {
        // Drops the previous controller and panel before building new ones, so each cold sample
        // starts from a panel that has not been made yet.
        forget();
        MenuPanel::Dependencies environment;
        environment.isCompositing = [] { return false; };
        environment.placesWindows = true;
        environment.screens = &MenuPanel::systemScreens;
        panel_ = std::make_unique<MenuPanel>(*views_, *menu_, environment);
        StatusItemController::Dependencies dependencies;
        dependencies.detection = std::make_shared<AlwaysTray>();
        // The controller owns the host it gets back; tray_ is only a raw pointer to it, set only
        // when the controller calls this, and openMs clicks through it.
        dependencies.makeHost = [this](StatusItemHostDetecting::Kind) {
            auto made = std::make_unique<ClickableTray>();
            tray_ = made.get();
            return made;
        };
        dependencies.pointer = [] { return std::optional<QPoint>(); };
        dependencies.now = [] { return std::chrono::steady_clock::now(); };
        dependencies.ink = [] { return std::optional<QColor>(Qt::black); };
        // The getter reads panel_ each time it is called, so it always returns the panel that
        // makePanel built most recently.
        statusItem_ = std::make_unique<StatusItemController>(
            model_->organizations(), *menu_, [this]() -> StatusPanel* { return panel_.get(); },
            std::move(dependencies));
    }

    /// A tray click, timed to the first frame the panel's window swaps.
    double openMs() {
        // Counts the frames already drawn, so only a frame drawn after the click counts.
        const int frames = frames_.frames();
        QElapsedTimer clock;
        clock.start();
        frames_.startedAt(clock);
        tray_->click();
        // The first opening makes the content over the loop's turns.
        QDeadlineTimer deadline(10'000);
        // Processes events in slices of at most 5 ms while the panel loads, giving up after 10,000
        // ms.
        while (panel_->isLoading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The throw leaves main through its catch, which returns 1.
        if (!panel_->isVisible())
            throw std::runtime_error("the click opened no panel");
        return frames_.firstFrameAfter(frames);
    }

    // Closes through the controller, then handles posted Qt events and drains the test loop, so
    // the next opening starts from a settled state.
    void close() {
        statusItem_->close();
        QCoreApplication::processEvents();
        loop_.drain();
    }

private:
    // Resets the controller before the panel, because the controller's getter returns panel_.
    void forget() {
        statusItem_.reset();
        panel_.reset();
        tray_ = nullptr;
    }

    FrameWatch frames_;
    testing::DesktopTestLoop loop_;
    std::shared_ptr<testing::TestServices> services_ = std::make_shared<testing::TestServices>(loop_);
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<StatusMenuPresenter> menu_;
    RemoteImageCache remote_{loop_.mainExecutor(), loop_.deviceExecutor(), loop_.deviceExecutor(),
                             std::make_shared<testing::ScriptedTransport>()};
    std::unique_ptr<ViewEngine> views_;
    std::unique_ptr<MenuPanel> panel_;
    std::unique_ptr<StatusItemController> statusItem_;
    ClickableTray* tray_ = nullptr;
};

// Reports p50 and p95 against the same goal. Each report call runs before the && with met, so both
// lines are always printed.
bool reportTimes(const std::string& figure, const std::vector<double>& times, double goal) {
    bool met = report(figure + " p50", percentile(times, 0.5), "ms", goal, false);
    return report(figure + " p95", percentile(times, 0.95), "ms", goal, false) && met;
}

} // namespace
} // namespace velto::benchmarks

int main(int argc, char** argv) {
    using namespace velto::benchmarks;
    // Ignores SIGPIPE, so a write to a closed pipe does not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Runs offscreen unless a platform is already set, for example xcb under Xvfb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    velto::ViewEngine::pinStyle();
    discardLog();
    try {
        Surfaces surfaces;
        std::vector<double> cold;
        std::vector<double> warm;
        // Each cold sample builds a fresh panel and tray item before it clicks.
        for (int sample = 0; sample < samples; ++sample) {
            surfaces.makePanel();
            cold.push_back(surfaces.openMs());
            surfaces.close();
        }
        // One untimed opening creates the panel that the warm samples reopen.
        surfaces.makePanel();
        surfaces.openMs();
        surfaces.close();
        for (int sample = 0; sample < samples; ++sample) {
            warm.push_back(surfaces.openMs());
            surfaces.close();
        }
        // Reads resident memory with the panel open, runs 200 open-close cycles, then reads it
        // again with the panel open. For example, 130.4 − 129.1 = 1.3 MiB meets the 2 MiB goal.
        surfaces.openMs();
        const double open = statusMiB("VmRSS");
        surfaces.close();
        for (int cycle = 0; cycle < cycles; ++cycle) {
            surfaces.openMs();
            surfaces.close();
        }
        surfaces.openMs();
        const double after = statusMiB("VmRSS");
        surfaces.close();

        std::cout << std::fixed << std::setprecision(2);
        std::cout << "panel: " << organizations << " organizations, " << samples << " opens each, "
                  << QGuiApplication::platformName().toStdString() << " platform\n";
        // Each report runs before the && with met, so a miss does not hide the lines after it.
        bool met = reportTimes("tray click to first frame, cold", cold, coldGoalMs);
        met = reportTimes("tray click to first frame, warm", warm, warmGoalMs) && met;
        std::cout << "resident memory with the panel open: " << open << " MiB\n";
        met = report("resident memory growth over " + std::to_string(cycles) + " open-close cycles",
                     after - open, "MiB", growthGoalMiB, false) &&
              met;
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "panel measurement: " << error.what() << "\n";
        return 1;
    }
}
