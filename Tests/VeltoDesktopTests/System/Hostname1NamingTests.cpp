#include "VeltoDesktop/System/Hostname1Naming.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velto {
namespace {

// The names the enroll request sends as the device's name: text a person reads, which the request's
// JSON can carry.
TEST(Hostname1NamingTest, ANameIsSentOnlyAsBoundedUTF8WithoutControlsOrLineBreaks) {
    struct Case {
        std::string read; // the property's UTF-8, or the kernel's bytes
        std::optional<std::string> sent;
    };
    const std::vector<Case> cases{
        {"Anna's laptop", "Anna's laptop"},
        {"  Büro-PC\t", "Büro-PC"},
        {"Anna’s 👩‍💻 workstation", "Anna’s 👩‍💻 workstation"},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {std::string(256, 'x'), std::string(256, 'x')},
        {std::string(257, 'x'), std::nullopt},
        {"two\nlines", std::nullopt},
        {"bell\x07", std::nullopt},
        {"escape \x1b[31mred", std::nullopt},
        {"next\xc2\x85line", std::nullopt},
        {"line\xe2\x80\xa8separator", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(Hostname1Naming::prettyNameFrom(QString::fromStdString(c.read)), c.sent);
        EXPECT_EQ(Hostname1Naming::hostNameFrom(c.read), c.sent);
    }
    EXPECT_EQ(Hostname1Naming::hostNameFrom("caf\xe9-pc"), std::nullopt) << "a host name in Latin-1";
}

} // namespace
} // namespace velto
