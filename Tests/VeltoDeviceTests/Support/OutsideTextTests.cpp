#include "VeltoDevice/Support/Error.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/FileError.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velto {
namespace {

const std::string fsi = "\u2068", pdi = "\u2069", pdf = "\u202C";

TEST(OutsideTextQuoting, AValueIsOneLineWithItsControlsPairedAndIsolatedOnlyWhenItCouldMoveText) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"https://velto.example:8443/x?y=1", "https://velto.example:8443/x?y=1"},
        {"Connection refused", "Connection refused"},
        {"caf\u00E9", "caf\u00E9"},
        {"a\nb\tc\r\u2028d\x7F", "a b c  d "},
        {"\xFF"
         "a",
         "\uFFFD"
         "a"},
        {"\u05E9\u05DC\u05D5\u05DD", fsi + "\u05E9\u05DC\u05D5\u05DD" + pdi},
        {"\u0661\u0662", fsi + "\u0661\u0662" + pdi},
        {"\u202Eevil", fsi + "\u202Eevil" + pdf + pdi},
        // A pop of nothing of its own is dropped; what it leaves open is closed.
        {"x\u2069\u202E", fsi + "x\u202E" + pdf + pdi},
        {"\u2069", ""},
        {"\u2067a\nb", fsi + "\u2067a b" + pdi + pdi},
    };
    for (const auto& [value, quoted] : cases)
        EXPECT_EQ(OutsideText::quoted(value), quoted) << value;
}

TEST(OutsideTextQuoting, LinesAreQuotedEachOnItsOwn) {
    EXPECT_EQ(OutsideText::quotedLines("first\nsecond"), "first\nsecond");
    EXPECT_EQ(OutsideText::quotedLines("\u2067a\n\u05D0\n"),
              fsi + "\u2067a" + pdi + pdi + "\n" + fsi + "\u05D0" + pdi + "\n");
}

TEST(OutsideTextQuoting, NestingPastTheLimitIsDroppedWithItsPop) {
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "\u2067";
    const auto quoted = OutsideText::quoted(deep);
    std::string expected = fsi;
    for (std::size_t i = 0; i < OutsideText::maximumNesting; ++i)
        expected += "\u2067";
    for (std::size_t i = 0; i < OutsideText::maximumNesting; ++i)
        expected += pdi;
    EXPECT_EQ(quoted, expected + pdi);
}

TEST(OutsideTextQuoting, ASentenceOfOursKeepsItsWordsAndTheWordsOfOthersAreQuoted) {
    // The library's sentences carry the value as it came, and quote it in their words.
    const auto file = FileError::write("/home/\u05E9/a.json", "Permission denied");
    EXPECT_EQ(file.path(), "/home/\u05E9/a.json");
    EXPECT_EQ(std::string(file.what()),
              "The system did not save " + fsi + "/home/\u05E9/a.json" + pdi + ": Permission denied.");
    EXPECT_EQ(describe(std::make_exception_ptr(file)), file.description()) << "ours, as it stands";
    EXPECT_EQ(describe(std::make_exception_ptr(std::runtime_error("\u202Eevil"))),
              fsi + "\u202Eevil" + pdf + pdi)
        << "another library's words";
    EXPECT_EQ(describe(std::make_exception_ptr(std::runtime_error("Broken pipe"))), "Broken pipe");
}

} // namespace
} // namespace velto
