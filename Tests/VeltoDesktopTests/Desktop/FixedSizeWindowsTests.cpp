#include "VeltoDesktop/Desktop/FixedSizeWindows.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

namespace velto {
namespace {

// Where Qt draws the frame (Wayland), a fixed-size window that is maximised goes back to normal; one that
// may grow, or a desktop's own frame, is left as it is.
TEST(FixedSizeWindowsTest, AFixedSizeWindowThatIsMaximisedGoesBackToNormalWhereQtDrawsItsFrame) {
    struct Case {
        const char* platform;
        bool isFixed;
        Qt::WindowStates kept;
    };
    for (const auto& c :
         {Case{"wayland", true, Qt::WindowNoState}, Case{"wayland", false, Qt::WindowMaximized},
          Case{"xcb", true, Qt::WindowMaximized}}) {
        SCOPED_TRACE(std::string(c.platform) + (c.isFixed ? " fixed" : " growing"));
        QWindow window;
        if (c.isFixed) {
            window.setMinimumSize(QSize(300, 200));
            window.setMaximumSize(QSize(300, 200));
        }
        window.resize(300, 200);
        FixedSizeWindows::keep(window, QString::fromLatin1(c.platform));
        window.show();
        window.setWindowStates(Qt::WindowMaximized);
        if (c.kept == Qt::WindowNoState) {
            EXPECT_TRUE(QTest::qWaitFor([&window] { return window.windowStates() == Qt::WindowNoState; }));
        } else {
            QTest::qWait(0);
            QCoreApplication::processEvents();
            EXPECT_EQ(window.windowStates(), c.kept);
        }
    }
}

} // namespace
} // namespace velto
