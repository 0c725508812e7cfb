#pragma once

#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDesktop/Support/SingleShotTimer.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace velto {

/// Holds a window's confirmation of an enrollment link for a moment whenever keys or a click meant for
/// another window could give it: any page can open a link, and the window that shows it comes to the
/// front with the keys. A link to confirm is held (`isHeld`: its confirmation takes no click, key or
/// screen reader's press) until `holdTime` after it appears, after every change of the link shown, and
/// after every time the window takes the focus. A link that takes the place of anything the window
/// showed of the prompt since it last showed nothing (a link to confirm, its progress, its outcome, a
/// failure) is also told with a notice (`notice`). Main thread.
class ConfirmationHold final : public QObject {
    Q_OBJECT

public:
    /// How long a confirmation is held.
    static constexpr std::chrono::milliseconds holdTime{1000};

    /// `timer` times the hold (a Qt timer when none is given). The window shows `shown` now: a link it
    /// opens with is held, as it appears, but not told.
    explicit ConfirmationHold(const std::optional<EnrollmentPrompt>& shown,
                              std::unique_ptr<SingleShotTimer> timer = nullptr, QObject* parent = nullptr);
    ~ConfirmationHold() override;

    /// The window shows this prompt now; the same link again changes nothing.
    void follow(const std::optional<EnrollmentPrompt>& shown);
    /// The window took the focus: a link it shows is held again.
    void windowActivated();

    bool isHeld() const { return held_; }
    /// The line that says a new link replaced the one shown, while that link waits; empty otherwise.
    const QString& notice() const { return notice_; }

Q_SIGNALS:
    void heldChanged();
    void noticeChanged();

private:
    /// Held from now until `holdTime` has passed.
    void hold();
    void setHeld(bool held);
    void setNotice(QString notice);

    std::unique_ptr<SingleShotTimer> timer_;
    /// The link waiting for confirmation, to tell a new one from the same one shown again.
    std::optional<EnrollmentLink> confirming_;
    /// The window showed something of the prompt's since it last showed nothing.
    bool hasShown_ = false;
    bool held_ = false;
    QString notice_;
};

} // namespace velto
