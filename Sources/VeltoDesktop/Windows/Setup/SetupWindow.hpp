#pragma once

#include "VeltoDesktop/Setup/IllustrationClock.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"
#include "VeltoDesktop/Windows/Setup/SetupWindowGeometry.hpp"
#include "VeltoDevice/Enrollment/Enrollment.hpp"
#include "VeltoDevice/Harness/HarnessStatus.hpp"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QScreen;

namespace velto {

class MotionPreference;
class RemoteImageCache;
class SceneGraphWatch;
class TextSizes;

/// The first-run setup window: made at the first `show()` with a fresh flow, in the desktop's frame
/// (title, close and minimise), 800 wide (wider for a larger font) and as high as its tallest step wants
/// (at least 560), the same for every step, at most what the screen's available area holds with the frame
/// (a step taller than that scrolls), centred on the available area of the screen the pointer is on. Each
/// time it takes the focus, the pair step holds a link it shows (`PairPresenter::windowActivated`). Closing
/// it in any way drops a prompt that waited for confirmation (unless codes are being spent) and deletes the
/// window and its flow; the next `show()` starts again at the first step. Main thread only.
class SetupWindow final : public QObject {
    Q_OBJECT

public:
    /// The least width and height.
    static constexpr QSize size = SetupWindowGeometry::least;

    /// The engine the window is made in, or how to get it when the window is first made, so that an
    /// agent whose setup never shows makes no engine for it.
    class Engine {
    public:
        Engine(QQmlEngine* engine = nullptr) : engine_(engine) {}
        Engine(std::function<QQmlEngine&()> make) : make_(std::move(make)) {}
        QQmlEngine* get() {
            if (!engine_ && make_)
                engine_ = &make_();
            return engine_;
        }

    private:
        QQmlEngine* engine_ = nullptr;
        std::function<QQmlEngine&()> make_;
    };

    /// What the window is made with: what each window's flow is made with (the window sets its `finish`),
    /// the engine, the picture cache, the motion setting, the pictures' time, the watch over the
    /// engine's windows' scene graph (none shows once it failed), and the engine's text sizes, whose
    /// change lays the steps out anew.
    struct Dependencies {
        SetupFlow::Dependencies flow;
        Engine engine;
        RemoteImageCache* pictures = nullptr;
        MotionPreference* motion = nullptr;
        IllustrationClock::Source time = &IllustrationClock::systemNow;
        SceneGraphWatch* sceneGraph = nullptr;
        /// The screen the window opens on; the pointer's (else the primary) when not given.
        std::function<QScreen*()> screen = {};
        TextSizes* textSizes = nullptr;
    };

    explicit SetupWindow(Dependencies dependencies, QObject* parent = nullptr);
    ~SetupWindow() override;

    /// Makes the window when there is none, then shows it normally, raises it and asks for focus. An
    /// open window keeps its flow and step.
    void show();

    /// The open window, its flow and its pictures' clock; null while none is open.
    QQuickView* window() const { return window_; }
    SetupFlow* flow() const { return flow_; }
    IllustrationClock* clock() const { return clock_; }

Q_SIGNALS:
    /// The window closed and is being deleted with its flow.
    void closed();
    /// Every step was measured again.
    void measured();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void willClose();
    /// Measures every step again at the width they are laid out at, then fits the window to the
    /// tallest.
    void measure();
    /// Measures once at the next turn of the event loop, however often it is asked before then.
    void measureSoon();
    /// Sizes and places the window for the tallest step on its screen.
    void fit();

private:
    void make();
    void updateRunning();
    void followScreen(QScreen* screen);
    /// Measures again when the steps' width, their texts' sizes or what they show of the model is not
    /// what they were measured with: a change of an organization's connection changes no step.
    void measureIfChanged();

    /// What the steps were last measured with: what they show of the model, at the window's width.
    struct Measured {
        std::vector<Enrollment> enrollments;
        std::vector<HarnessStatus> harnesses;
        double width = -1;
        double textScale = 1;
        friend bool operator==(const Measured&, const Measured&) = default;
    };
    Measured whatStepsShow() const;

    Dependencies dependencies_;
    QPointer<QQuickView> window_;
    QPointer<SetupFlow> flow_;
    QPointer<IllustrationClock> clock_;
    /// The frame the window was last fitted with: a frame known only once the window is mapped fits
    /// it again.
    QMargins fittedFrame_;
    /// The height it was shown at: a window of fixed size keeps it (a tiling compositor placed it at that
    /// size); a step that comes to want more scrolls.
    std::optional<int> shownHeight_;
    QMetaObject::Connection screenArea_;
    Measured measured_;
    bool isMeasureDue_ = false;
};

} // namespace velto
