#pragma once

#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace velto {

class AppModel;

/// What the enrollment prompt binds to, from the model's prompt; "Enroll" confirms in a task of the
/// model's, "Cancel", "Close" and "Done" ask the window to close (`closeRequested`), and the window's
/// closing drops the prompt unless codes are being spent. While another window shows the prompt
/// (`showsPrompt` says no), this one shows none and its closing drops nothing. Main thread.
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
    Q_PROPERTY(bool escapeCloses READ escapeCloses NOTIFY changed)
    Q_PROPERTY(bool returnIsDone READ returnIsDone NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    Q_PROPERTY(QString firstFocus READ firstFocus NOTIFY changed)
    /// The desktop asked for less motion: the progress bar stands still.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    /// Whether this window is where the prompt is shown; by default it always is.
    using ShowsPrompt = std::function<bool()>;

    explicit EnrollmentPromptPresenter(AppModel& model, ShowsPrompt showsPrompt = {},
                                       QObject* parent = nullptr);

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
    QString announcement() const { return presentation_.announcement(); }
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

    Q_INVOKABLE void enroll();
    Q_INVOKABLE void close() { Q_EMIT closeRequested(); }
    /// The window closed.
    void closed();
    /// Reads the prompt again: the model's changes are read by the presenter itself, a change of where
    /// the prompt is shown is told.
    void refresh();

Q_SIGNALS:
    void changed();
    void reduceMotionChanged();
    void closeRequested();

private:
    bool showsPrompt() const { return !showsPrompt_ || showsPrompt_(); }

    QPointer<AppModel> model_;
    ShowsPrompt showsPrompt_;
    EnrollmentPromptPresentation presentation_;
    bool reduceMotion_ = false;
};

} // namespace velto
