#include "VeltoDesktop/Windows/Setup/SetupWindow.hpp"

#include "VeltoDesktop/Setup/ArtworkPrefetch.hpp"
#include "VeltoDesktop/Setup/IllustrationScenes.hpp"
#include "VeltoDesktop/Setup/Motion.hpp"
#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/WindowFront.hpp"
#include "VeltoDesktop/Windows/Setup/GlobeWires.hpp"
#include "VeltoDesktop/Windows/Setup/OrbitRings.hpp"
#include "VeltoDesktop/Windows/Views/SceneGraphWatch.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickGraphicsConfiguration>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqml.h>
#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velto {

namespace {

/// The pictures' geometry and the springs, stateless and shared by every window of the engine, and
/// the pictures' line drawings (`import Velto.Drawing`), registered once for the process.
void provideShared(QQmlEngine& engine) {
    static const bool registered = [] {
        qmlRegisterType<OrbitRings>("Velto.Drawing", 1, 0, "OrbitRings");
        qmlRegisterType<GlobeWires>("Velto.Drawing", 1, 0, "GlobeWires");
        return true;
    }();
    Q_UNUSED(registered);
    auto* context = engine.rootContext();
    if (context->contextProperty(QStringLiteral("setupScenes")).isValid())
        return;
    context->setContextProperty(QStringLiteral("setupScenes"), new IllustrationScenes(&engine));
    context->setContextProperty(QStringLiteral("setupMotion"), new Motion(&engine));
}

/// Lays the content out now, as its first frame would: positioners and layouts size themselves only
/// when polished, children before their parents.
void layOut(QQuickItem& item) {
    for (auto* child : item.childItems())
        layOut(*child);
    item.ensurePolished();
}

/// Gives back what a closed window held once its objects are gone: their script wrappers, the
/// components no other window of the engine still uses (an open panel keeps its own), and the heap
/// pages freed with them, which glibc would otherwise keep for the process's life.
void releaseClosedWindow(QQmlEngine& engine) {
    engine.collectGarbage();
    engine.trimComponentCache();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

SetupWindow::SetupWindow(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    connect(&dependencies_.flow.model, &SetupModel::organizationsChanged, this, [this] {
        if (window_ && dependencies_.pictures)
            ArtworkPrefetch::load(*dependencies_.pictures, dependencies_.flow.model.enrollments());
    });
}

SetupWindow::~SetupWindow() {
    if (window_) {
        // Nothing of this object may run while the window takes itself down.
        window_->removeEventFilter(this);
        window_->disconnect(this);
        delete window_.data();
    }
    delete flow_.data();
    delete clock_.data();
}

void SetupWindow::show() {
    if (dependencies_.sceneGraph && dependencies_.sceneGraph->hasFailed())
        return;
    if (!window_)
        make();
    if (!window_)
        return;
    // At its content's height before it is mapped, so that its first frame is drawn whole; again once
    // shown, when the frame's margins are known.
    if (!window_->isVisible() && window_->rootObject()) {
        layOut(*window_->rootObject());
        followContent();
    }
    bringToFront(*window_, ShowAs::normal);
    followContent();
}

void SetupWindow::make() {
    auto& engine = *dependencies_.engine.get();
    provideShared(engine);
    // The flow's `finish` holds this object weakly and reaches the window it has when it runs.
    QPointer<SetupWindow> self(this);
    auto flowDependencies = dependencies_.flow;
    flowDependencies.finish = [self] {
        if (self && self->window_)
            self->window_->close();
    };
    auto* flow = new SetupFlow(std::move(flowDependencies));
    auto* clock = new IllustrationClock(dependencies_.time);
    if (auto* motion = dependencies_.motion) {
        clock->setReduceMotion(motion->reduceMotion());
        connect(motion, &MotionPreference::reduceMotionChanged, clock,
                [clock, motion] { clock->setReduceMotion(motion->reduceMotion()); });
    }

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velto/Setup/SetupView.qml")));
    QQuickItem* root = nullptr;
    // Qt 6.4 cannot give initial properties to a component that did not load.
    if (component.isReady())
        root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("flow"), QVariant::fromValue(flow)},
                                                   {QStringLiteral("clock"), QVariant::fromValue(clock)}}));
    if (!root) {
        appLog().error("could not make the setup window: " + component.errorString().toStdString());
        delete flow;
        delete clock;
        return;
    }
    auto* window = new QQuickView(&engine, nullptr);
    if (dependencies_.sceneGraph)
        dependencies_.sceneGraph->watch(*window);
    // Nearly everything in this window is blended (rounded, antialiased or translucent) and so drawn
    // back to front anyway: a depth buffer would only add its clear and a test on every pixel of every
    // frame a picture draws, which a software rasteriser pays in full.
    QQuickGraphicsConfiguration graphics = window->graphicsConfiguration();
    graphics.setDepthBufferFor2D(false);
    window->setGraphicsConfiguration(graphics);
    // The desktop's own frame: its title, close and minimise; no maximise for a window of fixed width.
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window->setTitle(UserTexts::setupWindowTitle());
    window->setResizeMode(QQuickView::SizeRootObjectToView);
    window->setContent(QUrl(), &component, root);
    fitHeight(*window, size.height());
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const auto area = screen->availableGeometry();
        window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->installEventFilter(this);
    // Queued: the content's layout reads the height the window is given.
    connect(root, SIGNAL(wantedHeightChanged()), this, SLOT(followContent()), Qt::QueuedConnection);

    // QQuickCloseEvent is not public: the signal is joined by name.
    connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(willClose()));
    connect(window, &QWindow::visibilityChanged, this, [this] { updateRunning(); });
    connect(window, &QWindow::activeChanged, this, [this] { updateRunning(); });

    window_ = window;
    flow_ = flow;
    clock_ = clock;
    appLog().info("the setup window opens");
    if (dependencies_.pictures)
        ArtworkPrefetch::load(*dependencies_.pictures, dependencies_.flow.model.enrollments());
}

