/*
 * Binds the model to the status menu's QML properties and actions. Each getter builds a fresh
 * StatusMenuPresentation from menuInput(), so rows are recomputed on every read and the model
 * holds the state; the constructor's connections turn model signals into headerChanged,
 * commandsChanged and harnessesChanged so bindings read again. Clicks come back by row index into
 * runCommand, which rebuilds the same presentation, closes the menu when closesMenu says so, then
 * acts, spawning longer work into the model's tasks. Opening URLs goes through
 * ReportingUrlOpening, whose failure callback records unopenedPage and asks for the menu again;
 * closing the panel clears it.
 */
#include "VeltoDesktop/Views/StatusMenuPresenter.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDesktop/Presentation/HarnessPresentation.hpp"
#include "VeltoDesktop/Presentation/ProfileBadge.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/ReportingUrlOpening.hpp"
#include "VeltoDesktop/Views/StatusMenuPresentation.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace velto {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Calls only when the function holds a target; invoking an empty std::function would throw
// bad_function_call.
template <typename Function> void call(const Function& function) {
    if (function)
        function();
}

} // namespace

// urls_ is declared before organizationList_, so it is built first and the list receives the
// reporting opener, not the raw one.
StatusMenuPresenter::StatusMenuPresenter(AppModel& model, std::shared_ptr<UrlOpening> urls,
                                         std::function<void()> quit,
                                         std::function<void()> openLoginItemSettings, QObject* parent)
    : QObject(parent), model_(&model),
      urls_(std::make_shared<ReportingUrlOpening>(
          std::move(urls),
          [self = QPointer<StatusMenuPresenter>(this)](const std::string& page) {
              // The callback holds a QPointer, so a failure reported after the presenter is gone
              // is dropped rather than reaching a destroyed object.
              if (self)
                  self->showUnopened(page);
          })),
      quit_(std::move(quit)), openLoginItemSettings_(std::move(openLoginItemSettings)),
      organizationList_(model, urls_) {
    // The rows feed both the header (first organization's user) and the commands (hasEnrollments
    // gates two rows).
    connect(&model.organizations(), &OrganizationsModel::rowsChanged, this, [this] {
        Q_EMIT headerChanged();
        Q_EMIT commandsChanged();
    });
    // Each of what the commands show.
    const auto commands = [this] { Q_EMIT commandsChanged(); };
    connect(&model, &AppModel::isPausedChanged, this, commands);
    connect(&model.updates(), &UpdatesModel::pendingVersionChanged, this, commands);
    // Loops over member-function pointers to connect several signals to one handler.
    for (auto changed : {&LoginItemModel::stateChanged, &LoginItemModel::refusalChanged})
        connect(&model.loginItem(), changed, this, commands);
    for (auto changed : {&CommandLineModel::toolStateChanged, &CommandLineModel::toolRefusalChanged,
                         &CommandLineModel::isInstallingToolChanged})
        connect(&model.commandLine(), changed, this, commands);
    connect(&model.preferences(), &DevicePreferences::hasFinishedSetupChanged, this, commands);
    // A removal leaves the panel as it is without that organization: no note of what came before it.
    connect(&organizationList_, &OrganizationListPresenter::removing, this, [this] { clearUnopened(); });
    // Refusals as they appear.
    connect(&model.loginItem(), &LoginItemModel::refusalChanged, this, [this] {
        // Speaks only when a refusal is present, so clearing one stays silent.
        if (model_ && model_->loginItem().refusal())
            Q_EMIT spoken(DisplayText::sentence(model_->loginItem().refusal()->message()));
    });
    connect(&model.commandLine(), &CommandLineModel::toolRefusalChanged, this, [this] {
        if (model_ && model_->commandLine().toolRefusal())
            Q_EMIT spoken(DisplayText::sentence(*model_->commandLine().toolRefusal()));
    });
    // The harnesses, their add-ons' outcomes and the user's add-on choices.
    const auto harnesses = [this] { Q_EMIT harnessesChanged(); };
    for (auto changed : {&HarnessesModel::statusesChanged, &HarnessesModel::isDetectingChanged,
                         &HarnessesModel::agentOutcomesChanged})
        connect(&model.harnesses(), changed, this, harnesses);
    connect(&model.preferences(), &DevicePreferences::monitoredAgentsChanged, this, harnesses);
}

