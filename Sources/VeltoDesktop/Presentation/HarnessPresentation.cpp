/*
 * Turns a harness status into the strings for one row of the list. A harness with no installed
 * tool is muted and has no version. One that is signed out, or whose sign-in state is unknown,
 * gets the attention tone and a text for that state. One that is signed in shows its version
 * number with the normal tone. The copy text always combines the display name, a version text and
 * the state shown.
 */
#include "VeltoDesktop/Presentation/HarnessPresentation.hpp"

#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Harness/HarnessVersion.hpp"

namespace velto {

namespace {

QString text(std::string_view value) {
    // The explicit length means the `string_view` needs no terminating null.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

HarnessPresentation::HarnessPresentation(const HarnessStatus& harness) {
    const auto name = text(displayName(harness.kind));
    const auto* installed = harness.installedTool();
    if (!installed) {
        value = UserTexts::harnessValue(UserTexts::Harness::notInstalled).toStdString();
        tone = VersionTone::muted;
        // The copy text gets an empty version because no tool is installed.
        copyText =
            UserTexts::harnessCopyText(name, QString(), UserTexts::Harness::notInstalled).toStdString();
        return;
    }
    // The version text goes into the copy text whatever the login state, and is the
    // unknown-version text when the tool reports no version.
    const auto versionText =
        installed->version ? DisplayText::line(*installed->version) : UserTexts::unknownVersion();
    // The default of `signedIn` is what the `signedIn` case uses for the copy text, since that
    // case does not set `shown`.
    auto shown = UserTexts::Harness::signedIn;
    switch (installed->login) {
    case LoginState::signedOut:
        shown = UserTexts::Harness::signedOut;
        value = UserTexts::harnessValue(shown).toStdString();
        tone = VersionTone::attention;
        break;
    case LoginState::unknown:
        shown = UserTexts::Harness::signInUnknown;
        value = UserTexts::harnessValue(shown).toStdString();
        tone = VersionTone::attention;
        break;
    case LoginState::signedIn:
        // When `HarnessVersion::number` gives nothing, the value falls back to the signed-in text.
        // `value_or` builds that text before the check, whether or not it is needed.
        value = HarnessVersion::number(installed->version)
                    .value_or(UserTexts::harnessValue(UserTexts::Harness::signedIn).toStdString());
        tone = VersionTone::normal;
        break;
    }
    copyText = UserTexts::harnessCopyText(name, versionText, shown).toStdString();
}

QString HarnessPresentation::addFailure(const QString& harness, std::string_view reason) {
    // The harness name goes into our sentence, and the reason follows as its own sentence.
    return UserTexts::harnessAddFailed(harness) + DisplayText::sentence(reason);
}

} // namespace velto
