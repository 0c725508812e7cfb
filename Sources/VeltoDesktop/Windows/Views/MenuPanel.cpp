#include "VeltoDesktop/Windows/Views/MenuPanel.hpp"

#include "VeltoDesktop/Desktop/FixedSizeWindows.hpp"
#include "VeltoDesktop/Desktop/WindowFront.hpp"
#include "VeltoDesktop/Desktop/X11Connection.hpp"
#include "VeltoDesktop/Desktop/X11TaskbarHint.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/FocusInView.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QScreen>
#include <cmath>

namespace velto {

namespace {

/// The window's least and largest size, both `size`: tiling window managers float such a window, and
/// no frame offers to maximise it. Set only when they change: each is a round trip to the window
/// manager.
void fixSize(QWindow& window, QSize size) {
    if (window.minimumSize() == size && window.maximumSize() == size)
        return;
    // Whichever bound the other would cross first.
    if (size.width() > window.maximumSize().width() || size.height() > window.maximumSize().height()) {
        window.setMaximumSize(size);
        window.setMinimumSize(size);
    } else {
        window.setMinimumSize(size);
        window.setMaximumSize(size);
    }
}

} // namespace

MenuPanel::Dependencies MenuPanel::system() {
    Dependencies dependencies;
    const auto platform = QGuiApplication::platformName();
    const bool isWayland = platform.startsWith(QLatin1String("wayland"));
    dependencies.isCompositing = [isWayland] { return isWayland || X11Connection::hasCompositor(); };
    dependencies.placesWindows = !isWayland;
    dependencies.screens = &MenuPanel::systemScreens;
    return dependencies;
}

std::vector<PanelPlacement::Screen> MenuPanel::systemScreens() {
    std::vector<PanelPlacement::Screen> screens;
    const auto* primary = QGuiApplication::primaryScreen();
    for (const auto* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry(), screen == primary});
    return screens;
}

MenuPanel::MenuPanel(ViewEngine& views, StatusMenuPresenter& menu, Dependencies dependencies, QObject* parent)
    : StatusPanel(parent), views_(views), menu_(menu), dependencies_(std::move(dependencies)) {}

/// Hands the panel its content once made, or why it could not be.
class MenuPanel::ContentIncubator final : public QQmlIncubator {
public:
    explicit ContentIncubator(MenuPanel& panel) : QQmlIncubator(QQmlIncubator::Asynchronous), panel_(panel) {}

    /// Ends a making still under way and deletes what it made. Left alone, it would go on past the
    /// engine, its bindings still watching the presenters, and be evaluated when they go.
    void abandon() {
        if (!isLoading())
            return;
        abandoned_ = true;
        if (made_) {
            // Every object is made and only bindings are left: ending it leaves no creation half-done.
            forceCompletion();
            delete made_.data();
        } else {
            clear();
        }
    }

protected:
    void setInitialState(QObject* root) override {
        made_ = root;
        QQmlIncubator::setInitialState(root);
    }
    void statusChanged(Status status) override {
        if (abandoned_)
            return;
        if (status == Ready)
            panel_.contentMade(object());
        else if (status == Error)
            panel_.contentFailed(errors());
    }

private:
    MenuPanel& panel_;
    // The content's root, once all its objects are made.
    QPointer<QObject> made_;
    bool abandoned_ = false;
};

MenuPanel::~MenuPanel() {
    if (incubator_)
        incubator_->abandon();
}

void MenuPanel::make() {
    auto& engine = views_.engine();
    view_ = std::make_unique<QQuickView>(&engine, nullptr);
    AccessibleControls::tellFocusWhenActive(*view_);
    connect(&menu_, &StatusMenuPresenter::spoken, &views_.announcer(), &Announcer::say);
    views_.sceneGraph().watch(*view_);
    // A window that is not see-through is cleared in the window's colour, whichever the desktop has now.
    connect(&views_.palette(), &ViewPalette::changed, view_.get(), [this] {
        if (!transparent_)
            view_->setColor(views_.palette().window());
    });
    view_->setTitle(UserTexts::panelWindowTitle());
    view_->setResizeMode(QQuickView::SizeViewToRootObject);
    FocusInView::follow(*view_);
    FixedSizeWindows::keep(*view_);
    // Compiled on the engine's loading thread and made in steps, so that the first opening never holds
    // the GUI thread for the whole content: the panel shows once it is made.
    component_ = new QQmlComponent(&engine, view_.get());
    connect(component_, &QQmlComponent::statusChanged, this, &MenuPanel::contentLoaded);
    component_->loadUrl(contentUrl(), QQmlComponent::Asynchronous);
}

QUrl MenuPanel::contentUrl() {
    return QUrl(QStringLiteral("qrc:/Velto/Views/PanelContent.qml"));
}

void MenuPanel::contentLoaded() {
    if (incubator_ || !component_ || component_->isLoading() || component_->isNull())
        return;
    if (component_->isError())
        return contentFailed(component_->errors());
    incubator_ = std::make_unique<ContentIncubator>(*this);
    incubator_->setInitialProperties({{"menu", QVariant::fromValue(static_cast<QObject*>(&menu_))},
                                      {"panel", QVariant::fromValue(static_cast<QObject*>(this))}});
    component_->create(*incubator_);
}

