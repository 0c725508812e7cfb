#pragma once

#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDesktop/Views/SingleShotTimer.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace velto {

/// Guards a window's confirmation of an enrollment link against a swap under the user's eyes. A link
/// to confirm that comes after anything the prompt put in the window since it last showed nothing (a
/// link to confirm, its progress, its outcome, a failure) is told with a notice (`notice`) and held
/// (`isHeld`: its confirmation takes no click or key) until `holdTime` after its last change, so that
/// a click or key meant for what was there does not confirm it. Main thread.
class ReplacementHold final : public QObject {
    Q_OBJECT

public:
    /// How long a replacing link takes no confirmation.
    static constexpr std::chrono::milliseconds holdTime{1000};

    /// `timer` times the hold (a Qt timer when none is given). The window shows `shown` now: a link
    /// it opens with is neither told nor held.
    explicit ReplacementHold(const std::optional<EnrollmentPrompt>& shown,
                             std::unique_ptr<SingleShotTimer> timer = nullptr, QObject* parent = nullptr);
    ~ReplacementHold() override;

    /// The window shows this prompt now; the same link again changes nothing.
    void follow(const std::optional<EnrollmentPrompt>& shown);

    bool isHeld() const { return held_; }
    /// The line that says a new link replaced the one shown, while that link waits; empty otherwise.
    const QString& notice() const { return notice_; }

Q_SIGNALS:
    void heldChanged();
    void noticeChanged();

private:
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
