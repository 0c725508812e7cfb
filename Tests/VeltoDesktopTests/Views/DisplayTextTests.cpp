#include "VeltoDesktop/Presentation/Monogram.hpp"
#include "VeltoDesktop/Support/CharacterBreaks.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"

#include <gtest/gtest.h>

#include <QFont>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SurroundingText.hpp"

namespace velto {
namespace {

TEST(MonogramTest, FirstGraphemeClusterUpperCased) {
    const std::pair<std::string, std::string> cases[] = {
        {"acme", "A"},
        {"  zeta labs", "Z"},
        {"e\xCC\x81lan", "E\xCC\x81"}, // e with a combining acute stays whole
        {"\xC3\x9F"
         "bahn",
         "SS"},                                                                        // full case mapping
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA GmbH", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}, // a flag
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9"},
    };
    for (const auto& [name, initial] : cases)
        EXPECT_EQ(Monogram::of(name), QString::fromStdString(initial)) << name;
}

TEST(MonogramTest, BlankOrBrokenNamesHaveNone) {
    for (std::string name : {std::string(), std::string("   "), std::string("\t\n"), std::string("\xFF\xFE")})
        EXPECT_EQ(Monogram::of(name), std::nullopt) << name;
}

TEST(DisplayTextTest, MarkupStaysLiteralAndLineBreaksBecomeSpaces) {
    EXPECT_EQ(DisplayText::line("<b>Acme</b> <img src='image://symbol/circle'>"),
              QString("<b>Acme</b> <img src='image://symbol/circle'>"));
    EXPECT_EQ(DisplayText::line("Acme\nInc\t\x01."), QString("Acme Inc  ."));
    EXPECT_EQ(DisplayText::sentence("One.\nTwo.\x07"), QString("One.\nTwo. "))
        << "a sentence keeps its lines";
}

TEST(DisplayTextTest, DirectionControlsAndRightToLeftNamesAreIsolated) {
    const QChar fsi(0x2068), pdi(0x2069), pdf(0x202C);
    const std::pair<std::string, QString> cases[] = {
        {"Acme", "Acme"},
        {"\u05E9\u05DC\u05D5\u05DD", fsi + QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD") + pdi},
        {"\u0661\u0662", fsi + QString::fromUtf8("\u0661\u0662") + pdi},
        // Closed by what it opened, not by the text after it.
        {"\u202Eevil.exe", fsi + QString::fromUtf8("\u202Eevil.exe") + pdf + pdi},
        {"\u2067x", fsi + QString::fromUtf8("\u2067x") + pdi + pdi},
        // A pop of nothing of its own is dropped.
        {"x\u2069\u202E", fsi + QString::fromUtf8("x\u202E") + pdf + pdi},
        {"\u2069", ""},
        {"a\u202C", "a"},
        // Embeddings end with the isolate they are in.
        {"\u2066\u202Ba\u2069b", fsi + QString::fromUtf8("\u2066\u202Ba") + pdf + pdi + "b" + pdi},
        {"\u2066a\u2069\u202Bb\u202C", fsi + QString::fromUtf8("\u2066a\u2069\u202Bb\u202C") + pdi},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(DisplayText::line(name), shown) << name;
    // Each line of a sentence paired on its own, and not isolated: what a line leaves open is closed at
    // its end, and a pop of nothing of the line's own is dropped.
    EXPECT_EQ(DisplayText::sentence("\u2067a\nb\u2069"), QString::fromUtf8("\u2067a") + pdi + "\nb");
}

std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

/// Nothing when Qt lays our own characters out as we wrote them: each line's in order from left to
/// right, every value between the own characters around it. Line breaks are line separators, as Qt
/// Quick shows plain text.
std::optional<std::string> movedByQt(const QString& frame, QString text) {
    auto own = testing::SurroundingText::ownCharacters(frame, text);
    if (!own)
        return "not the sentence with one value in every blank";
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, QFont(QStringLiteral("DejaVu Sans")));
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    auto place = [&](int index) {
        auto line = layout.lineForTextPosition(index);
        return std::pair(line.lineNumber(), line.cursorToX(index));
    };
    std::vector<bool> isOwn(static_cast<std::size_t>(text.size()), false);
    for (auto index : *own)
        isOwn[static_cast<std::size_t>(index)] = true;
    std::optional<std::pair<int, qreal>> previousOwn;
    for (int index = 0; index < text.size(); ++index) {
        if (!isOwn[static_cast<std::size_t>(index)])
            continue;
        const auto here = place(index);
        if (previousOwn && here <= *previousOwn)
            return "our character at " + std::to_string(index) +
                   " is drawn before the one ahead of it in \"" + text.toStdString() + "\"";
        previousOwn = here;
    }
    for (int index = 0; index < text.size(); ++index) {
        if (isOwn[static_cast<std::size_t>(index)])
            continue;
        const auto here = place(index);
        for (int before = index - 1; before >= 0; --before) {
            if (isOwn[static_cast<std::size_t>(before)]) {
                if (here < place(before))
                    return "the value's character at " + std::to_string(index) + " is drawn before our text";
                break;
            }
        }
        for (int after = index + 1; after < text.size(); ++after) {
            if (isOwn[static_cast<std::size_t>(after)]) {
                if (here > place(after))
                    return "the value's character at " + std::to_string(index) + " is drawn after our text";
                break;
            }
        }
    }
    return std::nullopt;
}

TEST(DisplayTextTest, NoValueMovesTheTextAroundIt) {
    const std::pair<const char*, std::string> hostile[] = {
        {"closes the isolate and overrides the rest", "x\u2069\u202E"},
        {"an unclosed isolate", "\u2067x"},
        {"an unclosed isolate of right-to-left letters", "\u2067\u05E9\u05DC\u05D5\u05DD"},
        {"nested isolates left open", "\u2066a\u2067b\u2068c\u2069"},
        {"nested isolates closed too often", "\u2066a\u2067b\u2069\u2069\u2069\u2069c"},
        {"isolates nested past the limit", repeated("\u2067\u05D0", 40) + repeated("\u2069", 39)},
        {"embeddings and overrides left open", "\u202Aa\u202Bb\u202D\u202Ec"},
        {"embeddings popped too often", "\u202B\u05D0\u202C\u202C\u202C\u202Ex"},
        {"an override that pops through an isolate", "\u2067\u202E\u202C\u202C\u2069\u202E"},
        {"a lone pop of an isolate", "\u2069"},
        {"right-to-left lines", "\u05E9\u05DC\u05D5\u05DD\n\u2067\u05E2\u05D5\u05DC\u05DD\n\u202E"},
        {"an isolate left open before a line break", "\u2067\nx"},
        {"Arabic digits", "\u0661\u0662\u0663"},
        {"a right-to-left mark", "\u200F"},
        {"10,000 isolates", repeated("\u2067", 10000)},
        {"10,000 pops", repeated("\u2069", 10000)},
        {"10,000 overrides", repeated("\u202E", 10000)},
        {"10,000 mixed controls", repeated("\u2067\u202E\u2069\u2069\u202B\u202C\u202C\u2068", 1250)},
    };
    for (const auto& [what, value] : hostile) {
        const auto shown = DisplayText::line(value);
        for (const auto& sentence : testing::SurroundingText::sentences()) {
            auto moved = testing::SurroundingText::violation(sentence, shown);
            EXPECT_FALSE(moved) << what << ": " << moved.value_or("");
            auto drawn =
                movedByQt(sentence(QString::fromUtf8(testing::SurroundingText::blank)), sentence(shown));
            EXPECT_FALSE(drawn) << what << ", drawn by Qt: " << drawn.value_or("");
        }
    }
    // The checks see what a bare isolate around these values let through: both put our text on
    // another level, and the first draws it reversed.
    const auto sentence = testing::SurroundingText::sentences().front();
    const auto frame = sentence(QString::fromUtf8(testing::SurroundingText::blank));
    for (const auto* value : {"x\u2069\u202E", "\u2067x"}) {
        const auto bare = QChar(0x2068) + QString::fromUtf8(value) + QChar(0x2069);
        EXPECT_TRUE(testing::SurroundingText::violation(frame, sentence(bare))) << value;
    }
    EXPECT_TRUE(
        movedByQt(frame, sentence(QChar(0x2068) + QString::fromUtf8("x\u2069\u202E") + QChar(0x2069))));
}

TEST(DisplayTextTest, OverlongTextIsCutWithAnEllipsis) {
    const auto line = DisplayText::line(std::string(100000, 'a'));
    EXPECT_EQ(line.size(), DisplayText::maximumLineClusters + 1);
    EXPECT_EQ(line.back(), QChar(0x2026));
    // Clusters, not code units: a long run of accented letters keeps its accents.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "e\xCC\x81";
    const auto cut = DisplayText::line(accented);
    EXPECT_EQ(cut.size(), 2 * DisplayText::maximumLineClusters + 1);
    EXPECT_EQ(DisplayText::line(std::string(DisplayText::maximumLineClusters, 'b')).size(),
              DisplayText::maximumLineClusters);
}

// Rows are made on the GUI thread while names are read elsewhere: each thread walks its own text.
// The threads wait for one another before every round, so that their walks run at the same time.
TEST(DisplayTextTest, TextsCutOnSeveralThreadsAtOnceAreEachCutAlone) {
    const std::string texts[] = {repeated("e\xCC\x81", 300), std::string(5000, 'a'),
                                 repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 200)};
    constexpr auto threadCount = std::size(texts);
    std::vector<QString> lines;
    std::vector<std::optional<QString>> monograms;
    for (const auto& text : texts) {
        lines.push_back(DisplayText::line(text));
        monograms.push_back(Monogram::of(text));
    }
    std::atomic<int> wrong = 0;
    std::barrier together(static_cast<std::ptrdiff_t>(threadCount));
    std::vector<const void*> walkers(threadCount);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < threadCount; ++index) {
        threads.emplace_back([&, index] {
            walkers[index] = characterBreaks();
            for (int round = 0; round < 300; ++round) {
                together.arrive_and_wait();
                if (DisplayText::line(texts[index]) != lines[index] ||
                    Monogram::of(texts[index]) != monograms[index])
                    ++wrong;
            }
            // Every thread is still here: no walker is handed on to the next.
            together.arrive_and_wait();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    std::sort(walkers.begin(), walkers.end());
    EXPECT_EQ(std::unique(walkers.begin(), walkers.end()), walkers.end()) << "the threads share a walker";
}

} // namespace
} // namespace velto