void MenuPanel::contentMade(QObject* root) {
    view_->setContent(contentUrl(), component_, root);
    content_ = view_->rootObject();
    if (!content_)
        return contentFailed({});
    // Queued: placing sets the cap, which the content's height binding reads.
    connect(content_, &QQuickItem::implicitHeightChanged, this, &MenuPanel::fit, Qt::QueuedConnection);
    connect(content_, &QQuickItem::implicitWidthChanged, this, &MenuPanel::fit, Qt::QueuedConnection);
    // The content's height is capped at the last placement's: a card that grows past it is heard from
    // the card itself.
    if (auto* card = content_->findChild<QQuickItem*>(QStringLiteral("statusMenu")))
        connect(card, &QQuickItem::implicitHeightChanged, this, &MenuPanel::fit, Qt::QueuedConnection);
    if (wanted_)
        present();
}

void MenuPanel::contentFailed(const QList<QQmlError>& errors) {
    failed_ = true;
    wanted_ = false;
    for (const auto& error : errors)
        qWarning("the panel cannot be shown: %s", qPrintable(error.toString()));
}

void MenuPanel::show(Mode mode, std::optional<QRect> anchor) {
    mode_ = mode;
    anchor_ = anchor;
    if (views_.sceneGraph().hasFailed())
        return;
    if (!view_)
        make();
    if (failed_)
        return;
    wanted_ = true;
    if (content_)
        present();
}

void MenuPanel::present() {
    if (views_.sceneGraph().hasFailed())
        return;
    const bool transparent =
        mode_ == Mode::panel && dependencies_.isCompositing && dependencies_.isCompositing();
    if (mode_ == Mode::panel)
        view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    else
        view_->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // A panel is no window of its own to the taskbar or the pager; the window that stands in for the
    // tray is.
    X11TaskbarHint::setSkipsTaskbar(*view_, mode_ == Mode::panel);
    transparent_ = transparent;
    view_->setColor(transparent ? QColor(Qt::transparent) : views_.palette().window());
    content_->setProperty("hasShadow", transparent);
    fit();
    QMetaObject::invokeMethod(content_, "fadeIn");
    bringToFront(*view_);
    // A screen reader hears the panel open, and Return acts without a Tab first.
    QMetaObject::invokeMethod(content_, "takeFirstKeys", Q_ARG(QVariant, menu_.firstFocus()),
                              Q_ARG(QVariant, menu_.isOpenedByPointer()));
}

void MenuPanel::fit() {
    if (!view_ || !content_)
        return;
    const int margin = content_->property("margin").toInt();
    const bool placed =
        mode_ == Mode::panel && dependencies_.placesWindows && anchor_ && dependencies_.screens;
    const auto screens = placed ? dependencies_.screens() : std::vector<PanelPlacement::Screen>();
    // As wide as its texts' size asks, as far as the work area holds it with its gaps.
    std::optional<QRect> area;
    if (placed) {
        if (const auto index = PanelPlacement::screenFor(*anchor_, screens))
            area = screens[*index].available;
    } else if (const auto* screen = view_->screen()) {
        area = screen->availableGeometry();
    }
    const int widthCap = area ? std::max(1, area->width() - 2 * PanelPlacement::edgeGap) : 100000;
    if (content_->property("widthCap").toInt() != widthCap)
        content_->setProperty("widthCap", widthCap);
    const int cardWidth = static_cast<int>(std::ceil(content_->property("cardWidth").toDouble()));
    // The card's own height, before any cap.
    const auto* card = content_->findChild<QQuickItem*>(QStringLiteral("statusMenu"));
    const int cardHeight = card ? static_cast<int>(std::ceil(card->implicitHeight())) : 0;
    const QSize cardSize(cardWidth, cardHeight);
    if (placed) {
        placement_ = PanelPlacement::place(*anchor_, cardSize, margin, screens);
        if (content_->property("heightCap").toInt() != placement_->cardHeight)
            content_->setProperty("heightCap", placement_->cardHeight);
        // The window belongs to the screen it is placed on (its pixel ratio comes from there).
        const auto centre = placement_->frame.center();
        for (auto* screen : QGuiApplication::screens()) {
            if (screen->geometry().contains(centre) && view_->screen() != screen) {
                view_->setScreen(screen);
                break;
            }
        }
        fixSize(*view_, placement_->frame.size());
        view_->setGeometry(placement_->frame);
    } else {
        content_->setProperty("heightCap", 100000);
        const QSize size(cardWidth + 2 * margin, cardHeight + 2 * margin);
        fixSize(*view_, size);
        view_->resize(size);
    }
}

void MenuPanel::escape() {
    // The confirmation's Cancel answers Escape before the panel does.
    auto& organizations = menu_.organizationList();
    if (!organizations.confirmation().isEmpty()) {
        organizations.cancel();
        return;
    }
    Q_EMIT escapePressed();
}

void MenuPanel::hide() {
    wanted_ = false;
    if (!view_)
        return;
    // A panel that goes takes the keys with it: a screen reader says nothing of it by itself.
    if (view_->isVisible())
        views_.announcer().say(UserTexts::menuClosed());
    view_->hide();
}

bool MenuPanel::isVisible() const {
    // A show that waits for the content counts as shown, so that the tray's next click closes it.
    return (view_ && view_->isVisible()) || (wanted_ && isLoading());
}

} // namespace velto
