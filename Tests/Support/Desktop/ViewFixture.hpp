/*
 * A gtest fixture that gives each view test a view engine whose remote pictures come from a
 * scripted transport, all over one test loop. show() builds a window from inline QML, and
 * TearDown() fails the test if any Qt warning was collected along the way. Members are built in
 * declaration order and destroyed in reverse, so the warnings outlive the loop, the transport, the
 * image cache over the loop's executors, and the engine over that cache.
 */
#pragma once

#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>

#include "DesktopTestLoop.hpp"
#include "QmlWarnings.hpp"
#include "ScriptedTransport.hpp"

namespace velto::testing {

/// The views' engine over a scripted picture transport; any Qt warning fails the test.
class ViewFixture : public ::testing::Test {
protected:
    // The engine goes first and the loop is drained after it, so work left queued runs before the
    // warnings are read; a warning raised during that teardown still fails the test.
    void TearDown() override {
        views.reset();
        loop.drain();
        const auto seen = warnings.take();
        EXPECT_TRUE(seen.isEmpty()) << seen.join("\n").toStdString();
    }

    /// A view of an inline QML document in the module's context, laid out and exposed.
    std::unique_ptr<QQuickView> show(const QByteArray& qml, QSize size) {
        auto view = std::make_unique<QQuickView>(&views->engine(), nullptr);
        view->setColor(Qt::white);
        QQmlComponent component(&views->engine());
        component.setData("import QtQuick\nimport Velto.Views\n" + qml, QUrl("qrc:/tests/inline.qml"));
        // A null item means the document did not compile or its root is not a visual item; the
        // component's error string says which.
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return view;
        // The view is given the item already created with its component, so it does not build the
        // document a second time.
        view->setContent(QUrl(), &component, item);
        view->resize(size);
        view->show();
        // Waiting for exposure before returning lets the test read layout and pixels at once.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    QmlWarnings warnings;
    DesktopTestLoop loop;
    std::shared_ptr<ScriptedTransport> pictureTransport = std::make_shared<ScriptedTransport>();
    RemoteImageCache remote{loop.mainExecutor(), loop.deviceExecutor(), loop.deviceExecutor(),
                            pictureTransport};
    std::unique_ptr<ViewEngine> views = std::make_unique<ViewEngine>(nullptr, remote);
};

} // namespace velto::testing
