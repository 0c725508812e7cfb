/*
 * Drives one setup window. The constructor builds a presenter per step, picks `steps_` from
 * `allSetupSteps` by what the command-line tool and login presenters offer, and connects their
 * signals to footer refreshes, announcements and spoken sentences. `press` sends a footer button
 * to the current step's choose method. The asynchronous choices set `isBusy_`, which refuses
 * further presses, and on success call `advance` or `finishStep`. `move` changes `step_`, waiting
 * one executor turn when the direction flips, and `refreshFooter` recomputes the footer and
 * signals the focus when the screen changes.
 */
#include "VeltoDesktop/Setup/SetupFlow.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Setup/SetupFirstFocus.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/StepDots.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

#include <boost/asio/post.hpp>

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <optional>

namespace velto {

namespace {

QString noticeText(const QVariantMap& notice) {
    return notice.value(QStringLiteral("text")).toString();
}

// Returns the step `offset` places from `of` in `steps`. It returns nothing when `of` is not
// listed or the index falls outside the list: in {pair, federation}, pair with -1 gives index -1
// and so nothing.
std::optional<SetupStep> neighbour(const std::vector<SetupStep>& steps, SetupStep of, int offset) {
    const auto found = std::find(steps.begin(), steps.end(), of);
    if (found == steps.end())
        return std::nullopt;
    const auto index = (found - steps.begin()) + offset;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(steps.size()))
        return std::nullopt;
    return steps[static_cast<std::size_t>(index)];
}

} // namespace

SetupFlow::SetupFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    auto& d = dependencies_;
    // An empty `holdTimer` factory passes null to the presenter.
    pair_ = new PairPresenter(d.model, d.opener, d.start, d.holdTimer ? d.holdTimer() : nullptr, this);
    federation_ = new FederationPresenter(d.model, this);
    monitoring_ = new MonitoringPresenter(d.model, d.start, this);
    commandLineTool_ = new CommandLineToolPresenter(d.model, this);
    openAtLogin_ = new OpenAtLoginPresenter(d.model, this);

    // The states that pick the steps are read fresh, the login item first.
    openAtLogin_->refresh();
    commandLineTool_->refresh();
    // Only the command-line tool and login steps can be left out; each other step in
    // `allSetupSteps` is kept in its order.
    for (auto step : allSetupSteps) {
        if (step == SetupStep::commandLineTool && !commandLineTool_->isOffered())
            continue;
        if (step == SetupStep::openAtLogin && !openAtLogin_->isOffered())
            continue;
        steps_.push_back(step);
    }

    // A new pair stage can change the footer's Continue button and the control that takes focus.
    connect(pair_, &PairPresenter::stageChanged, this, &SetupFlow::refreshFooter);
    connect(this, &SetupFlow::stepChanged, this, &SetupFlow::announcementChanged);
    connect(pair_, &PairPresenter::stageChanged, this, &SetupFlow::announcementChanged);
    connect(pair_, &PairPresenter::replacedNoticeChanged, this, &SetupFlow::announcementChanged);
    connect(federation_, &FederationPresenter::enrollmentsChanged, this, &SetupFlow::announcementChanged);
    // A step's notice or failure is said with it.
    connect(federation_, &FederationPresenter::noticeChanged, this, &SetupFlow::announcementChanged);
    connect(monitoring_, &MonitoringPresenter::isAddingChanged, this, &SetupFlow::announcementChanged);
    connect(monitoring_, &MonitoringPresenter::agentRowsChanged, this, &SetupFlow::announcementChanged);
    connect(commandLineTool_, &CommandLineToolPresenter::noticeChanged, this,
            &SetupFlow::announcementChanged);
    connect(openAtLogin_, &OpenAtLoginPresenter::answerChanged, this, &SetupFlow::announcementChanged);
    connect(commandLineTool_, &CommandLineToolPresenter::isInstallingChanged, this,
            &SetupFlow::refreshFooter);
    connect(&d.model, &SetupModel::hasTrayChanged, this, &SetupFlow::refreshFooter);
    connect(&d.model, &SetupModel::hasTrayChanged, this, &SetupFlow::announcementChanged);
    // Errors and notices as they appear, each once.
    connect(pair_, &PairPresenter::addressErrorChanged, this, [this] { say(pair_->addressErrorText()); });
    connect(pair_, &PairPresenter::codeErrorChanged, this, [this] { say(pair_->codeErrorText()); });
    connect(pair_, &PairPresenter::unopenedPageChanged, this, [this] {
        if (!pair_->unopenedPageText().isEmpty())
            say(UserTexts::labels().value(QStringLiteral("noBrowser")).toString() + ' ' +
                pair_->unopenedPageText());
    });
    connect(federation_, &FederationPresenter::noticeChanged, this,
            [this] { say(noticeText(federation_->notice())); });
    connect(commandLineTool_, &CommandLineToolPresenter::noticeChanged, this,
            [this] { say(noticeText(commandLineTool_->notice())); });
    connect(openAtLogin_, &OpenAtLoginPresenter::answerChanged, this,
            [this] { say(noticeText(openAtLogin_->notice())); });
    // The failures are spoken only when their combined text differs from what was last said, so
    // row changes that leave the failures unchanged stay silent.
    connect(monitoring_, &MonitoringPresenter::agentRowsChanged, this, [this] {
        QStringList failures;
        for (const auto& row : monitoring_->agentRows())
            failures.push_back(row.toMap().value(QStringLiteral("failure")).toString());
        const auto said = UserTexts::spoken(failures);
        if (said != monitoringFailures_)
            say(said);
        // The text is stored even when empty, so a failure that returns after being cleared is
        // spoken again.
        monitoringFailures_ = said;
    });
    // The starting state is stored without emitting signals, so the first `refreshFooter` compares
    // against it.
    footer_ = footer();
    focusedScreen_ = {step_, pair_->stage().kind()};
    focusedLink_ = confirmedLink();
    firstFocus_ = SetupFirstFocus::of(step_, pair_->stage().kind(), buttons());
}

