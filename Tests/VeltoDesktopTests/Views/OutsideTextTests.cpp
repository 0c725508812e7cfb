#include "VeltoDesktop/Presentation/ProfileBadge.hpp"
#include "VeltoDesktop/Presentation/ShownNames.hpp"
#include "VeltoDesktop/Setup/PairPresenter.hpp"
#include "VeltoDesktop/Setup/PairStepTexts.hpp"
#include "VeltoDesktop/Setup/SetupErrorText.hpp"
#include "VeltoDesktop/Views/ConfirmationTexts.hpp"
#include "VeltoDesktop/Views/ConnectionPresentation.hpp"
#include "VeltoDesktop/Views/EnrollmentPromptPresentation.hpp"
#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <boost/asio/system_executor.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AsyncTestLoop.hpp"
#include "FailureSentences.hpp"
#include "FakeSetupModel.hpp"
#include "RecordingUrlOpening.hpp"
#include "SurroundingText.hpp"

namespace velto {
namespace {

using testing::AsyncTestLoop;
using testing::FailureSentences;
using testing::FakeSetupModel;
using testing::RecordingUrlOpening;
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

/// Values that reorder text around them unless they are isolated and their controls paired.
const std::string hostile[] = {
    "x\u2069\u202E",
    "\u2067x",
    "\u2067\u05E9\u05DC\u05D5\u05DD",
    "\u202B\u05D0\u202C\u202C\u202Ex",
    "\u2069",
    "\u0661\u0662",
    "\u202Eevil",
    "\u05E9\u05DC\u05D5\u05DD 3\n\u202E",
};

/// A link of the value as its server address, percent-encoded as a web page would write it.
std::string link(const std::string& server) {
    boost::urls::url made("velto://enroll");
    made.params().append({"server", server});
    made.params().append({"code", "AAAA-1111"});
    return std::string(made.buffer());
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
        // A reason is an error's sentence, with the outside text quoted where it was made.
        {"retry",
         [](const std::string& value) {
             return text(ConnectionPresentation::retrying(
                 ConnectionError::dropped(OutsideText::quoted(value) + " is not on this machine").what(), 3));
         }},
        {"address",
         [](const std::string& address) {
             return text(SetupErrorText::of(ServerError::invalidAddress(address)));
         }},
        {"insecure address",
         [](const std::string& address) {
             return text(SetupErrorText::of(ServerError::insecureAddress(address)));
         }},
    };
    for (const auto& [what, sentence] : sentences) {
        const auto frame = sentence(SurroundingText::blank);
        for (const auto& value : hostile) {
            auto moved = SurroundingText::violation(frame, sentence(value));
            EXPECT_FALSE(moved) << what << ": " << moved.value_or("");
        }
    }
}

// The failure sentences hold outside text that the library, the transport or another library put
// there; each is shown whole (never isolated as a whole, which would lay our words out as the value's).
TEST(OutsideTextTest, NoFailureSentenceLetsItsValueMoveOurWords) {
    auto sentences = FailureSentences::all();
    FakeSetupModel setup(boost::asio::system_executor{});
    RecordingUrlOpening opener;
    PairPresenter pair(setup, opener, [](std::string, boost::asio::awaitable<void>) {});
    sentences.emplace_back("pair step: a link pasted as the code", [&pair](const std::string& value) {
        pair.setCodeText(QString::fromStdString(link(value)));
        pair.submitCode();
        return pair.codeErrorText();
    });
    sentences.emplace_back("prompt: a link from a web page", [](const std::string& value) {
        std::string failure;
        try {
            EnrollmentLink::fromURL(boost::urls::parse_uri(link(value)).value());
        } catch (...) {
            failure = describe(std::current_exception());
        }
        return EnrollmentPromptPresentation(EnrollmentPrompt::failed(failure)).message;
    });
    // A server that cannot be found, as the transport itself words it: the resolver refuses such names
    // at once, without asking anyone.
    AsyncTestLoop io;
    BeastHTTPTransport transport;
    const auto notFound = [&](const std::string& value) {
        HTTPRequest request;
        request.method = "GET";
        request.url = boost::urls::url("https://x.invalid/");
        request.url.set_host(value);
        try {
            io.run(transport.send(std::move(request)));
        } catch (...) {
            return describe(std::current_exception());
        }
        ADD_FAILURE() << "found " << value;
        return std::string();
    };
    sentences.emplace_back("pair step: a server that was not found", [&](const std::string& value) {
        return PairStepTexts::message(PairStage{PairStage::Failed{notFound(value)}});
    });
    sentences.emplace_back("row: a server that was not found", [&](const std::string& value) {
        return text(ConnectionPresentation::retrying(notFound(value), 3));
    });
    for (const auto& [what, sentence] : sentences) {
        const auto frame = sentence(SurroundingText::blank);
        for (const auto& value : hostile) {
            auto moved = SurroundingText::violation(frame, sentence(value));
            EXPECT_FALSE(moved) << what << ": " << moved.value_or("");
        }
    }
}

// What a web page can open: our own words stay in order, only the address is quoted as it came.
TEST(OutsideTextTest, AnOverrideInALinksAddressReversesNoneOfOurWords) {
    const auto link = boost::urls::parse_uri("velto://enroll?server=%E2%80%AEevil&code=AAAA-1111").value();
    std::string failure;
    try {
        EnrollmentLink::fromURL(link);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "\u2068\u202Eevil\u202C\u2069 is not a Velto address.");
    const auto shown = EnrollmentPromptPresentation(EnrollmentPrompt::failed(failure)).message;
    EXPECT_EQ(shown, QString::fromStdString(failure)) << "shown whole, not isolated again";
}

} // namespace
} // namespace velto
