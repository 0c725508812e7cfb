#pragma once

#include <utility>

namespace velto::testing {

/// The ways a link comes to be shown for confirming, each of which holds the confirmation.
enum class LinkAppearance {
    firstLink,
    afterClosing,
    afterCancel,
    afterFailure,
    focusRegained,
    replacingLink
};

/// Every way, with how a failure names it.
inline constexpr std::pair<LinkAppearance, const char*> linkAppearances[] = {
    {LinkAppearance::firstLink, "a first link"},
    {LinkAppearance::afterClosing, "a link after the window was closed"},
    {LinkAppearance::afterCancel, "a link after Cancel"},
    {LinkAppearance::afterFailure, "a link after a failure"},
    {LinkAppearance::focusRegained, "the window taking the focus back"},
    {LinkAppearance::replacingLink, "a link in place of another"},
};

} // namespace velto::testing