void SetupFlow::say(const QString& sentence) {
    if (!sentence.isEmpty())
        Q_EMIT spoken(sentence);
}

void SetupFlow::setBusy(bool busy) {
    // The footer's `isEnabled` depends on `isBusy_`, so every real change refreshes it.
    if (busy == isBusy_)
        return;
    isBusy_ = busy;
    refreshFooter();
}

std::optional<EnrollmentLink> SetupFlow::confirmedLink() const {
    // Off the pair step nothing is confirmed, even if the pair presenter is still in its
    // confirming stage.
    const auto* confirming = pair_->stage().as<PairStage::Confirming>();
    if (!confirming || step_ != SetupStep::pair)
        return std::nullopt;
    return confirming->gate.proposal().link;
}

void SetupFlow::refreshFooter() {
    // `footer()` is rebuilt from the current state and given to `assignNotifying` with
    // `footerChanged`.
    assignNotifying(*this, footer_, footer(), &SetupFlow::footerChanged);
    const std::pair screen{step_, pair_->stage().kind()};
    auto focus = SetupFirstFocus::of(step_, screen.second, buttons());
    // A link that replaces the one being confirmed is a new screen on the same control.
    auto link = confirmedLink();
    // All three must match to stay silent. A new link that arrives while confirming keeps the same
    // stage and the same `cancelPairing` control, yet still signals.
    if (screen == focusedScreen_ && link == focusedLink_ && focus == firstFocus_)
        return;
    focusedScreen_ = screen;
    focusedLink_ = std::move(link);
    firstFocus_ = std::move(focus);
    Q_EMIT firstFocusChanged();
}

