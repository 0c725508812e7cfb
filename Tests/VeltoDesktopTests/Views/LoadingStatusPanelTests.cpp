/*
 * Tests LoadingStatusPanel, a StatusPanel that on its first show asks a loader for the real panel.
 * Until the loader answers, it keeps what was last asked of it, then hands that on. RecordingPanel
 * stands in for the loaded panel and records each show, and Loading holds the loader's
 * continuations so the test can answer them by hand. A tray-driven case runs clicks through
 * StatusItemController while the load is still pending.
 */
#include "VeltoDesktop/Views/LoadingStatusPanel.hpp"
#include "VeltoDesktop/Views/StatusItemController.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "ModelFixture.hpp"
#include "RecordingUrlOpening.hpp"

namespace velto::testing {
namespace {

// Counts shows and keeps the last mode and anchor; it exists only once it has been shown.
class RecordingPanel final : public StatusPanel {
public:
    void show(Mode shownMode, std::optional<QRect> shownAnchor) override {
        visible = true;
        mode_ = shownMode;
        anchor = shownAnchor;
        ++shows;
    }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool exists() const override { return shows > 0; }
    Mode mode() const override { return mode_; }
    void pressEscape() { Q_EMIT escapePressed(); }

    bool visible = false;
    int shows = 0;
    std::optional<QRect> anchor;

private:
    Mode mode_ = Mode::panel;
};

/// A loading panel whose load is answered by hand.
struct Loading {
    // Each load request is counted and its continuation kept in pending; nothing loads until
    // answer runs.
    LoadingStatusPanel panel{[this](std::function<void(StatusPanel*)> take) {
        ++asks;
        pending.push_back(std::move(take));
    }};
    RecordingPanel loaded;
    std::vector<std::function<void(StatusPanel*)>> pending;
    int asks = 0;

