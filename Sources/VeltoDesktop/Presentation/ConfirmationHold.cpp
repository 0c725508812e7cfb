/*
 * Tracks whether a window's enrollment confirmation is held, based on the series of prompts it is
 * given. `confirmingLink` yields a link only for a `Confirming` prompt. `follow` compares that
 * link with `confirming_` to decide whether to hold again and whether to show the replacement
 * notice. `hasShown_` records whether the previous prompt was non-empty, and `timer_` ends each
 * hold after `holdTime`.
 */
#include "VeltoDesktop/Presentation/ConfirmationHold.hpp"

#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Support/QtSingleShotTimer.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"

namespace velto {

namespace {

std::optional<EnrollmentLink> confirmingLink(const std::optional<EnrollmentPrompt>& prompt) {
    // Any other kind of prompt, or no prompt at all, gives no link, and `follow` treats that as
    // nothing to hold.
    const auto* confirming = prompt ? prompt->as<EnrollmentPrompt::Confirming>() : nullptr;
    if (!confirming)
        return std::nullopt;
    return confirming->gate.proposal().link;
}

} // namespace

ConfirmationHold::ConfirmationHold(const std::optional<EnrollmentPrompt>& shown,
                                   std::unique_ptr<SingleShotTimer> timer, QObject* parent)
    : QObject(parent), timer_(timer ? std::move(timer) : std::make_unique<QtSingleShotTimer>()),
      confirming_(confirmingLink(shown)), hasShown_(shown.has_value()) {
    if (confirming_)
        hold();
}

ConfirmationHold::~ConfirmationHold() = default;

void ConfirmationHold::follow(const std::optional<EnrollmentPrompt>& shown) {
    auto link = confirmingLink(shown);
    // Without a link to confirm, the notice is cleared and the hold is released, even while the
    // prompt still shows progress or an outcome.
    if (!link) {
        setNotice({});
        setHeld(false);
    } else if (link != confirming_) {
        // Whatever this window showed of a link, a page may have put there: a failure as much as a
        // link to confirm, so that an unreadable link in between leaves no gap.
        if (hasShown_)
            setNotice(UserTexts::promptReplacedNotice());
        hold();
    }
    // When the same link is shown again, neither the hold nor the notice changes.
    confirming_ = std::move(link);
    hasShown_ = shown.has_value();
}

void ConfirmationHold::windowActivated() {
    if (confirming_)
        hold();
}

void ConfirmationHold::hold() {
    setHeld(true);
    timer_->start(holdTime, [this] { setHeld(false); });
}

void ConfirmationHold::setHeld(bool held) {
    // Releasing the hold stops the timer first.
    if (!held)
        timer_->stop();
    assignNotifying(*this, held_, held, &ConfirmationHold::heldChanged);
}

void ConfirmationHold::setNotice(QString notice) {
    assignNotifying(*this, notice_, std::move(notice), &ConfirmationHold::noticeChanged);
}

} // namespace velto
