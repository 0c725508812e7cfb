/*
 * Guards the user-facing texts against the other platform's vocabulary and pins a few of them word
 * for word. Three tests feed strings to platformWord: the UserTexts table, the device library's
 * error, refusal and consent sentences, and every string literal that literalsOf pulls out of the
 * .cpp, .hpp and .qml files under the folder named by VELTO_SOURCE_DIR. A QML test checks that
 * views take their wording from userTexts rather than writing their own, and that each label they
 * name exists in UserTexts::labels(). The rest pin the tray and no-tray sentences, the
 * unnamed-machine fallback and how spoken() joins parts.
 */
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/System/MachineNaming.hpp"
#include "VeltoDevice/Connection/DeviceSession.hpp"
#include "VeltoDevice/DPoP/DPoPError.hpp"
#include "VeltoDevice/Enrollment/EnrollmentError.hpp"
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/LoginItem/LoginItemError.hpp"
#include "VeltoDevice/LoginItem/LoginItemRefusal.hpp"
#include "VeltoDevice/Runner/JobRelay.hpp"
#include "VeltoDevice/Runner/RunnerError.hpp"
#include "VeltoDevice/Scopes/DeviceScope.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"
#include "VeltoDevice/Support/InstallLocationProblem.hpp"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>

namespace velto {
namespace {

/// The words of the other platform that no text here may use: its machine, its system, its key
/// store and the places it sends people to. The server's own button label is its word, not ours,
/// and is left out where a text quotes it.
std::optional<QString> platformWord(QString text) {
    // Only the label wrapped in the curly quotes U+201C and U+201D is removed, the form in which
    // texts quote the server's button; the same words unquoted or in straight quotes are still
    // searched.
    text.remove(QChar(0x201C) + UserTexts::serverAddDeviceLabel() + QChar(0x201D));
    // The platform's two names are matched case-sensitively and as whole words, so lower-case wire
    // values and longer words that merely begin with them pass.
    static const QRegularExpression exact(QStringLiteral(R"(\bMac\b|\bmacOS\b)"));
    // These phrases match in any case; the word boundaries around dock keep words such as docker
    // or docked from matching.
    static const QRegularExpression anyCase(
        QStringLiteral(
            R"(secure enclave|keychain|menu bar|\bdock\b|system settings|login items|applications folder)"),
        QRegularExpression::CaseInsensitiveOption);
    // The case-sensitive pattern is tried first, so when both match, the word returned comes from
    // it rather than from whichever appears earlier in the text.
    for (const auto* words : {&exact, &anyCase}) {
        const auto found = words->match(text);
        if (found.hasMatch())
            return found.captured();
    }
    return std::nullopt;
}

// Built from pointer and length because a string_view need not end in a null character; the bytes
// are read as UTF-8.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString sourceFolder() {
    const char* root = std::getenv("VELTO_SOURCE_DIR");
    // When the variable is unset the result is empty, and the source test's failure message prints
    // that empty folder.
    return root ? QString::fromLocal8Bit(root) + "/Sources" : QString();
}

/// The string literals of a C++ or QML source, comments and preprocessor lines left out.
QStringList literalsOf(const QString& source) {
    QStringList found;
    qsizetype at = 0;
    const auto size = source.size();
    // True while only whitespace has been seen since the last newline, so a '#' is taken as a
    // preprocessor line only as the first non-space character; this drops include paths, which are
    // quoted too.
    bool lineStart = true;
    while (at < size) {
        const QChar c = source[at];
        if (lineStart && c == '#') {
            // The scan stops on the newline itself; the next pass handles it and sets lineStart
            // again.
            at = source.indexOf('\n', at);
            if (at < 0)
                break;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++at;
            continue;
        }
        if (!c.isSpace())
            lineStart = false;
        // A line comment is skipped up to its newline, so quotes inside comments are never taken
        // as literals.
        if (source.mid(at, 2) == "//") {
            at = source.indexOf('\n', at);
            if (at < 0)
                break;
        } else if (source.mid(at, 2) == "/*") {
            // An unterminated block comment consumes the rest of the source.
            const auto end = source.indexOf("*/", at + 2);
            at = end < 0 ? size : end + 2;
        } else if (source.mid(at, 2) == "R\"") {
            // The delimiter is whatever lies between R" and the first '(', and the literal closes
            // at ')' plus that delimiter plus a quote: for R"re(a"b)re" the closing is )re" and
            // the literal found is a"b, inner quote included.
            const auto open = source.indexOf('(', at);
            const auto closing = ")" + source.mid(at + 2, open - at - 2) + "\"";
            const auto end = source.indexOf(closing, open);
            found << source.mid(open + 1, end - open - 1);
            at = end < 0 ? size : end + closing.size();
        } else if (c == '"') {
            auto end = at + 1;
            while (end < size && source[end] != '"')
                end += source[end] == '\\' ? 2 : 1;
            found << source.mid(at + 1, end - at - 1);
            at = end + 1;
        } else {
            ++at;
        }
    }
    return found;
}

// One scanned file: its path as the iterator gave it, for failure messages, and its whole contents
// decoded as UTF-8.
struct SourceFile {
    QString path;
    QString text;
};

// Walks the source folder and its subfolders for files matching any pattern; a file that cannot be
// opened is left out without a failure.
std::vector<SourceFile> sources(const QStringList& patterns) {
    std::vector<SourceFile> out;
    QDirIterator files(sourceFolder(), patterns, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            out.push_back({file.fileName(), QString::fromUtf8(file.readAll())});
    }
    return out;
}

TEST(UserTextsTest, NoTextOfTheTableNamesTheOtherPlatform) {
    const auto texts = UserTexts::all();
    // The lower bound keeps the test from passing on an empty or truncated table.
    ASSERT_GT(texts.size(), 100);
    for (const auto& shown : texts)
        EXPECT_EQ(platformWord(shown), std::nullopt) << shown.toStdString();
}

TEST(UserTextsTest, NoSentenceOfTheLibraryThatReachesThePeopleNamesTheOtherPlatform) {
    std::vector<std::string> sentences{
        KeyStoreError::keychain(-1).what(),
        KeyStoreError::secureEnclaveUnavailable().what(),
        KeyStoreError::keyCreationFailed().what(),
        KeyStoreError::unreadableKey().what(),
        DPoPError::invalidTargetURL("https://velto.example").what(),
        DPoPError::malformedKey().what(),
        DPoPError::signingFailed().what(),
        ConnectionError::upgradeRefused("use_dpop_nonce").what(),
        ConnectionError::closedByServer(4000).what(),
        ConnectionError::dropped("HTTP 500").what(),
        ConnectionError::revoked().what(),
        ConnectionError::replaced().what(),
        ConnectionError::renewalMissed().what(),
        ConnectionError::welcomeTimedOut().what(),
        ConnectionError::renewalUnanswered().what(),
        EnrollmentError::invalidCode().what(),
        EnrollmentError::invalidLink().what(),
        EnrollmentError::codeRejected().what(),
        EnrollmentError::keyAlreadyEnrolled().what(),
        EnrollmentError::proofRejected().what(),
        EnrollmentError::unreadableEnrollment().what(),
        EnrollmentError::corruptEnrollments().what(),
        EnrollmentError::corruptEnrollment().what(),
        RunnerError::unavailable().what(),
        RunnerError::launchFailed().what(),
        JobRelay::stoppedWithoutResult(9),
        DeviceSession::startFailure,
        LoginItemError::unavailable().what(),
        LoginItemRefusal{true, std::nullopt}.message(),
        LoginItemRefusal{false, std::string("Denied.")}.message(),
    };
    // The install location problems are listed by hand, so a new enumerator is checked only once
    // it is added here.
    for (auto problem : {InstallLocationProblem::notAppBundle, InstallLocationProblem::translocated,
                         InstallLocationProblem::readOnlyVolume, InstallLocationProblem::notWritable})
        sentences.push_back(description(problem));
    // Each scope in allDeviceScopes contributes both its title and its consent sentence.
    for (auto scope : allDeviceScopes) {
        sentences.emplace_back(title(scope));
        sentences.emplace_back(consent(scope));
    }
    for (const auto& sentence : sentences)
        EXPECT_EQ(platformWord(text(sentence)), std::nullopt) << sentence;
}

// Whatever table a text comes from, its literal is in the sources: a text added anywhere later is
// caught here too. Wire values ("macos", "pair=mac") are lower case and pass.
TEST(UserTextsTest, NoLiteralOfTheSourcesNamesTheOtherPlatform) {
    const auto files = sources({"*.cpp", "*.hpp", "*.qml"});
    // More than 100 files shows the folder was found; otherwise the message prints the folder
    // searched.
    ASSERT_GT(files.size(), 100u) << "no sources under " << sourceFolder().toStdString();
    for (const auto& file : files) {
        for (const auto& literal : literalsOf(file.text)) {
            // The label's own literal is skipped because platformWord strips only its quoted form;
            // a literal holding the label with other text around it is still searched.
            if (literal == UserTexts::serverAddDeviceLabel())
                continue;
            EXPECT_EQ(platformWord(literal), std::nullopt)
                << file.path.toStdString() << ": " << literal.toStdString();
        }
    }
}

TEST(UserTextsTest, TheViewsShowNoTextOfTheirOwnAndEveryLabelTheyNameExists) {
    // Matches a wording property set to a quoted string with at least one letter, so text: "Save"
    // is reported while text: "" or a string of digits and punctuation is not.
    static const QRegularExpression ownText(QStringLiteral(
        R"re(\b(text|title|label|message|placeholderText|Accessible\.name|tooltip)\s*:\s*"([^"]*\p{L}[^"]*)")re"));
    // `userTexts` is the engine's; a property or id of that name would hide it and blank the label.
    static const QRegularExpression label(QStringLiteral(R"((?<![\w.])userTexts\.(\w+))"));
    // Catches a declaration such as property var userTexts or id: userTexts.
    static const QRegularExpression hiding(QStringLiteral(R"(\b(property\s+\w+|id:)\s*userTexts\b)"));
    const auto labels = UserTexts::labels();
    const auto files = sources({"*.qml"});
    ASSERT_GT(files.size(), 50u);
    int named = 0;
    for (const auto& file : files) {
        for (auto found = ownText.globalMatch(file.text); found.hasNext();)
            ADD_FAILURE() << file.path.toStdString() << " writes " << found.next().captured(0).toStdString();
        EXPECT_FALSE(hiding.match(file.text).hasMatch()) << file.path.toStdString();
        // named grows in the loop's step, once per reference, repeats included.
        for (auto found = label.globalMatch(file.text); found.hasNext(); ++named) {
            const auto name = found.next().captured(1);
            EXPECT_TRUE(labels.contains(name))
                << file.path.toStdString() << " names userTexts." << name.toStdString();
        }
    }
    // The floor keeps the test from passing if the label pattern stopped matching altogether.
    EXPECT_GT(named, 40);
}

TEST(UserTextsTest, TheServersButtonIsQuotedAsItsPageNamesIt) {
    // Each sentence quotes the button in the exact curly-quoted form, so changing the label or its
    // quotes fails here as well as in the vocabulary tests.
    EXPECT_EQ(UserTexts::pairWaitingForBrowserMessage(),
              "On the Devices page, choose \u201cAdd this Mac\u201d. Velto comes back here when you do.");
    EXPECT_EQ(UserTexts::pairConfirmingMessage(),
              "Continue only if you just chose \u201cAdd this Mac\u201d. Any website can open a Velto link.");
    EXPECT_EQ(UserTexts::promptWarning(),
              "Continue only if you just chose \u201cAdd this Mac\u201d in Velto. Any "
              "website can open a Velto link.");
}

TEST(UserTextsTest, TheTextsThatSayWhereThingsAreSayWhatIsTrueHere) {
    const auto labels = UserTexts::labels();
    EXPECT_EQ(labels.value("commandLineToolPassword").toString(),
              "It goes in /usr/local/bin, so pkexec may ask for an administrator's password.");
    // Where Velto stays, as the desktop has it: a tray, or none.
    EXPECT_EQ(UserTexts::openAtLoginWhere(true), "It stays in the tray, with no window of its own.");
    EXPECT_EQ(UserTexts::openAtLoginWhere(false),
              "This desktop has no tray: started at login, Velto opens no window. Start it from your "
              "applications to see its menu.");
    EXPECT_EQ(UserTexts::setupFinished(true), "Setup is finished. Velto is in the tray.");
    EXPECT_EQ(UserTexts::setupFinished(false), "Setup is finished. Velto's menu is open in a window.");
    // For both desktops, the word tray appears in these two texts exactly when a tray exists.
    for (const bool hasTray : {true, false}) {
        EXPECT_EQ(UserTexts::openAtLoginMessage(hasTray).contains("tray"), hasTray);
        EXPECT_EQ(UserTexts::setupEnd(hasTray).contains("tray"), hasTray);
    }
    EXPECT_FALSE(labels.contains("openAtLoginTray")) << "no text that hedges between the two";
    // What joining does to the organizations already joined, in plain words.
    EXPECT_EQ(UserTexts::promptNamingNote(),
              "Velto names each organization once it accepts its code. Joining them does not take this "
              "computer out of the organizations it's already in.");
    EXPECT_EQ(labels.value("federationPause").toString(), "Pause any time from Velto's menu.");
    EXPECT_EQ(UserTexts::awaitingLoginApproval(),
              "Allow Velto in your desktop's startup applications, then choose Open at Login again.");
    // what() returns a C string; wrapping it in std::string makes EXPECT_EQ compare characters
    // instead of pointers.
    EXPECT_EQ(std::string(LoginItemError::unavailable().what()),
              "This copy of Velto cannot open at login. Start Velto from its Velto.app folder on a disk that "
              "is not "
              "read-only.");
}

// A naming source with neither a pretty name nor a host name, leaving machineName only its
// fallback.
struct NoNames : MachineNaming {
    std::optional<std::string> prettyName() override { return std::nullopt; }
    std::optional<std::string> hostName() override { return std::nullopt; }
};

TEST(UserTextsTest, AMachineWithoutANameIsALinuxComputer) {
    NoNames naming;
    EXPECT_EQ(naming.machineName(), "Linux computer");
}

TEST(UserTextsTest, TextsSpokenInARowEachEndASentence) {
    const struct {
        QStringList parts;
        QString said;
    } cases[] = {
        {{}, ""},
        {{"Step 1 of 5", "Connect to Velto", "Sign in."}, "Step 1 of 5. Connect to Velto. Sign in."},
        {{"Pair this computer?", "Continue only if you chose it."},
         "Pair this computer? Continue only if you chose it."},
        {{"Pairing\u2026", "", "  ", "Creating the key."}, "Pairing\u2026 Creating the key."},
        {{"  Stopped!  ", "Retrying\n"}, "Stopped! Retrying."},
    };
    // The cases show the rule: each part is trimmed, blank parts are dropped, a period is added
    // unless the part already ends in a period, question mark, exclamation mark or ellipsis, and
    // parts are joined by one space; "Retrying\n" becomes "Retrying." and no parts give an empty
    // string.
    for (const auto& c : cases)
        EXPECT_EQ(UserTexts::spoken(c.parts), c.said) << c.parts.join('|').toStdString();
}

} // namespace
} // namespace velto