// Callers check model_ first; only the login refusal's message is copied into Input.
StatusMenuPresentation::Input StatusMenuPresenter::menuInput() const {
    StatusMenuPresentation::Input input;
    input.setupProgress = model_->setupProgress();
    input.pendingUpdateVersion = model_->updates().pendingVersion();
    input.hasEnrollments = !model_->organizations().rows().empty();
    input.isPaused = model_->isPaused();
    input.loginItemState = model_->loginItem().state();
    if (model_->loginItem().refusal())
        input.loginItemRefusal = model_->loginItem().refusal()->message();
    input.commandLineToolState = model_->commandLine().toolState();
    input.commandLineToolRefusal = model_->commandLine().toolRefusal();
    input.isInstallingCommandLineTool = model_->commandLine().isInstallingTool();
    input.commandLineToolByHand = model_->commandLine().manualInstallCommand();
    return input;
}

bool StatusMenuPresenter::offersAddOns() const {
    return model_->harnesses().agentResources().has_value();
}

bool StatusMenuPresenter::worksWith(HarnessKind kind) const {
    return model_->preferences().monitoredAgents().count(kind) > 0;
}

QVariantMap StatusMenuPresenter::header() const {
    if (!model_ || model_->organizations().rows().empty())
        return {{"hasUser", false}};
    // The header always shows the first organization's user.
    ProfileBadge badge(model_->organizations().rows().front().enrollment.user);
    return {{"hasUser", true},
            {"name", badge.name},
            {"secondLine", badge.secondLine},
            {"initial", badge.initial},
            {"avatar", text(badge.avatarAddress)},
            {"tooltip", UserTexts::dashboardTooltip()}};
}

QVariantMap StatusMenuPresenter::setupCard() const {
    if (!model_)
        return {};
    // Builds the whole presentation only to read its setup card.
    StatusMenuPresentation menu(menuInput());
    if (!menu.setupCard)
        return {};
    return {{"title", text(menu.setupCard->title)}, {"explanation", text(menu.setupCard->explanation)}};
}

QString StatusMenuPresenter::pendingUpdate() const {
    if (!model_)
        return {};
    StatusMenuPresentation menu(menuInput());
    // Our sentence, with the version already made safe inside it.
    return menu.pendingUpdate ? text(*menu.pendingUpdate) : QString();
}

// Indices here match runCommand's, as both build from menuInput in the same order; a stale index
// is bounds-checked there against the current rows.
QVariantList StatusMenuPresenter::commands() const {
    QVariantList out;
    if (!model_)
        return out;
    StatusMenuPresentation menu(menuInput());
    for (const auto& command : menu.commands)
        out.push_back(
            QVariantMap{{"title", text(command.title)},
                        {"shortcut", text(command.shortcut.value_or(""))},
                        {"isChecked", command.isChecked},
                        {"isCheckable", command.isCheckable},
                        {"isEnabled", command.isEnabled},
                        {"refusal", command.refusal ? DisplayText::sentence(*command.refusal) : QString()},
                        {"byHand", command.byHand ? text(*command.byHand) : QString()}});
    return out;
}