    // std::exchange empties pending before the calls, so a continuation that asks again adds to a
    // fresh list, not the one being walked.
    void answer(StatusPanel* with) {
        for (auto& take : std::exchange(pending, {}))
            take(with);
    }
};

TEST(LoadingStatusPanel, WhatIsWantedWhileLoadingIsWhatTheLoadedPanelGets) {
    struct Case {
        const char* name;
        bool hideBeforeLoaded;
        bool expectShown;
    };
    for (const auto& c : {Case{"shown", false, true}, Case{"shown, then hidden", true, false}}) {
        Loading loading;
        const QRect anchor(1000, 0, 24, 24);
        // Two shows before the load answers: one request only, and the second show's mode and
        // anchor win.
        loading.panel.show(StatusPanel::Mode::window, std::nullopt);
        loading.panel.show(StatusPanel::Mode::panel, anchor);
        EXPECT_EQ(loading.asks, 1) << c.name << ": asked once";
        EXPECT_TRUE(loading.panel.isVisible()) << c.name << ": as good as shown while it loads";
        EXPECT_FALSE(loading.panel.exists()) << c.name;
        EXPECT_EQ(loading.panel.mode(), StatusPanel::Mode::panel) << c.name;
        if (c.hideBeforeLoaded) {
            loading.panel.hide();
            EXPECT_FALSE(loading.panel.isVisible()) << c.name;
        }
        // The loaded panel gets only the last wish: one show with the last anchor, or none if it
        // was hidden meanwhile.
        loading.answer(&loading.loaded);
        EXPECT_EQ(loading.panel.isVisible(), c.expectShown) << c.name;
        EXPECT_EQ(loading.loaded.shows, c.expectShown ? 1 : 0) << c.name << ": the last show only";
        if (c.expectShown) {
            EXPECT_EQ(loading.loaded.anchor, anchor) << c.name;
        }
    }
}

class ClickedTray final : public StatusItemHost {
public:
    void show(const QIcon&, const QString&) override {}
    std::optional<QRect> geometry() const override { return QRect(1000, 0, 24, 24); }
    void click() { Q_EMIT activated(); }
};

class TrayHere final : public StatusItemHostDetecting {
public:
    // Reporting xembed makes the controller build its host through makeHost, which hands back the
    // ClickedTray.
    Kind kind() override { return Kind::xembed; }
};

class LoadingPanelClicksTest : public ModelFixture {};

// The tray's clicks while the module loads: the second closes the panel the first asked for.
TEST_F(LoadingPanelClicksTest, ASecondClickWhileItLoadsClosesIt) {
    build();
    StatusMenuPresenter menu(
        *model, std::make_shared<RecordingUrlOpening>(), [] {}, [] {});
    Loading loading;
    ClickedTray* tray = nullptr;
    StatusItemController::Dependencies dependencies;
    dependencies.detection = std::make_shared<TrayHere>();
    dependencies.makeHost = [&tray](StatusItemHostDetecting::Kind) {
        auto made = std::make_unique<ClickedTray>();
        tray = made.get();
        return made;
    };
    // A fixed clock, so every click sees the same time.
    dependencies.now = [] { return std::chrono::steady_clock::time_point{}; };
    StatusItemController item(
        model->organizations(), menu, [&loading] { return &loading.panel; }, std::move(dependencies));
    ASSERT_TRUE(tray);
    // First click asks for the panel, second closes it before the answer; the third then opens the
    // loaded panel and the fourth closes it.
    tray->click();
    tray->click();
    loading.answer(&loading.loaded);
    EXPECT_EQ(loading.loaded.shows, 0) << "closed before it came";
    tray->click();
    EXPECT_TRUE(loading.loaded.visible) << "the next click opens it";
    tray->click();
    EXPECT_FALSE(loading.loaded.visible);
    // The model's own work from the panel's opening ends before the model goes.
    loop.drain();
}

TEST(LoadingStatusPanel, OnceLoadedEverythingIsPassedOnAndEscapeComesBack) {
    Loading loading;
    loading.panel.show(StatusPanel::Mode::panel, std::nullopt);
    loading.answer(&loading.loaded);
    // The spy is on the wrapper: an escape on the loaded panel is emitted again by it.
    QSignalSpy escapes(&loading.panel, &StatusPanel::escapePressed);
    loading.loaded.pressEscape();
    EXPECT_EQ(escapes.count(), 1);
    loading.panel.hide();
    EXPECT_FALSE(loading.loaded.visible);
    // After loading, a show goes straight to the loaded panel with no new request, and the mode
    // comes back from it.
    loading.panel.show(StatusPanel::Mode::window, std::nullopt);
    EXPECT_EQ(loading.loaded.shows, 2);
    EXPECT_EQ(loading.panel.mode(), StatusPanel::Mode::window);
    EXPECT_EQ(loading.asks, 1);
}

TEST(LoadingStatusPanel, WithoutAPanelNothingEverShows) {
    Loading loading;
    loading.panel.show(StatusPanel::Mode::panel, std::nullopt);
    // A null answer leaves nothing to show, and later shows do not ask the loader again.
    loading.answer(nullptr);
    EXPECT_FALSE(loading.panel.isVisible());
    EXPECT_FALSE(loading.panel.exists());
    loading.panel.show(StatusPanel::Mode::panel, std::nullopt);
    EXPECT_EQ(loading.asks, 1) << "a module that failed is not tried again";
    EXPECT_FALSE(loading.panel.isVisible());
}

TEST(LoadingStatusPanel, AnAnswerAfterThePanelWentIsDropped) {
    std::function<void(StatusPanel*)> late;
    auto panel = std::make_unique<LoadingStatusPanel>(
        [&late](std::function<void(StatusPanel*)> take) { late = std::move(take); });
    panel->show(StatusPanel::Mode::panel, std::nullopt);
    // The wrapper is destroyed before its answer comes, so the late continuation must not show the
    // panel.
    panel.reset();
    RecordingPanel loaded;
    late(&loaded);
    EXPECT_EQ(loaded.shows, 0);
}

} // namespace
} // namespace velto::testing
