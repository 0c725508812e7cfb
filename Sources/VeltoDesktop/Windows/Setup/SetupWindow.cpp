#include "VeltoDesktop/Windows/Setup/SetupWindow.hpp"

#include "VeltoDesktop/Desktop/FixedSizeWindows.hpp"
#include "VeltoDesktop/Desktop/WindowFront.hpp"
#include "VeltoDesktop/Setup/ArtworkPrefetch.hpp"
#include "VeltoDesktop/Setup/IllustrationScenes.hpp"
#include "VeltoDesktop/Setup/Motion.hpp"
#include "VeltoDesktop/Setup/MotionPreference.hpp"
#include "VeltoDesktop/Setup/SetupFlow.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Support/AppLog.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/TextSizes.hpp"
#include "VeltoDesktop/Windows/Setup/GlobeWires.hpp"
#include "VeltoDesktop/Windows/Setup/OrbitRings.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/Announcer.hpp"
#include "VeltoDesktop/Windows/Views/FocusInView.hpp"
#include "VeltoDesktop/Windows/Views/ItemLayout.hpp"
#include "VeltoDesktop/Windows/Views/SceneGraphWatch.hpp"

#include <QCursor>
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
    // At its height before it is mapped, so that its first frame is drawn whole; again once shown,
    // and once more when the desktop's frame around it is known.
    if (auto* root = window_->rootObject(); root && !window_->isVisible()) {
        // Measured at the width it opens at, which its screen may narrow; the view sizes its content
        // only once it is shown.
        fit();
        root->setWidth(window_->width());
        if (whatStepsShow() != measured_)
            measure();
        ItemLayout::now(*root);
        fit();
    }
    bringToFront(*window_, ShowAs::normal);
    fit();
    if (!shownHeight_ && window_->isVisible())
        shownHeight_ = window_->height();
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
    QScreen* screen = dependencies_.screen ? dependencies_.screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window->setScreen(screen);
    window->installEventFilter(this);
    FocusInView::follow(*window);
    FixedSizeWindows::keep(*window);

    // QQuickCloseEvent is not public: the signal is joined by name.
    connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(willClose()));
    connect(window, &QWindow::visibilityChanged, this, [this] { updateRunning(); });
    connect(window, &QWindow::activeChanged, this, [this] {
        updateRunning();
        // Keys and clicks meant for the window the focus comes from may reach this one as it takes the
        // focus.
        if (window_ && flow_ && QGuiApplication::focusWindow() == window_)
            flow_->pair()->windowActivated();
    });

    window_ = window;
    shownHeight_.reset();
    flow_ = flow;
    clock_ = clock;
    AccessibleControls::tellFocusWhenActive(*window);
    if (auto* announcer = Announcer::of(engine))
        connect(flow, &SetupFlow::spoken, announcer, &Announcer::say);
    // The window's one height is its tallest step's, measured again when what the steps show may
    // have grown or shrunk: the organizations' names, the harnesses, the font, the window's width.
    connect(&dependencies_.flow.model, &SetupModel::organizationsChanged, window,
            [this] { measureIfChanged(); });
    connect(&dependencies_.flow.model, &SetupModel::harnessesChanged, window, [this] { measureIfChanged(); });
    connect(root, &QQuickItem::widthChanged, this, [this] { measureIfChanged(); });
    if (dependencies_.textSizes)
        connect(dependencies_.textSizes, &TextSizes::changed, window, [this] { measureIfChanged(); });
    connect(window, &QWindow::screenChanged, this, &SetupWindow::followScreen);
    followScreen(window->screen());
    measure();
    appLog().info("the setup window opens");
    if (dependencies_.pictures)
        ArtworkPrefetch::load(*dependencies_.pictures, dependencies_.flow.model.enrollments());
}

SetupWindow::Measured SetupWindow::whatStepsShow() const {
    auto* root = window_ ? window_->rootObject() : nullptr;
    auto& model = dependencies_.flow.model;
    return {model.enrollments(), model.harnesses(), root ? root->width() : -1,
            dependencies_.textSizes ? dependencies_.textSizes->scale() : 1};
}

void SetupWindow::measureIfChanged() {
    if (window_ && whatStepsShow() != measured_)
        measureSoon();
}

void SetupWindow::measureSoon() {
    if (isMeasureDue_)
        return;
    isMeasureDue_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Unless it was measured meanwhile.
            if (isMeasureDue_)
                measure();
        },
        Qt::QueuedConnection);
}

void SetupWindow::measure() {
    auto* root = window_ ? window_->rootObject() : nullptr;
    auto* area = root ? root->findChild<QQuickItem*>(QStringLiteral("stepArea")) : nullptr;
    isMeasureDue_ = false;
    if (!area || !flow_)
        return;
    measured_ = whatStepsShow();
    double tallest = 0;
    for (const auto step : flow_->steps()) {
        QVariant made;
        QMetaObject::invokeMethod(area, "makeForMeasuring", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, QVariant(static_cast<int>(step))));
        auto* view = qvariant_cast<QQuickItem*>(made);
        if (!view)
            continue;
        ItemLayout::now(*view);
        tallest = std::max(tallest, view->property("wantedHeight").toDouble());
        view->setParentItem(nullptr);
        view->deleteLater();
    }
    Q_EMIT measured();
    if (tallest > 0) {
        if (root->property("tallestStep").toDouble() != tallest)
            root->setProperty("tallestStep", tallest);
        // Also for a width that a new font asks for.
        fit();
    }
}

void SetupWindow::followScreen(QScreen* screen) {
    disconnect(screenArea_);
    if (screen)
        screenArea_ = connect(screen, &QScreen::availableGeometryChanged, this, &SetupWindow::fit);
    fit();
}

void SetupWindow::fit() {
    if (!window_)
        return;
    auto& window = *window_;
    auto* root = window.rootObject();
    const int wanted =
        shownHeight_ && window.isVisible()
            ? *shownHeight_
            : (root ? static_cast<int>(std::ceil(root->property("wantedHeight").toDouble())) : 0);
    const int wantedWidth = root ? static_cast<int>(std::ceil(root->property("wantedWidth").toDouble())) : 0;
    auto* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const auto area = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    const auto frame = window.frameMargins();
    fittedFrame_ = frame;
    // Centred until it is shown; then it stays where it is, moved only to keep it whole on the area.
    const auto placed = window.isVisible() ? std::optional(window.position()) : std::nullopt;
    const auto geometry = SetupWindowGeometry::fit({wantedWidth, wanted}, area, frame, placed);
    // Fixed at each moment: the desktop offers no resizing and no maximise. Set only when they change:
    // each setting is a round trip to the window manager.
    if (window.minimumSize() != geometry.size() || window.maximumSize() != geometry.size()) {
        window.setMinimumSize(geometry.size());
        window.setMaximumSize(geometry.size());
    }
    if (window.geometry() != geometry)
        window.setGeometry(geometry);
}

bool SetupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose) {
        updateRunning();
        // The desktop's frame is known once the window is mapped.
        if (window_->frameMargins() != fittedFrame_)
            fit();
    }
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
    // A link that waited for confirmation here goes with the window; the model keeps one being spent.
    dependencies_.flow.model.dismissPrompt();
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
