#pragma once

#include "VeltoDesktop/Setup/CommandLineToolPresenter.hpp"
#include "VeltoDesktop/Setup/FederationPresenter.hpp"
#include "VeltoDesktop/Setup/MonitoringPresenter.hpp"
#include "VeltoDesktop/Setup/OpenAtLoginPresenter.hpp"
#include "VeltoDesktop/Setup/PairPresenter.hpp"
#include "VeltoDesktop/Setup/SetupFooterButtons.hpp"
#include "VeltoDesktop/Setup/SetupStep.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velto {

class SetupModel;
class SingleShotTimer;
class UrlOpening;

/// One setup window's walk: the steps it takes in order, where it is and which way it last moved, a
/// presenter per step, and the footer whose choices ask the step's presenter and then move on; while
/// one awaits the model (busy), the others are refused. Main thread only; one flow per window.
class SetupFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ stepValue NOTIFY stepChanged)
    Q_PROPERTY(bool isMovingForward READ isMovingForward NOTIFY isMovingForwardChanged)
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY footerChanged)
    Q_PROPERTY(QVariantList dots READ dots NOTIFY stepChanged)
    Q_PROPERTY(QString stepLabel READ stepLabel NOTIFY stepChanged)
    Q_PROPERTY(QString announcement READ announcement NOTIFY announcementChanged)
    /// The object name of the control that takes the keys on the screen shown (`SetupFirstFocus`);
    /// told again at each new step or stage of the pair step, even when it names the same control.
    Q_PROPERTY(QString firstFocus READ firstFocus NOTIFY firstFocusChanged)
    Q_PROPERTY(QObject* pair READ pair CONSTANT)
    Q_PROPERTY(QObject* federation READ federation CONSTANT)
    Q_PROPERTY(QObject* monitoring READ monitoring CONSTANT)
    Q_PROPERTY(QObject* commandLineTool READ commandLineTool CONSTANT)
    Q_PROPERTY(QObject* openAtLogin READ openAtLogin CONSTANT)

public:
    /// What the steps read of the model and ask of it, the browser, the main thread's executor, where
    /// the tasks of the choices run (the model's, which outlive the window), and the window's closing
    /// at the end of setup.
    struct Dependencies {
        SetupModel& model;
        UrlOpening& opener;
        boost::asio::any_io_executor main;
        SetupTaskStart start;
        std::function<void()> finish = [] {};
        /// Times the pair step's wait before a link can be confirmed (a Qt timer when empty).
        std::function<std::unique_ptr<SingleShotTimer>()> holdTimer = {};
    };
    /// Reads the login item and then the command's link, and picks the steps by what they say.
    explicit SetupFlow(Dependencies dependencies, QObject* parent = nullptr);

    const std::vector<SetupStep>& steps() const { return steps_; }
    SetupStep step() const { return step_; }
    bool isMovingForward() const { return isMovingForward_; }
    bool isOnLastStep() const { return !steps_.empty() && step_ == steps_.back(); }
    bool isBusy() const { return isBusy_; }
    PairPresenter* pair() const { return pair_; }
    FederationPresenter* federation() const { return federation_; }
    MonitoringPresenter* monitoring() const { return monitoring_; }
    CommandLineToolPresenter* commandLineTool() const { return commandLineTool_; }
    OpenAtLoginPresenter* openAtLogin() const { return openAtLogin_; }

    boost::asio::awaitable<void> chooseFederation(bool lends);
    /// Skip stores no agents and moves on at once; Continue stores the chosen ones and moves on once
    /// their add-ons are added, staying on the step when one failed.
    void chooseMonitoring(bool on);
    /// Install stays on the step: saying it worked when it did, with only the way on left.
    boost::asio::awaitable<void> chooseCommandLineTool(bool install);
    void chooseOpenAtLogin(bool on);
    /// On the last step, stores setup finished and then calls `finish`; elsewhere advances.
    void finishStep();
    /// The step after this one (offering the installed agents before monitoring); nothing on the last.
    void advance();
    /// The step before this one; never undoes a choice.
    void goBack();

    Q_INVOKABLE void pressPrimary() { press(true); }
    Q_INVOKABLE void pressSecondary() { press(false); }
    Q_INVOKABLE void pressBack();
    int stepValue() const { return rawValue(step_); }
    QVariantMap footer() const;
    QVariantList dots() const;
    QString stepLabel() const;
    /// What a screen reader says with the control that takes the focus on this step or stage: where
    /// the walk is, the step's title and its message (for the pair step, its stage's).
    QString announcement() const;
    QString firstFocus() const { return firstFocus_; }

Q_SIGNALS:
    void stepChanged();
    void isMovingForwardChanged();
    void footerChanged();
    void announcementChanged();
    void firstFocusChanged();
    /// A sentence for a screen reader to hear now, where no focus says it: an error or a notice as it
    /// appears (they are written on the controls too, whose changes a reader does not hear), and the
    /// end of setup as the window closes.
    void spoken(const QString& sentence);

private:
    void move(SetupStep target, bool isForward);
    /// Says `sentence` when it is not empty.
    void say(const QString& sentence);
    void setBusy(bool busy);
    void refreshFooter();
    void press(bool isPrimary);
    SetupFooterButtons buttons() const;
    /// The link the pair step shows for confirming, if it is shown.
    std::optional<EnrollmentLink> confirmedLink() const;

    Dependencies dependencies_;
    PairPresenter* pair_;
    FederationPresenter* federation_;
    MonitoringPresenter* monitoring_;
    CommandLineToolPresenter* commandLineTool_;
    OpenAtLoginPresenter* openAtLogin_;
    std::vector<SetupStep> steps_;
    SetupStep step_ = SetupStep::pair;
    bool isMovingForward_ = true;
    bool isBusy_ = false;
    /// Counts moves, so that a step queued behind a direction change is dropped when another move came.
    std::uint64_t moves_ = 0;
    QVariantMap footer_;
    QString firstFocus_;
    /// The step and the pair step's stage that `firstFocus_` was told for.
    std::pair<SetupStep, PairStage::Case> focusedScreen_{SetupStep::pair, PairStage::Case::address};
    /// The link the pair step confirmed then, if any.
    std::optional<EnrollmentLink> focusedLink_;
    /// The monitoring step's failures last said.
    QString monitoringFailures_;
};

} // namespace velto
