#pragma once

#include "VeltoDesktop/Presentation/ConfirmationHold.hpp"
#include "VeltoDesktop/Support/SingleShotTimer.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velto {

class AppModel;

/// What the enrollment prompt binds to, from the prompt its window shows (`Source`, which decides
/// where the prompt is and is told of the window's closing); "Enroll" confirms in a task of the
/// model's for the link shown, "Cancel", "Close" and "Done" ask the window to close (`closeRequested`).
/// "Enroll" takes nothing for a moment (`canEnroll`) after a link appears or changes and after the
/// window takes the focus, and a link that replaces what the window showed is told with a notice
/// (`replacedNotice`), as `ConfirmationHold` decides. Main thread.
class EnrollmentPromptPresenter final : public QObject {
    Q_OBJECT
    /// "none", "confirming", "enrolling", "joined", "failed".
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QString codesLabel READ codesLabel NOTIFY changed)
    Q_PROPERTY(QStringList codes READ codes NOTIFY changed)
    Q_PROPERTY(QString authority READ authority NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString cleartextNote READ cleartextNote NOTIFY changed)
    Q_PROPERTY(QString namingNote READ namingNote NOTIFY changed)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY changed)
    Q_PROPERTY(QString joinedAs READ joinedAs NOTIFY changed)
    Q_PROPERTY(QString replaced READ replaced NOTIFY changed)
    Q_PROPERTY(QString refusalSummary READ refusalSummary NOTIFY changed)
    Q_PROPERTY(QString expectation READ expectation NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// Confirming a link that replaced the one shown before: the line that says so; empty otherwise.
    Q_PROPERTY(QString replacedNotice READ replacedNotice NOTIFY changed)
    /// Whether "Enroll" acts now.
    Q_PROPERTY(bool canEnroll READ canEnroll NOTIFY canEnrollChanged)
    /// Why "Enroll" takes nothing while a link is held, as a screen reader says it; empty otherwise.
    Q_PROPERTY(QString heldReason READ heldReason NOTIFY canEnrollChanged)
    Q_PROPERTY(bool escapeCloses READ escapeCloses NOTIFY changed)
    Q_PROPERTY(bool returnIsDone READ returnIsDone NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    /// The object name of the control that takes the keys; told again (`firstFocusChanged`) for a new
    /// screen that starts on the same control, so that its new announcement is said.
    Q_PROPERTY(QString firstFocus READ firstFocus NOTIFY firstFocusChanged)
    /// The desktop asked for less motion: the progress bar stands still.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    /// The prompt as this window shows it (none while it is shown elsewhere), and what the window's
    /// closing does. Its changes are told through `refresh`.
    struct Source {
        std::function<const std::optional<EnrollmentPrompt>&()> prompt;
        std::function<void()> closed;
    };

    /// `hold` times the wait before "Enroll" acts (a Qt timer when none is given).
    EnrollmentPromptPresenter(AppModel& model, Source source, std::unique_ptr<SingleShotTimer> hold = nullptr,
                              QObject* parent = nullptr);
    ~EnrollmentPromptPresenter() override;

    const EnrollmentPromptPresentation& presentation() const { return presentation_; }
    QString stage() const;
    QString headline() const { return presentation_.headline; }
    QString warning() const { return presentation_.warning; }
    QString codesLabel() const { return presentation_.codesLabel; }
    QStringList codes() const { return presentation_.codes; }
    QString authority() const { return presentation_.server ? presentation_.server->authority : QString(); }
    QString address() const { return presentation_.server ? presentation_.server->address : QString(); }
    QString cleartextNote() const {
        return presentation_.server ? presentation_.server->cleartextNote.value_or(QString()) : QString();
    }
    QString namingNote() const { return presentation_.namingNote; }
    QString progressTitle() const { return presentation_.progressTitle; }
    QString joinedAs() const { return presentation_.joinedAs.value_or(QString()); }
    QString replaced() const { return presentation_.replaced.value_or(QString()); }
    QString refusalSummary() const { return presentation_.refusalSummary.value_or(QString()); }
    QString expectation() const { return presentation_.expectation; }
    QString message() const { return presentation_.message; }
    /// The stage's announcement, after the notice of a link that replaced the one shown before.
    QString announcement() const { return UserTexts::spoken({hold_.notice(), presentation_.announcement()}); }
    QString replacedNotice() const { return hold_.notice(); }
    bool canEnroll() const { return canEnroll_; }
    QString heldReason() const { return isHeld_ ? UserTexts::confirmationHeld() : QString(); }
    bool escapeCloses() const { return presentation_.escapeCloses(); }
    bool returnIsDone() const { return presentation_.returnIsDone(); }
    QString firstFocus() const { return presentation_.firstFocus(); }

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce) {
        if (reduce == reduceMotion_)
            return;
        reduceMotion_ = reduce;
        Q_EMIT reduceMotionChanged();
    }

    /// Confirms the link shown, unless "Enroll" does not act now.
    Q_INVOKABLE void enroll();
    /// The window took the focus.
    void windowActivated() { hold_.windowActivated(); }
    Q_INVOKABLE void close() { Q_EMIT closeRequested(); }
    /// The window closed.
    void closed();
    /// Reads the prompt again, once for each change the source tells of.
    void refresh();

Q_SIGNALS:
    void changed();
    void canEnrollChanged();
    void reduceMotionChanged();
    void closeRequested();
    /// Another screen shows: another stage, or another link to confirm (or failure to read) in the
    /// same stage.
    void firstFocusChanged();

private:
    void refreshCanEnroll();

    QPointer<AppModel> model_;
    Source source_;
    ConfirmationHold hold_;
    EnrollmentPromptPresentation presentation_;
    /// The proposal shown for confirmation, which "Enroll" confirms.
    std::optional<EnrollmentProposal> confirming_;
    bool canEnroll_ = false;
    /// A link to confirm is shown and held.
    bool isHeld_ = false;
    /// The control and the announcement of the screen shown, to tell a new screen from the same one.
    std::pair<QString, QString> focusedScreen_;
    bool reduceMotion_ = false;
};

} // namespace velto
