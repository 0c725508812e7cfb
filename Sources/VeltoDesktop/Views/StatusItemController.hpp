#pragma once

#include "VeltoDesktop/Desktop/StatusItemHost.hpp"
#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDesktop/Views/StatusPanel.hpp"
#include "VeltoDevice/Connection/OverallConnection.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velto {

class OrganizationsModel;
class StatusMenuPresenter;

/// The tray item and its panel. The host is chosen by our own checks: with a tray, its icon follows
/// the overall connection and the panel always opens at the icon's last place (its geometry, else
/// where the tray says, or the pointer is, at a click), a click on the icon closes the open panel or
/// brings it forward from under another window of ours; without one, the panel's content is a
/// normal window, which opens at launch when asked to, when the agent is brought forward, and by
/// itself when an organization comes to need attention. A tray that goes while the agent runs leaves
/// it as without one (the icon stays made, for a tray that comes back to take up); a tray that comes
/// takes over from the window, and a tray of another kind (a StatusNotifier host in place of an XEmbed
/// tray, or the reverse) gets an item made again for it. While the setup window is open nothing opens by
/// itself over it: an opening held back for it happens when it closes, if the user is still needed then.
/// Besides what the detection reports, a tray is looked for again every
/// 2 s while the window is shown (nothing ticks once it is closed: its next showing looks first). The
/// panel closes when focus leaves
/// the application (a click in any window of ours, the setup window's included, keeps it open), on
/// Escape (one with no confirmation to cancel), when a screen goes, and through the model's
/// `closeMenu`; a tray click within 300 ms of a focus close was that close's own click, not a reopen.
/// A page of the menu's that no browser took, or a refused install of the command, opens the panel
/// again, to show what to do by hand. Main thread.
class StatusItemController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds recheckInterval{2000};
    static constexpr std::chrono::milliseconds closingClickWindow{300};

    struct Dependencies {
        std::shared_ptr<StatusItemHostDetecting> detection;
        /// The item for a tray of that kind.
        std::function<std::unique_ptr<StatusItemHost>(StatusItemHostDetecting::Kind)> makeHost;
        /// The pointer's position, for trays that give no geometry; nothing where it is unknown.
        std::function<std::optional<QPoint>()> pointer;
        /// Monotonic time, for the closing click.
        std::function<std::chrono::steady_clock::time_point()> now;
        BrandArtwork artwork;
        /// The tray's ink, asked each time the icon is drawn; nothing where it is unknown (the drawing
        /// as it stands, white inside a black outline).
        std::function<std::optional<QColor>()> ink;
        /// Whether the window opens at once where there is no tray at launch (not for a start at login,
        /// nor while setup is unfinished and its own window opens).
        bool opensWindowAtLaunch = true;
        /// Whether the user paused reviews (the icon is drawn again through `redrawIcon` when it changes).
        std::function<bool()> isPaused;
        /// Whether the setup window is open (or asked for), which keeps the focus; `setupClosed` says
        /// when it is no longer.
        std::function<bool()> isSetupOpen;
    };

    /// The panel is asked for at its first use (a click, or the window that stands in for the tray);
    /// nothing from `panel` leaves the item without one, as without a display.
    StatusItemController(OrganizationsModel& organizations, StatusMenuPresenter& menu,
                         std::function<StatusPanel*()> panel, Dependencies dependencies,
                         QObject* parent = nullptr);
    ~StatusItemController() override;

    /// Whether the status item is in the tray (else its content is a window).
    bool hasTray() const { return host_ != nullptr && !trayLeft_; }
    StatusItemHost* host() const { return host_.get(); }

    /// A click on the tray icon.
    void toggle();
    void open();
    /// The closing steps: the panel goes, its confirmations with it.
    void close();
    /// The model's `closeMenu`: the closing steps, and nothing at all before the panel exists.
    void closeMenu();
    /// A second launch from the desktop entry: the window comes forward (without a tray).
    void bringForward();
    /// Looks for a tray again; the timer calls it every 2 s while the window stands in for one.
    void recheck();
    /// What the detection reports: a tray came (taken up) or went (left).
    void trayChanged();
    /// Whether the 2 s look for a tray runs.
    bool isLookingForTray() const { return recheckTimer_.isActive(); }
    /// Draws the icon again, in the tray's ink of now, and hands it to the tray again.
    void redrawIcon();
    /// The bars' colours are changing: the icon goes to the tray without its themed name until
    /// `barColoursSettled`, which hands it over by name again (and draws it in the tray's ink of now),
    /// so that a host that recolours it on a new name only recolours it for its bar of now.
    void barColoursChanging();
    void barColoursSettled();
    /// The setup window closed: the window held back for it opens if the user is still needed.
    void setupClosed();
    /// The setup window closed at the end of setup: without a tray, the menu's window opens, or nothing
    /// of the agent would be left on screen.
    void setupFinished();

Q_SIGNALS:
    /// The status item went into a tray (at launch or later), or out of the one it was in.
    void trayTaken();
    void trayLeft();

private:
    using Kind = StatusItemHostDetecting::Kind;

    /// Makes the tray's host (or goes back into it) when a tray is there now; true when there is one.
    bool takeUpTray();
    /// Goes into a tray of that kind (none: no tray), with an item made for its kind.
    bool takeUp(Kind kind);
    Kind detectedKind() const;
    /// Whether something needs the user: an organization needs attention.
    bool needsUser() const;
    void showWindow();
    /// Opens the window when nothing asked for it, unless the setup window is open (then held back).
    void showWindowByItself();
    /// Opens the panel; `byPointer` when a click on the icon asked for it.
    void openFrom(bool byPointer);
    /// Where the panel opens: the tray's geometry of the icon, else the last place a click gave.
    std::optional<QRect> iconPlace(bool byClick);
    void updateIcon();
    void focusChanged(QWindow* focused);
    /// The panel, made at the first call; nothing where it cannot be made.
    StatusPanel* panel();
    /// Whether the panel is made and shown (in `mode`, when given).
    bool isShown(std::optional<StatusPanel::Mode> mode = std::nullopt) const;

    QPointer<OrganizationsModel> organizations_;
    StatusMenuPresenter& menu_;
    std::function<StatusPanel*()> makePanel_;
    QPointer<StatusPanel> panel_;
    Dependencies dependencies_;
    std::unique_ptr<StatusItemHost> host_;
    Kind hostKind_ = Kind::none;
    QTimer recheckTimer_;
    /// The tray the host was made for has gone.
    bool trayLeft_ = false;
    /// The window would have opened by itself while the setup window was open.
    bool heldBack_ = false;
    std::optional<StatusIconPresentation::State> iconShown_;
    OverallConnection shown_ = OverallConnection::notEnrolled;
    std::optional<std::chrono::steady_clock::time_point> focusClosedAt_;
    /// The icon's last place, as the tray gave it (its geometry, or a click's place).
    std::optional<QRect> iconPlace_;
};

} // namespace velto
