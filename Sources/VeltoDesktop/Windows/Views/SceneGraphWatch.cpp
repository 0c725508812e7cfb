#include "VeltoDesktop/Windows/Views/SceneGraphWatch.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"

#include <QSGRendererInterface>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace velto {

bool SceneGraphWatch::chooseBeforeFirstWindow() {
    static const bool chosen = [] {
        // Qt's raster engine splits each fill and blend of more than about a hundred lines across the
        // global thread pool, up to a thread a core, for a few microseconds of work a part: the wake-ups
        // cost more than the drawing (a moving picture's CPU time halved without them), and on a busy
        // machine the frame waits for the last of the threads to be scheduled. One helper keeps them.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
            !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
            return false;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    return chosen;
}

void SceneGraphWatch::watch(QQuickWindow& window) {
    std::erase_if(windows_, [](const QPointer<QQuickWindow>& each) { return each.isNull(); });
    windows_.emplace_back(&window);
    // Heard on this thread, whichever thread the render loop reports it on.
    connect(
        &window, &QQuickWindow::sceneGraphError, this,
        [this](QQuickWindow::SceneGraphError, const QString& message) { fail(message); },
        Qt::QueuedConnection);
    if (failed_)
        QTimer::singleShot(0, &window, [window = &window] { window->hide(); });
}

void SceneGraphWatch::fail(const QString& message) {
    if (failed_)
        return;
    failed_ = true;
    appLog().error("the windows cannot be shown: their scene graph failed: " + message.toStdString());
    for (const auto& window : windows_) {
        if (window)
            window->hide();
    }
    Q_EMIT failed();
}

} // namespace velto
