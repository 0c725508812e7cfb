#pragma once

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Views/StatusItemController.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"
#include "VeltoDesktop/Windows/Views/MenuPanel.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <vector>

#include "FixedSigningKey.hpp"
#include "ManualAnimationDriver.hpp"
#include "RecordingUrlOpening.hpp"
#include "TestServices.hpp"
#include "ViewFixture.hpp"

namespace velto::testing {

class FakeTrayDetection final : public StatusItemHostDetecting {
public:
    Kind kind() override {
        ++checks;
        return present ? presentKind : Kind::none;
    }
    void onChange(std::function<void()> heard) override { changed = std::move(heard); }
    /// A tray comes or goes, and says so.
    void change(bool isPresent) {
        present = isPresent;
        if (changed)
            changed();
    }
    /// A tray of another kind takes over, and says so.
    void replace(Kind by) {
        presentKind = by;
        change(true);
    }
    bool present = true;
    Kind presentKind = Kind::xembed;
    int checks = 0;
    std::function<void()> changed;
};

class FakeTrayHost final : public StatusItemHost {
public:
    void show(const QIcon& shownIcon, const QString& shownLabel) override {
        icon = shownIcon;
        label = shownLabel;
        ++shows;
    }
    void setNeedsAttention(bool asks) override { needsAttention = asks; }
    std::optional<QRect> geometry() const override { return place; }
    std::optional<QPoint> clickPlace() const override { return clickedAt; }
    void click() { Q_EMIT activated(); }

    QIcon icon;
    QString label;
    bool needsAttention = false;
    int shows = 0;
    std::optional<QRect> place = QRect(1000, 0, 24, 24);
    /// Where the tray says its click was.
    std::optional<QPoint> clickedAt;
    StatusItemHostDetecting::Kind kind = StatusItemHostDetecting::Kind::none;
};

/// The panel over a model of test services, with a fake tray, hand-driven animations and a clock.
class PanelFixture : public ViewFixture {
protected:
    void SetUp() override {
        model = std::make_unique<AppModel>(services->dependencies(loop.mainExecutor()));
        menu = std::make_unique<StatusMenuPresenter>(
            *model, urls, [this] { ++quits; }, [this] { ++loginSettingsShown; });
        MenuPanel::Dependencies dependencies;
        dependencies.isCompositing = [this] { return compositing; };
        dependencies.placesWindows = true;
        dependencies.screens = [this] { return screens ? *screens : MenuPanel::systemScreens(); };
        panel = std::make_unique<MenuPanel>(*views, *menu, dependencies);
    }

    void TearDown() override {
        // The model's own coroutines must end before it goes.
        loop.drain();
        statusItem.reset();
        panel.reset();
        menu.reset();
        model.reset();
        ViewFixture::TearDown();
    }

    /// The tray item, looking for a tray through `chosen` (else the fake detection); the model's
    /// request to close the menu closes its panel.
    void makeStatusItem(std::shared_ptr<StatusItemHostDetecting> chosen = nullptr,
                        bool opensWindowAtLaunch = true) {
        StatusItemController::Dependencies dependencies;
        dependencies.opensWindowAtLaunch = opensWindowAtLaunch;
        dependencies.detection = chosen ? std::move(chosen) : detection;
        dependencies.makeHost = [this](StatusItemHostDetecting::Kind kind) {
            auto made = std::make_unique<FakeTrayHost>();
            made->kind = kind;
            host = made.get();
            ++hostsMade;
            return made;
        };
        dependencies.isSetupOpen = [this] { return setupOpen; };
        dependencies.pointer = [this] { return std::optional<QPoint>(pointer); };
        dependencies.now = [this] { return now; };
        dependencies.ink = [] { return std::optional<QColor>(Qt::black); };
        dependencies.isPaused = [this] { return model->isPaused(); };
        statusItem = std::make_unique<StatusItemController>(
            model->organizations(), *menu, [this]() -> StatusPanel* { return panel.get(); },
            std::move(dependencies));
        QObject::connect(model.get(), &AppModel::isPausedChanged, statusItem.get(),
                         &StatusItemController::redrawIcon);
        QObject::connect(model.get(), &AppModel::menuCloseRequested, statusItem.get(),
                         &StatusItemController::closeMenu);
    }

