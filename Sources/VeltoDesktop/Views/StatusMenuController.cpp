/*
 * Turns the panel model into maps and lists for the menu's views, and carries the menu's actions
 * back to the model. Each getter rebuilds its result from the model on every call. Model signals
 * are re-sent as this object's change signals, so the views read again. Pages open through a
 * ReportingUrlOpening: an unopened page is stored and pageNotOpened is emitted. panelClosed clears
 * that page and the organization list's confirmations.
 */
#include "VeltoDesktop/Views/StatusMenuController.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/DisplayText.hpp"
#include "VeltoDesktop/Views/HarnessPresentation.hpp"
#include "VeltoDesktop/Views/ProfileBadge.hpp"
#include "VeltoDesktop/Views/ReportingUrlOpening.hpp"
#include "VeltoDesktop/Views/StatusMenuPresentation.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace velto {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Calls a std::function only when it holds a target, so an empty quit or settings callback does
// nothing.
template <typename Function> void call(const Function& function) {
    if (function)
        function();
}

} // namespace

// The report captures a QPointer rather than a raw this, so a report that arrives after
// destruction is dropped. organizationList_ is given the reporting opener, so its pages are
// reported too.
StatusMenuController::StatusMenuController(PanelModel& model, std::shared_ptr<UrlOpening> urls,
                                           std::function<void()> quit,
                                           std::function<void()> openLoginItemSettings, QObject* parent)
    : QObject(parent), model_(&model),
      urls_(std::make_shared<ReportingUrlOpening>(
          std::move(urls),
          [self = QPointer<StatusMenuController>(this)](const std::string& page) {
              if (self)
                  self->showUnopened(page);
          })),
      quit_(std::move(quit)), openLoginItemSettings_(std::move(openLoginItemSettings)),
      organizationList_(model, urls_) {
    // An organization change can alter both the header's user and the commands, so both signals go
    // out.
    connect(&model, &PanelModel::organizationsChanged, this, [this] {
        Q_EMIT headerChanged();
        Q_EMIT commandsChanged();
    });
    // Pausing and menu input affect only the commands.
    for (auto changed : {&PanelModel::isPausedChanged, &PanelModel::menuInputChanged})
        connect(&model, changed, this, &StatusMenuController::commandsChanged);
    connect(&model, &PanelModel::harnessesChanged, this, &StatusMenuController::harnessesChanged);
}

// With no organization, the map holds only hasUser set to false, so views must check it before
// reading any other key. Otherwise the first organization's enrolled user is shown.
QVariantMap StatusMenuController::header() const {
    if (!model_ || model_->organizations().empty())
        return {{"hasUser", false}};
    ProfileBadge badge(model_->organizations().front().enrollment.user);
    return {{"hasUser", true},
            {"name", badge.name},
            {"secondLine", badge.secondLine},
            {"initial", badge.initial},
            {"avatar", text(badge.avatarAddress)},
            {"tooltip", UserTexts::dashboardTooltip()}};
}

QVariantMap StatusMenuController::setupCard() const {
    if (!model_)
        return {};
    // An empty map means the presentation has no setup card.
    StatusMenuPresentation menu(model_->menuInput());
    if (!menu.setupCard)
        return {};
    return {{"title", text(menu.setupCard->title)}, {"explanation", text(menu.setupCard->explanation)}};
}

QString StatusMenuController::pendingUpdate() const {
    if (!model_)
        return {};
    StatusMenuPresentation menu(model_->menuInput());
    return menu.pendingUpdate ? DisplayText::line(*menu.pendingUpdate) : QString();
}

// Every key is present in each map: a missing shortcut becomes empty text and a missing refusal
// becomes an empty string.
QVariantList StatusMenuController::commands() const {
    QVariantList out;
    if (!model_)
        return out;
    StatusMenuPresentation menu(model_->menuInput());
    for (const auto& command : menu.commands)
        out.push_back(
            QVariantMap{{"title", text(command.title)},
                        {"shortcut", text(command.shortcut.value_or(""))},
                        {"isChecked", command.isChecked},
                        {"isEnabled", command.isEnabled},
                        {"refusal", command.refusal ? DisplayText::paragraph(*command.refusal) : QString()}});
    return out;
}

QVariantList StatusMenuController::harnesses() const {
    QVariantList out;
    if (!model_)
        return out;
    const bool offersAddOns = model_->offersAddOns();
    for (const auto& harness : model_->harnesses()) {
        HarnessPresentation presentation(harness);
        const std::string name(displayName(harness.kind));
        QString failure;
        auto outcome = model_->agentOutcomes().find(harness.kind);
        // failure is filled only when this kind's recorded outcome is failed, and then it holds
        // the reason.
        if (outcome != model_->agentOutcomes().end() &&
            outcome->second.kind == AgentIntegrationOutcome::Case::failed)
            failure =
                UserTexts::harnessAddFailed(text(name)) + DisplayText::paragraph(outcome->second.reason);
        QString switchTitle;
        // The same two checks gate toggleAgent.
        if (harness.installedTool() && offersAddOns)
            switchTitle = UserTexts::harnessSwitchTitle(text(name), model_->worksWith(harness.kind));
        // The tone is passed as an int. isInstalled is true for any tone except muted.
        out.push_back(QVariantMap{{"kind", text(std::string(rawValue(harness.kind)))},
                                  {"label", text(name)},
                                  {"value", DisplayText::line(presentation.value)},
                                  {"tone", static_cast<int>(presentation.tone)},
                                  {"isInstalled", presentation.tone != VersionTone::muted},
                                  {"failure", failure},
                                  {"switchTitle", switchTitle}});
    }
    return out;
}