QVariantList StatusMenuPresenter::harnesses() const {
    QVariantList out;
    if (!model_)
        return out;
    const bool offersAddOns = this->offersAddOns();
    for (const auto& harness : model_->harnesses().statuses()) {
        HarnessPresentation presentation(harness);
        const std::string name(displayName(harness.kind));
        QString failure;
        auto outcome = model_->harnesses().agentOutcomes().find(harness.kind);
        // A failure text appears only for an outcome of case failed; other outcomes leave it
        // empty.
        if (outcome != model_->harnesses().agentOutcomes().end() &&
            outcome->second.kind == AgentIntegrationOutcome::Case::failed)
            failure = HarnessPresentation::addFailure(text(name), outcome->second.reason);
        QString switchTitle;
        // The switch title stays empty for harnesses without an installed tool or when add-ons
        // aren't offered; toggleAgent applies the same test.
        if (harness.installedTool() && offersAddOns)
            switchTitle = UserTexts::harnessSwitchTitle(text(name), worksWith(harness.kind));
        const auto value = DisplayText::line(presentation.value);
        // The row is a button whose menu holds Copy Version and the switch.
        const auto said = UserTexts::spoken({value, failure, UserTexts::opensMenu()});
        // isInstalled is read from the tone: any tone but muted counts as installed.
        out.push_back(QVariantMap{{"kind", text(std::string(rawValue(harness.kind)))},
                                  {"label", text(name)},
                                  {"value", value},
                                  {"tone", static_cast<int>(presentation.tone)},
                                  {"isInstalled", presentation.tone != VersionTone::muted},
                                  {"failure", failure},
                                  {"switchTitle", switchTitle},
                                  {"accessibleDescription", said}});
    }
    return out;
}

QString StatusMenuPresenter::firstFocus() const {
    if (!model_)
        return {};
    const auto& rows = model_->organizations().rows();
    // An organization wins: with a device id "d1" the name is "actions-d1".
    if (!rows.empty())
        return QStringLiteral("actions-") + QString::fromStdString(rows.front().enrollment.deviceId);
    StatusMenuPresentation menu(menuInput());
    if (menu.setupCard)
        return QStringLiteral("getStarted");
    for (const auto& command : menu.commands) {
        // Quit is always present and enabled, so with a model this loop always returns.
        if (command.isEnabled)
            return QStringLiteral("command-") + text(command.title);
    }
    return {};
}

QString StatusMenuPresenter::harnessPlaceholder() const {
    if (!model_ || !model_->harnesses().statuses().empty())
        return {};
    return UserTexts::harnessesPlaceholder(model_->harnesses().isDetecting());
}

void StatusMenuPresenter::openDashboard() {
    if (!model_ || model_->organizations().rows().empty())
        return;
    // The URL is read before closing the menu.
    const auto url = model_->organizations().rows().front().enrollment.server.baseURL();
    model_->closeMenu();
    urls_->open(url);
}

void StatusMenuPresenter::runCommand(int index) {
    if (!model_)
        return;
    // One Input snapshot decides both closing and the login action, so the two agree.
    const auto input = menuInput();
    StatusMenuPresentation menu(input);
    if (index < 0 || index >= static_cast<int>(menu.commands.size()))
        return;
    const auto& command = menu.commands[static_cast<std::size_t>(index)];
    // A disabled row does nothing, such as the install row while installing.
    if (!command.isEnabled)
        return;
    const auto state = input.loginItemState;
    if (StatusMenuPresentation::closesMenu(command.action, state))
        model_->closeMenu();
    switch (command.action) {
    case StatusMenuPresentation::Action::addOrganizations:
        // Guarded even though this row only exists with enrollments.
        if (!model_->organizations().rows().empty())
            urls_->open(model_->organizations().rows().front().enrollment.server.macPairingPage());
        break;
    case StatusMenuPresentation::Action::togglePause:
        togglePause();
        break;
    case StatusMenuPresentation::Action::openAtLogin:
        switch (StatusMenuPresentation::loginItemAction(state)) {
        case StatusMenuPresentation::LoginItemAction::turnOn:
            model_->loginItem().setOpensAtLogin(true);
            break;
        case StatusMenuPresentation::LoginItemAction::turnOff:
            model_->loginItem().setOpensAtLogin(false);
            break;
        case StatusMenuPresentation::LoginItemAction::openSettings:
            call(openLoginItemSettings_);
            break;
        case StatusMenuPresentation::LoginItemAction::nothing:
            break;
        }
        break;
    case StatusMenuPresentation::Action::installCommandLineTool:
        // The menu closed first; a refusal opens it again, to show why and what to run instead.
        model_->spawn("install the command-line tool",
                      [](CommandLineModel& commandLine,
                         QPointer<StatusMenuPresenter> self) -> boost::asio::awaitable<void> {
                          // Inputs are parameters rather than captures: the lambda object is a
                          // temporary, while parameters are stored in the coroutine frame.
                          auto installing = commandLine.installTool();
                          const auto outcome = co_await std::move(installing);
                          // Only a refused install asks for the menu again; the refusal itself
                          // reaches the row through toolRefusalChanged.
                          if (self && outcome.kind == CommandLineToolInstall::Case::refused)
                              Q_EMIT self->asksToBeShown();
                      }(model_->commandLine(), QPointer<StatusMenuPresenter>(this)));
        break;
    case StatusMenuPresentation::Action::quit:
        quit();
        break;
    }
}

