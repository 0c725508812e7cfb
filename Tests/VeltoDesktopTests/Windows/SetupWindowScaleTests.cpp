// The setup window on screens of 1920 × 1080 pixels at scales of 1, 1.5 and 2, on a small one at 2
// and on portrait ones at 1.5 and 2: one height for every step, measured at the width the steps are
// laid out at, the window whole on the screen's available area, and a step that is taller than the
// room it has scrolls as a whole, its scroll bar beside its content.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "ApplicationLook.hpp"
#include "ReadableText.hpp"
#include "SetupWindowFixture.hpp"

namespace velto::testing {
namespace {

class SetupWindowScaleTest : public SetupWindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        screenName = QString::fromUtf8(GetParam());
        model.setEnrollments(
            {sampleEnrollment("d1", "Northwind Pharmaceuticals International", "ana", "Ana Lima"),
             sampleEnrollment("d2", "Contoso Biomedical Research Laboratories")});
        model.harnessList = harnessOfEveryLook();
    }
    QQuickItem* stepArea() { return item("stepArea"); }
    QQuickItem* currentView() { return qvariant_cast<QQuickItem*>(stepArea()->property("currentView")); }
    QQuickItem* currentScroller() {
        return qvariant_cast<QQuickItem*>(stepArea()->property("currentScroller"));
    }
    static QRectF sceneRect(QQuickItem* shown) {
        return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
    }

    /// Turns every kind of work on in the lend step: the step at its tallest, which scrolls where the
    /// window was measured with nothing switched on.
    void everyKindOfWork() {
        for (auto scope : {DeviceScope::sreQuestions, DeviceScope::sreInvestigations, DeviceScope::sreReach})
            window->flow()->federation()->setAgreement(scope, true);
        settle();
    }
    /// The step shown now wants no more room than the window was measured for: it was measured at the
    /// width it is laid out at. Gives the height it wants.
    double expectMeasured(const std::string& name) {
        SCOPED_TRACE(name);
        auto* stepView = currentView();
        if (!stepView) {
            ADD_FAILURE() << "no step";
            return 0;
        }
        const double wanted = stepView->property("wantedHeight").toDouble();
        EXPECT_LE(wanted, window->window()->rootObject()->property("tallestStep").toDouble() + 0.5)
            << "at width " << stepView->width();
        return wanted;
    }

    /// The step shown now: whole inside the window's width, reachable by scrolling when taller than
    /// its room, its scroll bar beside its content; the header and the footer whole in the window.
    void expectReachable(const std::string& name) {
        SCOPED_TRACE(name);
        auto& view = *window->window();
        const QRectF inside(0, 0, view.width(), view.height());
        for (const char* part : {"footerPrimary", "footerSecondary", "footerBack"}) {
            auto* button = item(part);
            if (button && button->isVisible() && button->opacity() > 0.01) {
                EXPECT_TRUE(inside.contains(sceneRect(button))) << part;
            }
        }
        auto* scroller = currentScroller();
        auto* stepView = currentView();
        ASSERT_TRUE(scroller && stepView);
        const double room = scroller->height();
        const double content = stepView->property("contentHeight").toDouble();
        const double scrolled = scroller->property("contentHeight").toDouble();
        EXPECT_DOUBLE_EQ(scrolled, std::max(room, content + 16))
            << "all of the step can be scrolled to, with air";
        auto* bar = scroller->findChild<QQuickItem*>("stepScrollBar");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->isVisible(), content + 16 > room + 0.5)
            << "a scroll bar exactly when the step scrolls";
        auto* row = stepView->findChild<QQuickItem*>("stepContent");
        ASSERT_TRUE(row);
        if (bar->isVisible()) {
            EXPECT_GE(sceneRect(bar).left(), sceneRect(row).right()) << "the bar is beside the content";
        }
        EXPECT_GE(sceneRect(row).left(), sceneRect(scroller).left() - 0.5);
        EXPECT_LE(sceneRect(row).right(), sceneRect(scroller).right() + 0.5)
            << "the content is as wide as its room";
        // Scrolled to its end, its last part shows and the footer has not moved.
        const auto footer = sceneRect(item("footerPrimary"));
        scroller->setProperty("contentY", scrolled - room);
        settle();
        EXPECT_LE(sceneRect(row).bottom(), sceneRect(scroller).bottom() + 0.5);
        EXPECT_EQ(sceneRect(item("footerPrimary")), footer);
        scroller->setProperty("contentY", 0);
        settle();
        if (!bar->isVisible())
            return;
        // From the keys too, wherever they are: Page Down to the end, Page Up back to the top.
        for (int page = 0; page < 20 && scroller->property("contentY").toDouble() < scrolled - room - 0.5;
             ++page) {
            QTest::keyClick(&view, Qt::Key_PageDown);
            settle();
        }
        EXPECT_NEAR(scroller->property("contentY").toDouble(), scrolled - room, 0.5)
            << "Page Down reaches the end";
        for (int page = 0; page < 20 && scroller->property("contentY").toDouble() > 0.5; ++page) {
            QTest::keyClick(&view, Qt::Key_PageUp);
            settle();
        }
        EXPECT_NEAR(scroller->property("contentY").toDouble(), 0, 0.5) << "Page Up comes back to the top";
    }

    /// Every step shown at the window's one height, whole on the area or scrolled where it must be.
    void expectEveryStepFits(int wantedWidth) {
        auto& view = shown();
        settle();
        ASSERT_EQ(view.screen()->name(), screenName);
        const auto area = view.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(view.frameGeometry()))
            << "frame " << view.frameGeometry().x() << "," << view.frameGeometry().y() << " "
            << view.frameGeometry().width() << "x" << view.frameGeometry().height() << " on " << area.width()
            << "x" << area.height();
        const auto frame = view.frameMargins();
        EXPECT_EQ(view.width(), std::min(wantedWidth, area.width() - frame.left() - frame.right()));
        everyStepAtOneHeight(view, area);
    }
    void everyStepAtOneHeight(QQuickView& view, const QRect& area);
};