// Empty while any harness is listed. The wording depends on whether detection is still running.
QString StatusMenuController::harnessPlaceholder() const {
    if (!model_ || !model_->harnesses().empty())
        return {};
    return UserTexts::harnessesPlaceholder(model_->isDetectingHarnesses());
}

void StatusMenuController::openDashboard() {
    if (!model_ || model_->organizations().empty())
        return;
    const auto url = model_->organizations().front().enrollment.server.baseURL();
    // The menu closes before the open. A page no browser takes comes back through showUnopened.
    model_->closeMenu();
    urls_->open(url);
}

void StatusMenuController::runCommand(int index) {
    if (!model_)
        return;
    // The same input feeds both the check and the command, so the index refers to the list
    // commands() built from that input.
    const auto input = model_->menuInput();
    StatusMenuPresentation menu(input);
    // An out-of-range index or a disabled command does nothing.
    if (index < 0 || index >= static_cast<int>(menu.commands.size()))
        return;
    const auto& command = menu.commands[static_cast<std::size_t>(index)];
    if (!command.isEnabled)
        return;
    const auto state = input.loginItemState;
    // Whether the menu closes depends on the action and the login item state, and it closes before
    // the action runs.
    if (StatusMenuPresentation::closesMenu(command.action, state))
        model_->closeMenu();
    switch (command.action) {
    case StatusMenuPresentation::Action::addOrganizations:
        // With no organization, adding does nothing.
        if (!model_->organizations().empty())
            urls_->open(model_->organizations().front().enrollment.server.macPairingPage());
        break;
    case StatusMenuPresentation::Action::togglePause:
        togglePause();
        break;
    case StatusMenuPresentation::Action::openAtLogin:
        // The login item state chooses between turning it on, turning it off, opening the
        // settings, or nothing.
        switch (StatusMenuPresentation::loginItemAction(state)) {
        case StatusMenuPresentation::LoginItemAction::turnOn:
            model_->setOpensAtLogin(true);
            break;
        case StatusMenuPresentation::LoginItemAction::turnOff:
            model_->setOpensAtLogin(false);
            break;
        case StatusMenuPresentation::LoginItemAction::openSettings:
            call(openLoginItemSettings_);
            break;
        case StatusMenuPresentation::LoginItemAction::nothing:
            break;
        }
        break;
    case StatusMenuPresentation::Action::installCommandLineTool:
        model_->installCommandLineTool();
        break;
    case StatusMenuPresentation::Action::quit:
        quit();
        break;
    }
}

void StatusMenuController::togglePause() {
    // Does nothing without an organization; otherwise flips the model's paused flag.
    if (!model_ || model_->organizations().empty())
        return;
    const bool paused = model_->isPaused();
    model_->setPaused(!paused);
}

void StatusMenuController::quit() {
    call(quit_);
}

void StatusMenuController::getStarted() {
    if (!model_)
        return;
    model_->closeMenu();
    model_->presentSetup();
}

void StatusMenuController::copyVersion(int index) {
    // Indexes into model_->harnesses(), the same list and order that harnesses() walks.
    if (!model_ || index < 0 || index >= static_cast<int>(model_->harnesses().size()))
        return;
    HarnessPresentation presentation(model_->harnesses()[static_cast<std::size_t>(index)]);
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text(presentation.copyText));
}

void StatusMenuController::toggleAgent(int index) {
    if (!model_ || index < 0 || index >= static_cast<int>(model_->harnesses().size()))
        return;
    const auto& harness = model_->harnesses()[static_cast<std::size_t>(index)];
    // Only an installed tool can be switched, and only while add-ons are offered.
    if (!harness.installedTool() || !model_->offersAddOns())
        return;
    model_->setWorksWith(harness.kind, !model_->worksWith(harness.kind));
}

void StatusMenuController::panelOpened() {
    if (!model_)
        return;
    // Each opening of the panel asks the model to refresh.
    model_->refresh();
}

void StatusMenuController::panelClosed() {
    organizationList_.clearConfirmations();
    // unopenedPageChanged goes out only when there was a page to clear.
    if (!unopenedPage_.isEmpty()) {
        unopenedPage_.clear();
        Q_EMIT unopenedPageChanged();
    }
}

void StatusMenuController::showUnopened(const std::string& page) {
    // Our own URL of a validated server: ASCII, shown and copied as it stands.
    const auto address = QString::fromStdString(page);
    // A repeated page emits no change, but pageNotOpened is emitted on every report, so listeners
    // hear each failure.
    if (address != unopenedPage_) {
        unopenedPage_ = address;
        Q_EMIT unopenedPageChanged();
    }
    Q_EMIT pageNotOpened();
}

} // namespace velto
