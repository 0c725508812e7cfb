#include "VeltoDesktop/Views/StatusItemController.hpp"

#include "VeltoDesktop/Model/OrganizationsModel.hpp"
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

namespace velto {

StatusItemController::StatusItemController(OrganizationsModel& organizations, StatusMenuPresenter& menu,
                                           std::function<StatusPanel*()> panel, Dependencies dependencies,
                                           QObject* parent)
    : QObject(parent), organizations_(&organizations), menu_(menu), makePanel_(std::move(panel)),
      dependencies_(std::move(dependencies)) {
    connect(&organizations, &OrganizationsModel::rowsChanged, this, &StatusItemController::updateIcon);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &StatusItemController::focusChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
        if (isShown(StatusPanel::Mode::panel))
            close();
    });
    connect(&menu, &StatusMenuPresenter::asksToBeShown, this, [this] {
        if (!isShown())
            open();
    });
    recheckTimer_.setInterval(recheckInterval);
    connect(&recheckTimer_, &QTimer::timeout, this, &StatusItemController::recheck);
    if (dependencies_.detection) {
        dependencies_.detection->onChange([self = QPointer<StatusItemController>(this)] {
            if (self)
                self->trayChanged();
        });
    }
    // The first overall state, before the rows change: one that needs the user opens the window below.
    shown_ = organizations.overallConnection();
    // Without a tray, the content opens as a normal window when asked to, or when it is needed.
    if (!takeUpTray() && (dependencies_.opensWindowAtLaunch || needsUser()))
        showWindowByItself();
}

StatusItemController::~StatusItemController() = default;

StatusPanel* StatusItemController::panel() {
    if (!panel_ && makePanel_) {
        panel_ = makePanel_();
        if (panel_)
            connect(panel_, &StatusPanel::escapePressed, this, &StatusItemController::close);
    }
    return panel_;
}

bool StatusItemController::isShown(std::optional<StatusPanel::Mode> mode) const {
    return panel_ && panel_->isVisible() && (!mode || panel_->mode() == *mode);
}

void StatusItemController::recheck() {
    // Nothing ticks while no window is open; the window's next showing looks again.
    if (!takeUpTray() && !isShown())
        recheckTimer_.stop();
}

void StatusItemController::trayChanged() {
    if (takeUp(detectedKind()))
        return;
    if (!host_ || trayLeft_)
        return;
    // The icon stays made: Qt puts it into a tray that comes back, and takeUpTray goes back with it.
    trayLeft_ = true;
    if (isShown(StatusPanel::Mode::panel))
        close();
    Q_EMIT trayLeft();
    if (needsUser())
        showWindowByItself();
}

bool StatusItemController::needsUser() const {
    return shown_ == OverallConnection::needsAttention;
}

StatusItemController::Kind StatusItemController::detectedKind() const {
    return dependencies_.detection ? dependencies_.detection->kind() : Kind::none;
}

bool StatusItemController::takeUpTray() {
    if (host_ && !trayLeft_)
        return true;
    return takeUp(detectedKind());
}

bool StatusItemController::takeUp(Kind kind) {
    if (kind == Kind::none)
        return false;
    if (host_ && !trayLeft_ && kind == hostKind_)
        return true;
    // An item of the other kind is never shown by this tray (Qt's XEmbed icon by a StatusNotifier host,
    // or ours by an XEmbed tray): it goes, and one is made for this tray.
    if (host_ && kind != hostKind_) {
        // The panel goes with the icon it opened at.
        if (isShown(StatusPanel::Mode::panel))
            close();
        host_.reset();
    }
    if (!host_) {
        if (!dependencies_.makeHost)
            return false;
        host_ = dependencies_.makeHost(kind);
        if (!host_)
            return false;
        hostKind_ = kind;
        connect(host_.get(), &StatusItemHost::activated, this, &StatusItemController::toggle);
        iconPlace_.reset();
    }
    // A tray that comes again may put the icon elsewhere.
    if (trayLeft_)
        iconPlace_.reset();
    trayLeft_ = false;
    recheckTimer_.stop();
    iconShown_.reset();
    updateIcon();
    // The window stood in for the tray; the tray takes over.
    if (isShown(StatusPanel::Mode::window))
        close();
    Q_EMIT trayTaken();
    return true;
}

