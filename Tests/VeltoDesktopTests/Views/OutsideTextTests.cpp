#include "VeltoDesktop/Setup/SetupErrorText.hpp"
#include "VeltoDesktop/Views/ConfirmationTexts.hpp"
#include "VeltoDesktop/Views/ConnectionPresentation.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"
#include "VeltoDesktop/Views/ProfileBadge.hpp"
#include "VeltoDesktop/Views/ShownNames.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SurroundingText.hpp"

namespace velto {
namespace {

using testing::SurroundingText;

Enrollment enrollment(const std::string& name, const std::string& login) {
    return {VeltoServer::fromAddress("https://velto.example"),
            "d-" + name,
            {"org-" + name, name, std::nullopt},
            {login, std::nullopt, std::nullopt, std::nullopt}};
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Every sentence of ours that quotes an outside value, built by its presenter from the raw value.
TEST(OutsideTextTest, NoPresenterLetsAValueMoveItsSentence) {
    const std::pair<const char*, std::function<QString(const std::string&)>> sentences[] = {
        {"removal", [](const std::string& name) { return ConfirmationTexts::removal(name).headline; }},
        {"removal caption", [](const std::string& name) { return ConfirmationTexts::removal(name).caption; }},
        {"consent",
         [](const std::string& name) {
             return ConfirmationTexts::consent(DeviceScope::reviews, name).headline;
         }},
        {"organizations joined",
         [](const std::string& name) {
             return ShownNames::organizations({enrollment(name, "a"), enrollment(name, "b")});
         }},
        {"replaced",
         [](const std::string& name) {
             EnrollmentResults results{{{enrollment(name, "ana"), enrollment(name, "ana")}}, {}};
             return EnrollmentPromptPresentation(EnrollmentPrompt::joined(results)).replaced.value_or("");
         }},
        {"login",
         [](const std::string& login) { return ProfileBadge(enrollment("Acme", login).user).secondLine; }},
        {"retry",
         [](const std::string& reason) { return text(ConnectionPresentation::retrying(reason, 3)); }},
        {"address",
         [](const std::string& address) {
             return text(SetupErrorText::of(ServerError::invalidAddress(address)));
         }},
        {"insecure address",
         [](const std::string& address) {
             return text(SetupErrorText::of(ServerError::insecureAddress(address)));
         }},
    };
    const std::string hostile[] = {
        "x\u2069\u202E", "\u2067x",      "\u2067\u05E9\u05DC\u05D5\u05DD", "\u202B\u05D0\u202C\u202C\u202Ex",
        "\u2069",        "\u0661\u0662",
    };
    for (const auto& [what, sentence] : sentences) {
        const auto frame = sentence(SurroundingText::blank);
        for (const auto& value : hostile) {
            auto moved = SurroundingText::violation(frame, sentence(value));
            EXPECT_FALSE(moved) << what << ": " << moved.value_or("");
        }
    }
}

} // namespace
} // namespace velto