    static Enrollment enrollment(const std::string& deviceId, const std::string& name,
                                 const std::string& server = "https://velto.example") {
        return {VeltoServer::fromAddress(server),
                deviceId,
                {"org-" + deviceId, name, std::nullopt},
                {"ana", std::string("Ana Lima"), std::string("ana@acme.example"), std::nullopt}};
    }

    void adopt(const std::string& deviceId, const std::string& name) {
        model->organizations().addAndConnect(enrollment(deviceId, name), std::make_shared<FixedSigningKey>());
        loop.drain();
    }

    /// Opens the panel from the tray and lets its fade end.
    void openPanel() {
        host->click();
        settle();
        ASSERT_TRUE(panel->isVisible());
    }

    /// Claude Code signed in, Codex signed out and Muse not installed, in an open panel.
    void openWithHarnesses() {
        services->detected = {
            HarnessStatus::installed(HarnessKind::claudeCode, "/bin/claude", "2.1.4", LoginState::signedIn),
            HarnessStatus::installed(HarnessKind::codex, "/bin/codex", std::nullopt, LoginState::signedOut),
            HarnessStatus::notInstalled(HarnessKind::muse)};
        loop.run(model->harnesses().refresh());
        makeStatusItem();
        openPanel();
        layOut(panel->window());
    }

    /// Positioners lay out at the window's next polish, whose time the render timer decides: a grab
    /// polishes now, and the panel then follows the card's new height.
    void layOut(QQuickWindow* window) {
        if (!window)
            return;
        window->grabWindow();
        settle();
    }

    void settle() {
        loop.drain();
        // The first show waits for the content, made in steps over the event loop's turns.
        if (panel && panel->isLoading()) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !panel->isLoading(); }));
            // Its fade starts its timer at the loop's next turn.
            loop.drain();
        }
        animations.advanceBy(500);
        QCoreApplication::processEvents();
        loop.drain();
    }

    /// The item of that name in the window's item tree (delegates and open popups included).
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (auto* child : root->childItems()) {
            if (auto* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const {
        auto* window = panel->window();
        return window ? find(window->contentItem(), name) : nullptr;
    }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->isVisible());
        auto* window = target->window();
        layOut(window);
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window, button, {}, centre);
        settle();
    }

    /// The focus goes to another application's window: Qt then has no focus window of ours.
    static void focusAnotherApplication() {
        QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    /// The tooltip of the item of that name, set to show without the pointer's wait.
    QObject* immediateTooltip(const QString& name) const {
        auto* owner = item(name);
        auto* tip = owner ? owner->findChild<QObject*>("tooltip") : nullptr;
        if (tip)
            tip->setProperty("delay", 0);
        return tip;
    }

    /// A popup's entry, found in the window's overlay once the popup is open.
    QQuickItem* entry(const QString& name) const { return item(name); }

    ManualAnimationDriver animations;
    std::shared_ptr<TestServices> services = std::make_shared<TestServices>(loop);
    std::unique_ptr<AppModel> model;
    std::shared_ptr<RecordingUrlOpening> urls = std::make_shared<RecordingUrlOpening>();
    int quits = 0;
    int loginSettingsShown = 0;
    bool compositing = false;
    /// Where the pointer is.
    QPoint pointer{600, 10};
    std::unique_ptr<StatusMenuPresenter> menu;
    std::unique_ptr<MenuPanel> panel;
    std::shared_ptr<FakeTrayDetection> detection = std::make_shared<FakeTrayDetection>();
    FakeTrayHost* host = nullptr;
    int hostsMade = 0;
    /// Whether the setup window is open.
    bool setupOpen = false;
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    std::unique_ptr<StatusItemController> statusItem;
    /// Screens the panel is placed on, in place of the offscreen ones.
    std::optional<std::vector<PanelPlacement::Screen>> screens;
};

} // namespace velto::testing