void StatusMenuPresenter::togglePause() {
    if (!model_ || model_->organizations().rows().empty())
        return;
    // The flip is spawned, and the new state is spoken at once, before the task finishes.
    const bool paused = model_->isPaused();
    model_->spawn("pause", model_->setPaused(!paused));
    Q_EMIT spoken(UserTexts::reviewsPaused(!paused));
}

void StatusMenuPresenter::quit() {
    call(quit_);
}

void StatusMenuPresenter::getStarted() {
    if (!model_)
        return;
    // Closes first, then presents setup.
    model_->closeMenu();
    model_->presentSetup();
}

void StatusMenuPresenter::copyVersion(int index) {
    if (!model_ || index < 0 || index >= static_cast<int>(model_->harnesses().statuses().size()))
        return;
    HarnessPresentation presentation(model_->harnesses().statuses()[static_cast<std::size_t>(index)]);
    auto* clipboard = QGuiApplication::clipboard();
    // Cleared before setting, so the clipboard holds only the copy text.
    clipboard->clear();
    clipboard->setText(text(presentation.copyText));
}

void StatusMenuPresenter::toggleAgent(int index) {
    if (!model_ || index < 0 || index >= static_cast<int>(model_->harnesses().statuses().size()))
        return;
    const auto& harness = model_->harnesses().statuses()[static_cast<std::size_t>(index)];
    // Same test as the row's switch title, so a row without a switch can't toggle.
    if (!harness.installedTool() || !offersAddOns())
        return;
    model_->spawn("choose the add-ons",
                  model_->harnesses().setWorksWith(harness.kind, !worksWith(harness.kind)));
}

void StatusMenuPresenter::panelOpened() {
    // Set before the model check, so the list follows the panel even without a model.
    organizationList_.setShown(true);
    if (!model_)
        return;
    // Harness detection is spawned as a task; the login item and tool refreshes are called
    // directly.
    model_->spawn("detect the harnesses", model_->harnesses().refresh());
    model_->loginItem().refresh();
    model_->commandLine().refreshTool();
}

void StatusMenuPresenter::panelClosed() {
    organizationList_.setShown(false);
    // Closing drops pending confirmations and the unopened address, so the next opening starts
    // clean.
    organizationList_.clearConfirmations();
    clearUnopened();
}

void StatusMenuPresenter::clearUnopened() {
    // Emits only when something was shown, avoiding needless rebinding.
    if (!unopenedPage_.isEmpty()) {
        unopenedPage_.clear();
        Q_EMIT unopenedPageChanged();
    }
}

void StatusMenuPresenter::showUnopened(const std::string& page) {
    // Our own URL of a validated server: ASCII, shown and copied as it stands.
    const auto address = QString::fromStdString(page);
    if (address != unopenedPage_) {
        unopenedPage_ = address;
        Q_EMIT unopenedPageChanged();
    }
    // Spoken and shown on every failure, even when the address is unchanged.
    Q_EMIT spoken(UserTexts::labels().value(QStringLiteral("noBrowserForPage")).toString() + ' ' +
                  unopenedPage_);
    Q_EMIT asksToBeShown();
}

} // namespace velto