boost::asio::awaitable<void> SetupFlow::chooseFederation(bool lends) {
    // A second choice while one is awaiting is ignored.
    if (isBusy_)
        co_return;
    // The window can be destroyed during the `co_await`; `self` then reads null and no member is
    // touched.
    QPointer<SetupFlow> self(this);
    const auto began = step_;
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto choosing = federation_->choose(lends);
        co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        setBusy(false);
        // A choice that did not go through stays on its step, with the notice of why.
        if (!failure && step_ == began)
            advance();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void SetupFlow::chooseMonitoring(bool on) {
    if (isBusy_)
        return;
    // Skip completes at once and never sets busy.
    if (!on) {
        monitoring_->choose(false);
        finishStep();
        return;
    }
    // The step waits while the chosen agents get their add-ons, and stays to show a failure.
    QPointer<SetupFlow> self(this);
    const auto began = step_;
    setBusy(true);
    // The callback may run after the window is gone, so it checks `self` before using it.
    monitoring_->add([self, began](bool failed) {
        if (!self)
            return;
        self->setBusy(false);
        if (!failed && self->step_ == began)
            self->finishStep();
    });
}

boost::asio::awaitable<void> SetupFlow::chooseCommandLineTool(bool install) {
    if (isBusy_)
        co_return;
    // Declining, or pressing after an earlier install succeeded, moves on without installing.
    if (!install || commandLineTool_->hasInstalled()) {
        finishStep();
        co_return;
    }
    QPointer<SetupFlow> self(this);
    setBusy(true);
    bool installed = false;
    std::exception_ptr failure;
    try {
        auto installing = commandLineTool_->install();
        installed = co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        setBusy(false);
        // A refused, cancelled or failed install stays on the step, where its notice shows; one that
        // went through stays too, saying so, until the user goes on.
        if (installed)
            refreshFooter();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void SetupFlow::chooseOpenAtLogin(bool on) {
    if (isBusy_)
        return;
    // `choose` returns whether the answer went through; only then does the step finish.
    if (openAtLogin_->choose(on))
        finishStep();
}

void SetupFlow::finishStep() {
    // The sentence is spoken before `finish` runs, while listeners still exist.
    if (isOnLastStep()) {
        dependencies_.model.setHasFinishedSetup(true);
        // Heard though the window goes.
        say(UserTexts::setupFinished(dependencies_.model.hasTray()));
        dependencies_.finish();
        return;
    }
    advance();
}

void SetupFlow::move(SetupStep target, bool isForward) {
    // Every call takes a new number, including same-direction moves, which is what invalidates an
    // older queued step.
    const auto move = ++moves_;
    if (isForward == isMovingForward_) {
        // The footer is refreshed only when `step_` actually changed.
        if (assignNotifying(*this, step_, target, &SetupFlow::stepChanged))
            refreshFooter();
        return;
    }
    // The direction reaches the views one turn before the step, so that both the leaving and the
    // coming step slide the new way; the queued step goes when another move came first.
    isMovingForward_ = isForward;
    Q_EMIT isMovingForwardChanged();
    QPointer<SetupFlow> self(this);
    // For example, back (move 1) and then forward (move 2) each flip direction and post. When move
    // 1's task runs, `moves_` is 2, so it drops its target and only move 2's step lands.
    boost::asio::post(dependencies_.main, [self, move, target] {
        if (self && self->moves_ == move &&
            assignNotifying(*self, self->step_, target, &SetupFlow::stepChanged))
            self->refreshFooter();
    });
}

void SetupFlow::advance() {
    auto next = neighbour(steps_, step_, +1);
    if (!next)
        return;
    // Installed agents are offered just before the monitoring step appears, so its rows are ready
    // when it shows.
    if (*next == SetupStep::monitoring)
        monitoring_->offerInstalledAgents();
    move(*next, true);
}

void SetupFlow::goBack() {
    // On the first step there is no previous step and nothing happens.
    if (auto previous = neighbour(steps_, step_, -1))
        move(*previous, false);
}

// The primary button is the step's yes, the secondary its no.
void SetupFlow::press(bool isPrimary) {
    // Every footer button is ignored while a choice is in flight.
    if (isBusy_)
        return;
    switch (step_) {
    case SetupStep::pair:
        // The pair step's only button is Continue once paired; its secondary press does nothing.
        if (isPrimary && pair_->stage().kind() == PairStage::Case::paired)
            advance();
        break;
    case SetupStep::federation:
        // The coroutine is handed to `start`, which runs it under this label.
        dependencies_.start("choose whether to lend", chooseFederation(isPrimary));
        break;
    case SetupStep::monitoring:
        chooseMonitoring(isPrimary);
        break;
    case SetupStep::commandLineTool:
        // Once installed, only the primary button continues. While an install runs, both presses
        // are ignored so it cannot be started twice.
        if (commandLineTool_->hasInstalled()) {
            if (isPrimary)
                finishStep();
        } else if (!commandLineTool_->isInstalling()) {
            dependencies_.start("install the velto command", chooseCommandLineTool(isPrimary));
        }
        break;
    case SetupStep::openAtLogin:
        chooseOpenAtLogin(isPrimary);
        break;
    }
}

void SetupFlow::pressBack() {
    // Going back is refused while busy or installing, matching the disabled footer.
    if (isBusy_ || (step_ == SetupStep::commandLineTool && commandLineTool_->isInstalling()))
        return;
    goBack();
}

SetupFooterButtons SetupFlow::buttons() const {
    // The footer and the first focus are both computed from these same inputs.
    return SetupFooterButtons::of(step_, pair_->stage().kind(), isOnLastStep(), isBusy_,
                                  commandLineTool_->isInstalling(), commandLineTool_->hasInstalled());
}

QVariantMap SetupFlow::footer() const {
    const auto buttons = this->buttons();
    // A button that is absent becomes an empty string for the view.
    return {{QStringLiteral("showsBack"), buttons.showsBack},
            {QStringLiteral("secondary"), buttons.secondary.value_or(QString())},
            {QStringLiteral("primary"), buttons.primary.value_or(QString())},
            {QStringLiteral("isEnabled"), buttons.isEnabled},
            // Where Velto is once the window closes, beside the buttons that close it.
            {QStringLiteral("note"),
             isOnLastStep() ? UserTexts::setupEnd(dependencies_.model.hasTray()) : QString()}};
}

QVariantList SetupFlow::dots() const {
    QVariantList dots;
    // The dots and the label come from the same `StepDots` computation over `steps_`.
    for (const auto& dot : StepDots::of(step_, steps_).dots) {
        dots.push_back(QVariantMap{{QStringLiteral("isCurrent"), dot.isCurrent},
                                   {QStringLiteral("isFilled"), dot.isFilled}});
    }
    return dots;
}

QString SetupFlow::stepLabel() const {
    return StepDots::of(step_, steps_).label;
}

QString SetupFlow::announcement() const {
    const auto labels = UserTexts::labels();
    // Looks up a label by name; an unknown name gives an empty string.
    const auto label = [&labels](const char* name) { return labels.value(QLatin1String(name)).toString(); };
    switch (step_) {
    case SetupStep::pair:
        // The pair step reads its parts from the presenter, whose stage decides the title and
        // message.
        return UserTexts::spoken({stepLabel(), pair_->replacedNotice(), pair_->title(), pair_->message(),
                                  pair_->confirmedSpoken()});
    case SetupStep::federation:
        return UserTexts::spoken({stepLabel(), label("federationTitle"), federation_->message(),
                                  noticeText(federation_->notice())});
    case SetupStep::monitoring: {
        QStringList parts{stepLabel(), label("monitoringTitle"), label("monitoringMessage"),
                          noticeText(monitoring_->notice())};
        // Each agent row's failure text is added after the step's own parts.
        for (const auto& row : monitoring_->agentRows())
            parts.push_back(row.toMap().value(QStringLiteral("failure")).toString());
        return UserTexts::spoken(parts);
    }
    case SetupStep::commandLineTool:
        return UserTexts::spoken({stepLabel(), label("commandLineToolTitle"), label("commandLineToolMessage"),
                                  noticeText(commandLineTool_->notice())});
    case SetupStep::openAtLogin:
        return UserTexts::spoken({stepLabel(), label("openAtLoginTitle"), openAtLogin_->message(),
                                  openAtLogin_->where(), noticeText(openAtLogin_->notice())});
    }
    // Reached only for a step value outside the enum's cases.
    return {};
}

} // namespace velto
