#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <vector>

namespace velto {

/// The windows' scene graph. Before the first window it is Qt Quick's software renderer, unless the
/// environment names one (QT_QUICK_BACKEND, QMLSCENE_DEVICE): most machines here have only a software
/// OpenGL rasteriser, on which the software scene graph costs less a frame and keeps no OpenGL stack
/// once a window closes. A window's scene graph error (no OpenGL where one was asked for) would abort
/// the process unless someone hears it: here it is logged once, every window is hidden, and no window
/// shows again. Main thread.
class SceneGraphWatch final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Chooses the software scene graph unless the environment asks for another, and keeps Qt's
    /// raster engine to one helper thread whichever draws; once per process, before the first window.
    /// True when it chose the scene graph.
    static bool chooseBeforeFirstWindow();

    /// Hears `window`'s scene graph errors; a window made after a failure is hidden at once.
    void watch(QQuickWindow& window);
    /// Whether a scene graph failed: the windows no longer show.
    bool hasFailed() const { return failed_; }

Q_SIGNALS:
    /// The first failure, after every window was hidden.
    void failed();

private:
    void fail(const QString& message);

    std::vector<QPointer<QQuickWindow>> windows_;
    bool failed_ = false;
};

} // namespace velto
