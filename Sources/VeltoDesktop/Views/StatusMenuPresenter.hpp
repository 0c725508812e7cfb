#pragma once

#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Views/OrganizationListPresenter.hpp"
#include "VeltoDesktop/Views/StatusMenuPresentation.hpp"
#include "VeltoDevice/Enrollment/HarnessKind.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace velto {

class AppModel;

/// What the status menu binds to: the header, the organization card, the setup card, the harness
/// card and the commands, each from its presentation of the model; and the actions its controls call,
/// which run in the model's tasks. Every command but the open-at-login switch and quitting closes the
/// menu first. A page that no browser opens brings the menu back with its address to open by hand, a
/// refused install of the command with the refusal and the command to run by hand. Main thread.
class StatusMenuPresenter final : public QObject {
    Q_OBJECT
    /// hasUser, name, secondLine, initial, avatar, tooltip.
    Q_PROPERTY(QVariantMap header READ header NOTIFY headerChanged)
    Q_PROPERTY(QObject* organizations READ organizations CONSTANT)
    /// Empty, or title and explanation.
    Q_PROPERTY(QVariantMap setupCard READ setupCard NOTIFY commandsChanged)
    Q_PROPERTY(QString pendingUpdate READ pendingUpdate NOTIFY commandsChanged)
    /// Each: title, shortcut, isChecked, isEnabled, refusal, byHand.
    Q_PROPERTY(QVariantList commands READ commands NOTIFY commandsChanged)
    /// Each: kind (raw value), label, value, tone (0 normal, 1 attention, 2 muted), isInstalled,
    /// failure, switchTitle, accessibleDescription.
    Q_PROPERTY(QVariantList harnesses READ harnesses NOTIFY harnessesChanged)
    Q_PROPERTY(QString harnessPlaceholder READ harnessPlaceholder NOTIFY harnessesChanged)
    /// The address of the last page that no browser opened, until the panel closes; else empty.
    Q_PROPERTY(QString unopenedPage READ unopenedPage NOTIFY unopenedPageChanged)

public:
    /// `urls` opens the menu's pages; `quit` ends the application; `openLoginItemSettings` shows where
    /// the desktop lists what opens at login.
    StatusMenuPresenter(AppModel& model, std::shared_ptr<UrlOpening> urls, std::function<void()> quit,
                        std::function<void()> openLoginItemSettings, QObject* parent = nullptr);

    QVariantMap header() const;
    QObject* organizations() { return &organizationList_; }
    OrganizationListPresenter& organizationList() { return organizationList_; }
    QVariantMap setupCard() const;
    QString pendingUpdate() const;
    QVariantList commands() const;
    QVariantList harnesses() const;
    QString harnessPlaceholder() const;
    QString unopenedPage() const { return unopenedPage_; }

    /// The header's card: closes the menu, then opens the first organization's server.
    Q_INVOKABLE void openDashboard();
    Q_INVOKABLE void runCommand(int index);
    /// The setup card's "Get Started…".
    Q_INVOKABLE void getStarted();
    /// "Copy Version" of a harness row: the pasteboard holds exactly the row's copy text.
    Q_INVOKABLE void copyVersion(int index);
    /// The add-on switch of a harness row.
    Q_INVOKABLE void toggleAgent(int index);
    /// The keyboard shortcuts: Ctrl+P pauses or resumes, Ctrl+Q quits.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void quit();

    /// The object name of the control that takes the keys when the panel opens: the first
    /// organization's actions button; without one, "Get Started…" of the setup card (always shown
    /// then); else the first command that can be pressed.
    Q_INVOKABLE QString firstFocus() const;
    /// Whether the panel opens from a click on the tray icon (its first control then takes the keys
    /// without the ring, as a click's keys do), or otherwise (a launch, the keys, by itself). Set
    /// before each opening.
    bool isOpenedByPointer() const { return isOpenedByPointer_; }
    void setOpenedByPointer(bool byPointer) { isOpenedByPointer_ = byPointer; }

    /// Called when the panel opens: the harnesses, the login item and the command are read again.
    void panelOpened();
    void panelClosed();

Q_SIGNALS:
    void headerChanged();
    void commandsChanged();
    void harnessesChanged();
    void unopenedPageChanged();
    /// What the menu started after closing failed where only the menu tells it (a page no browser
    /// took, a refused install of the command): the menu shows again.
    void asksToBeShown();
    /// A sentence for a screen reader to hear now, where no focus says it: reviews paused or resumed,
    /// and a refusal or a page no browser took as it appears.
    void spoken(const QString& sentence);

private:
    void clearUnopened();
    StatusMenuPresentation::Input menuInput() const;
    /// Whether this copy can add its add-ons to the harnesses.
    bool offersAddOns() const;
    bool worksWith(HarnessKind kind) const;
    void showUnopened(const std::string& page);

    QPointer<AppModel> model_;
    std::shared_ptr<UrlOpening> urls_;
    std::function<void()> quit_;
    std::function<void()> openLoginItemSettings_;
    OrganizationListPresenter organizationList_;
    QString unopenedPage_;
    bool isOpenedByPointer_ = false;
};

} // namespace velto