TEST_P(SetupWindowScaleTest, FitsTheScreensAvailableAreaAtOneHeightAndEachStepScrollsWhereItMust) {
    expectEveryStepFits(800);
}

// At twice the font every text is twice its size, the window as wide as the step's wider column wants
// (as far as the area goes), and every step still whole on the area or scrolled.
TEST_P(SetupWindowScaleTest, ALargerFontGrowsTheTextsAndTheWindowWithinTheArea) {
    ApplicationFont larger(19.5);
    expectEveryStepFits(94 + 660 + 376);
    expectReadableText(window->window()->contentItem(), "at twice the font");
    auto* title = item("stepTitle");
    ASSERT_TRUE(title);
    EXPECT_GE(laidOutTextSize(*title) + 0.01, 36) << "a title shrinks to its floor at most, twice 18";
}

void SetupWindowScaleTest::everyStepAtOneHeight(QQuickView& view, const QRect& area) {
    const auto frame = view.frameMargins();
    const int height = view.height();
    const auto wanted = static_cast<int>(std::ceil(view.rootObject()->property("wantedHeight").toDouble()));
    EXPECT_EQ(height, std::min(wanted, area.height() - frame.top() - frame.bottom()))
        << "the tallest step's height, as far as the area goes";

    double tallestShown = 0;
    const auto& steps = window->flow()->steps();
    ASSERT_EQ(steps.size(), 5u);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (index > 0)
            window->flow()->advance();
        settle();
        ASSERT_EQ(window->flow()->step(), steps[index]);
        EXPECT_EQ(view.height(), height) << index;
        EXPECT_TRUE(area.contains(view.frameGeometry())) << index;
        expectReachable("step " + std::to_string(index));
        tallestShown = std::max(tallestShown, expectMeasured("step " + std::to_string(index)));
        if (steps[index] == SetupStep::federation) {
            // Every kind of work on: each consent shows whole, and nothing but the step scrolls.
            everyKindOfWork();
            for (const char* scope : {"sre-questions", "sre-investigations", "sre-reach"}) {
                auto* consent = item((std::string("consent-") + scope).c_str());
                ASSERT_TRUE(consent && consent->isVisible()) << scope;
                EXPECT_DOUBLE_EQ(consent->height(), consent->property("implicitHeight").toDouble()) << scope;
                EXPECT_FALSE(consent->property("truncated").toBool()) << scope;
                for (auto* above = consent->parentItem(); above && above != currentScroller();
                     above = above->parentItem())
                    EXPECT_FALSE(above->clip()) << scope << ": a box inside the step clips it";
            }
            EXPECT_EQ(view.height(), height) << "the window keeps its height: the step scrolls";
            expectReachable("every kind of work");
        }
    }
    EXPECT_NEAR(tallestShown, view.rootObject()->property("tallestStep").toDouble(), 0.5)
        << "the window's height is the tallest step's";
}

TEST_P(SetupWindowScaleTest, MeasuresTheStepsAgainAtANewWidth) {
    // Opened on another screen, then moved to this one: the steps lay out at this one's width.
    const auto target = screenName;
    screenName = target == QStringLiteral("scale-1") ? QStringLiteral("tall-2") : QStringLiteral("scale-1");
    auto& view = shown();
    settle();
    view.setScreen(screenNamed(target));
    settle();
    ASSERT_EQ(view.screen()->name(), target);
    const auto area = view.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(view.frameGeometry()));
    EXPECT_EQ(view.width(),
              std::min(800, area.width() - view.frameMargins().left() - view.frameMargins().right()));
    double tallestShown = 0;
    const auto& steps = window->flow()->steps();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (index > 0)
            window->flow()->advance();
        settle();
        tallestShown = std::max(tallestShown, expectMeasured("step " + std::to_string(index)));
    }
    EXPECT_NEAR(tallestShown, view.rootObject()->property("tallestStep").toDouble(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Screens, SetupWindowScaleTest,
                         ::testing::Values("scale-1", "scale-1.5", "scale-2", "small-2", "tall-1.5",
                                           "tall-2"),
                         [](const auto& shown) {
                             std::string name = shown.param;
                             for (auto& c : name)
                                 if (c == '-' || c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace velto::testing
