#pragma once

#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDesktop/Presentation/ServerAuthority.hpp"

#include <QString>
#include <QStringList>
#include <optional>

namespace velto {

/// What the enrollment prompt shows for the model's prompt, and which keys act in each stage.
struct EnrollmentPromptPresentation {
    enum class Stage { none, confirming, enrolling, joined, failed };

    Stage stage = Stage::none;

    // Confirming.
    QString headline;
    QString warning;
    QString codesLabel;
    QStringList codes;
    std::optional<ServerAuthority> server;
    QString namingNote;

    // Enrolling.
    QString progressTitle;

    // Joined: the headline above, then these.
    std::optional<QString> joinedAs;
    std::optional<QString> replaced;
    std::optional<QString> refusalSummary;
    QString expectation;

    // Failed: the headline above, then the message.
    QString message;

    /// Escape closes the window (confirming, failed); Return presses "Done" (joined).
    bool escapeCloses() const { return stage == Stage::confirming || stage == Stage::failed; }
    bool returnIsDone() const { return stage == Stage::joined; }
    /// What a screen reader says with the control that takes the focus in this stage: the question
    /// and its warning, the progress, what joined, or why nothing did.
    QString announcement() const;
    /// The object name of the button that has the keys: "Cancel" while confirming ("Enroll" takes no
    /// key, so that a Return meant for something else never enrolls on a link any website can open),
    /// "Done" once joined, "Close" after a failure; none while the codes are spent.
    QString firstFocus() const;

    explicit EnrollmentPromptPresentation(const std::optional<EnrollmentPrompt>& prompt);

    /// "Enrolling on <authority>…" or "Enrolling in N organizations on <authority>…".
    static QString progressTitleOf(const EnrollmentProposal& proposal);
};

} // namespace velto