int SetupWindow::heightFor(int wanted, int available) {
    return std::min(std::max(wanted, static_cast<int>(size.height())), available);
}

void SetupWindow::fitHeight(QQuickView& window, int wanted) {
    auto* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const auto area = screen ? screen->availableGeometry() : QRect(0, 0, size.width(), size.height());
    const auto frame = window.frameMargins();
    const int height = heightFor(wanted, area.height() - frame.top() - frame.bottom());
    // Fixed at each moment: the desktop offers no resizing and no maximise. Set only when they change:
    // each setting is a round trip to the window manager.
    const QSize fixed(size.width(), height);
    if (window.minimumSize() != fixed || window.maximumSize() != fixed) {
        window.setMinimumSize(fixed);
        window.setMaximumSize(fixed);
    }
    if (window.size() != fixed)
        window.resize(fixed);
    // A window that grew keeps within the screen's work area.
    if (window.isVisible() && window.y() + height + frame.bottom() > area.bottom() + 1)
        window.setY(std::max(area.top() + frame.top(), area.bottom() + 1 - height - frame.bottom()));
}

void SetupWindow::followContent() {
    if (!window_)
        return;
    auto* root = window_->rootObject();
    const double wanted = root ? root->property("wantedHeight").toDouble() : 0;
    fitHeight(*window_, static_cast<int>(std::ceil(wanted)));
}

bool SetupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose)
        updateRunning();
    return QObject::eventFilter(watched, event);
}

void SetupWindow::updateRunning() {
    if (!window_ || !clock_)
        return;
    // A window the user is not looking at (hidden, minimised or behind another's focus) keeps its
    // pictures still: each of their frames redraws the whole window.
    const auto visibility = window_->visibility();
    clock_->setRunning(window_->isExposed() && window_->isActive() && visibility != QWindow::Minimized &&
                       visibility != QWindow::Hidden);
}

void SetupWindow::willClose() {
    // A link that waited for confirmation here goes with the window; one being spent stays.
    auto& model = dependencies_.flow.model;
    if (!model.isSpending())
        model.dismissPrompt();
    if (window_) {
        window_->removeEventFilter(this);
        window_->disconnect(this);
        // The flow and the clock go in the same round of deferred deletions; the release waits
        // for the round's end, and for nothing if the engine goes first.
        QQmlEngine* engine = dependencies_.engine.get();
        connect(window_, &QObject::destroyed, engine,
                [engine] { QTimer::singleShot(0, engine, [engine] { releaseClosedWindow(*engine); }); });
        window_->deleteLater();
    }
    if (flow_)
        flow_->deleteLater();
    if (clock_)
        clock_->deleteLater();
    window_ = nullptr;
    flow_ = nullptr;
    clock_ = nullptr;
    Q_EMIT closed();
}

} // namespace velto