void StatusItemController::showWindowByItself() {
    // The setup window keeps the focus: nothing of ours opens over it by itself.
    if (dependencies_.isSetupOpen && dependencies_.isSetupOpen()) {
        heldBack_ = true;
        return;
    }
    showWindow();
}

void StatusItemController::setupClosed() {
    if (std::exchange(heldBack_, false) && !hasTray() && needsUser() && !isShown())
        showWindow();
}

void StatusItemController::setupFinished() {
    heldBack_ = false;
    if (!hasTray() && !isShown())
        showWindow();
}

void StatusItemController::showWindow() {
    heldBack_ = false;
    recheckTimer_.start();
    auto* shown = panel();
    if (!shown)
        return;
    menu_.setOpenedByPointer(false);
    shown->show(StatusPanel::Mode::window, std::nullopt);
    menu_.panelOpened();
}

void StatusItemController::updateIcon() {
    if (!organizations_)
        return;
    const auto previous = shown_;
    shown_ = organizations_->overallConnection();
    // Without a tray, an organization that comes to need attention brings the window up by itself.
    if (!hasTray() && needsUser() && previous != shown_ && !isShown())
        showWindowByItself();
    std::vector<ConnectionState> connections;
    for (const auto& row : organizations_->rows())
        connections.push_back(row.state);
    const auto state =
        StatusIconPresentation::state(connections, dependencies_.isPaused && dependencies_.isPaused());
    if (!host_ || iconShown_ == state)
        return;
    iconShown_ = state;
    StatusIconPresentation presentation(state);
    const auto ink = dependencies_.ink ? dependencies_.ink() : std::nullopt;
    host_->setNeedsAttention(presentation.needsAttention);
    host_->show(presentation.icon(dependencies_.artwork, ink), QString::fromStdString(presentation.label));
}

void StatusItemController::redrawIcon() {
    iconShown_.reset();
    updateIcon();
}

void StatusItemController::barColoursChanging() {
    if (host_)
        host_->withdrawName(true);
}

void StatusItemController::barColoursSettled() {
    if (host_)
        host_->withdrawName(false);
    redrawIcon();
}

void StatusItemController::toggle() {
    if (isShown()) {
        // A panel under another window of ours is out of view: the click brings it forward.
        if (panel_->isCovered())
            panel_->raise();
        else
            close();
        return;
    }
    if (focusClosedAt_ && dependencies_.now && dependencies_.now() - *focusClosedAt_ <= closingClickWindow) {
        // The click that took focus from the panel closed it already.
        focusClosedAt_.reset();
        return;
    }
    openFrom(true);
}

void StatusItemController::open() {
    openFrom(false);
}

void StatusItemController::openFrom(bool byPointer) {
    focusClosedAt_.reset();
    // A tray that came while no window was open is taken up now.
    if (!takeUpTray()) {
        showWindow();
        return;
    }
    const auto anchor = iconPlace(byPointer);
    auto* shown = panel();
    if (!shown)
        return;
    menu_.setOpenedByPointer(byPointer);
    shown->show(StatusPanel::Mode::panel, anchor);
    menu_.panelOpened();
}

std::optional<QRect> StatusItemController::iconPlace(bool byClick) {
    if (auto geometry = host_->geometry())
        iconPlace_ = *geometry;
    else if (byClick) {
        // The pointer is on the icon at its click, where the tray says no place of its own.
        auto point = host_->clickPlace();
        if (!point && dependencies_.pointer)
            point = dependencies_.pointer();
        if (point)
            iconPlace_ = QRect(*point, QSize(1, 1));
    }
    // Any other opening (a page no browser took, a start from the menu's entry) goes where the icon
    // was last seen, never to the pointer; before any, the panel guesses.
    return iconPlace_;
}

void StatusItemController::close() {
    if (panel_)
        panel_->hide();
    menu_.panelClosed();
}

void StatusItemController::closeMenu() {
    if (!panel_ || !panel_->exists())
        return;
    close();
}

void StatusItemController::bringForward() {
    open();
}

void StatusItemController::focusChanged(QWindow* focused) {
    if (!isShown(StatusPanel::Mode::panel))
        return;
    // Qt reports only the application's own windows: any of them (the setup window that comes up at
    // launch, the enrollment window, the panel's popups) keeps the panel; no window at all means
    // the focus went to another application.
    if (focused)
        return;
    close();
    if (dependencies_.now)
        focusClosedAt_ = dependencies_.now();
}

} // namespace velto
