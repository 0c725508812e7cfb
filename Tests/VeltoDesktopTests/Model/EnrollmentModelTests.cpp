#include "VeltoDevice/Enrollment/EnrollmentError.hpp"
#include "VeltoDevice/Enrollment/EnrollmentRequest.hpp"

#include <boost/url/parse.hpp>

#include <functional>

#include "ModelFixture.hpp"
#include "ShownProposal.hpp"

namespace velto {
namespace {

using testing::ModelFixture;
using testing::RoutedTransport;

// One server and three codes; the requests carry the codes without hyphens, AAAA-1111 going out as
// AAAA1111.
constexpr const char* threeCodes =
    "velto://enroll?server=https://velto.example&code=AAAA-1111&code=BBBB-2222&code=CCCC-3333";

class EnrollmentTest : public ModelFixture {
protected:
    // boost::urls::parse_uri returns a result whose value() throws on a malformed URI, so each
    // link here must at least parse.
    void propose(const std::string& link) {
        model->enrollment().propose(boost::urls::parse_uri(link).value());
    }
    /// Confirms the link the prompt shows, as its view does.
    boost::asio::awaitable<void> confirmShown() {
        // The proposal is read from the prompt when this is called, not when the awaitable runs. A
        // prompt changed in between therefore leaves it confirming the earlier link.
        return model->enrollment().confirm(testing::shownProposal(model->enrollment().prompt()));
    }

    /// The codes of the enroll requests sent, in order.
    std::vector<std::string> enrolledCodes() const {
        std::vector<std::string> codes;
        for (const auto& request : services->transport->requests()) {
            if (request.url.path() != "/api/devices/enroll")
                continue;
            // Each enroll body is JSON, and its code field is read exactly as sent.
            auto body = parseJson(std::string(request.body.begin(), request.body.end()));
            codes.push_back(body->at("code").get<std::string>());
        }
        return codes;
    }
};

TEST_F(EnrollmentTest, ThreeCodesWithTheSecondRefusedJoinTwoAndShowOneRefusal) {
    // Three answers for three requests, in order, so the second code is the one refused.
    services->transport->route("POST", "/api/devices/enroll",
                               {joined("dev-a", "org-a", "Acme"), refused("DEVICES_CODE_UNUSABLE"),
                                joined("dev-c", "org-c", "Cove")});
    build();
    int shown = 0;
    QObject::connect(&model->enrollment(), &EnrollmentModel::promptPresented, [&] { ++shown; });
    propose(threeCodes);
    // A link with several codes opens straight at confirming; the form takes its server address
    // and leaves the code field empty.
    ASSERT_TRUE(model->enrollment().prompt() &&
                model->enrollment().prompt()->as<EnrollmentPrompt::Confirming>());
    EXPECT_EQ(model->enrollment().form().code(), "");
    EXPECT_EQ(model->enrollment().form().serverAddress(), "https://velto.example");
    loop.run(confirmShown());

    ASSERT_TRUE(model->enrollment().prompt());
    const auto* joinedPrompt = model->enrollment().prompt()->as<EnrollmentPrompt::Joined>();
    ASSERT_TRUE(joinedPrompt);
    ASSERT_EQ(joinedPrompt->results.joined.size(), 2u);
    ASSERT_EQ(joinedPrompt->results.refusals.size(), 1u);
    // The refusal keeps the code as sent, without the hyphen, along with the code-rejected
    // sentence.
    EXPECT_EQ(joinedPrompt->results.refusals[0].code.value(), "BBBB2222");
    EXPECT_EQ(joinedPrompt->results.refusals[0].reason, EnrollmentError::codeRejected().description());
    EXPECT_EQ(enrolledCodes(), (std::vector<std::string>{"AAAA1111", "BBBB2222", "CCCC3333"}));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"dev-a", "dev-c"}));
    EXPECT_EQ(services->saved().size(), 2u);
    EXPECT_FALSE(model->enrollment().inFlight().isSpending());
    // promptPresented fired twice, once for confirming and once for the joined result.
    EXPECT_EQ(shown, 2);
    // Enrollment failures are shown, not logged.
    for (const auto& line : log->messages("app")) {
        if (line.find("velto command") == std::string::npos) { // no login endpoint in this test
            EXPECT_EQ(line.find("could not"), std::string::npos) << line;
        }
    }
}

TEST_F(EnrollmentTest, EveryCodeRefusedShowsTheSummaryAndOneCodeItsOwnSentence) {
    struct Case {
        const char* link;
        std::string message;
    };
    const auto rejected = EnrollmentError::codeRejected().description();
    // When every code is refused, three codes give a count line and then one line per code in its
    // hyphenated form. A single code gives only the reason sentence.
    const std::vector<Case> cases{
        {threeCodes, "3 of 3 codes were refused:\nAAAA-1111: " + rejected + "\nBBBB-2222: " + rejected +
                         "\nCCCC-3333: " + rejected},
        {"velto://enroll?server=https://velto.example&code=AAAA-1111", rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Each case builds fresh services, so the refusal route and the model are new.
        services = std::make_shared<testing::TestServices>(loop);
        services->transport->route("POST", "/api/devices/enroll", refused("DEVICES_CODE_UNUSABLE"));
        build();
        propose(c.link);
        loop.run(confirmShown());
        ASSERT_TRUE(model->enrollment().prompt());
        const auto* failed = model->enrollment().prompt()->as<EnrollmentPrompt::Failed>();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->message, c.message);
        EXPECT_TRUE(model->organizations().rows().empty());
        // Dropping the model and draining keeps work from this case out of the next.
        model.reset();
        loop.drain();
    }
}

TEST_F(EnrollmentTest, TheRequestCarriesTheMachineNameTheVersionAndTheDetectedHarnesses) {
    struct Case {
        std::optional<std::string> pretty;
        std::optional<std::string> host;
        std::string name;
    };
    // The name falls back from the pretty machine name to the host name, then to the fixed "Linux
    // computer".
    for (const auto& c : std::vector<Case>{{"Ana's laptop", "ana-x1", "Ana's laptop"},
                                           {std::nullopt, "ana-x1", "ana-x1"},
                                           {std::nullopt, std::nullopt, "Linux computer"}}) {
        SCOPED_TRACE(c.name);
        services = std::make_shared<testing::TestServices>(loop);
        services->naming->pretty = c.pretty;
        services->naming->host = c.host;
        services->detected = {
            HarnessStatus::installed(HarnessKind::codex, "/bin/codex", "0.9", LoginState::signedIn),
            HarnessStatus::notInstalled(HarnessKind::muse)};
        services->transport->route("POST", "/api/devices/enroll", joined("dev-a", "org-a", "Acme"));
        build();
        propose("velto://enroll?server=https://velto.example&code=AAAA-1111");
        loop.run(confirmShown());
        EXPECT_EQ(services->detections, 1) << "no harness was known: enrolling detects them first";
        const auto& requests = services->transport->requests();
        auto enrolling = std::find_if(requests.begin(), requests.end(), [](const HTTPRequest& r) {
            return r.url.path() == "/api/devices/enroll";
        });
        ASSERT_NE(enrolling, requests.end());
        const auto& request = *enrolling;
        auto body = *parseJson(std::string(request.body.begin(), request.body.end()));
        EXPECT_EQ(body["name"], c.name);
        EXPECT_EQ(body["platform"], "macos");
        EXPECT_EQ(body["appVersion"], "1.4.2");
        // Only the installed harness is reported, with its version and sign-in state; the one not
        // installed is left out.
        EXPECT_EQ(body["harnesses"], Json::parse(R"([{"kind":"codex","signedIn":true,"version":"0.9"}])"));
        model.reset();
        loop.drain();
    }
}

TEST_F(EnrollmentTest, ALinkWhileSpendingIsIgnoredAndConfirmingTwiceSpendsOnce) {
    services->transport->route("POST", "/api/devices/enroll", joined("dev-a", "org-a", "Acme"));
    build();
    propose("velto://enroll?server=https://velto.example&code=AAAA-1111");
    const auto shown = testing::shownProposal(model->enrollment().prompt());
    // Both confirmations of the same shown proposal are spawned before either completes, yet one
    // enroll request goes out.
    auto first = loop.spawn(model->enrollment().confirm(shown));
    auto second = loop.spawn(model->enrollment().confirm(shown));
    EXPECT_TRUE(first->done && second->done);
    EXPECT_EQ(enrolledCodes().size(), 1u);

    // While a spend is under way a new link changes nothing.
    services->transport->route("POST", "/api/devices/enroll", joined("dev-b", "org-b", "Bolt"));
    propose("velto://enroll?server=https://velto.example&code=BBBB-2222");
    auto spending = confirmShown();
    // Started detached, with sendPostedEvents letting it begin, so the spend is in flight when the
    // next link arrives.
    boost::asio::co_spawn(loop.mainExecutor(), std::move(spending), [](std::exception_ptr) {});
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(model->enrollment().inFlight().isSpending());
    propose("velto://enroll?server=https://velto.example&code=CCCC-3333");
    // The third link is ignored, and the prompt still shows enrolling.
    EXPECT_TRUE(model->enrollment().prompt()->as<EnrollmentPrompt::Enrolling>());
    model->enrollment().promptClosed();
    EXPECT_TRUE(model->enrollment().prompt()) << "closing during a spend keeps the prompt";
    // Draining lets the spend finish and replace enrolling with joined; only a close after that
    // clears the prompt.
    loop.drain();
    EXPECT_TRUE(model->enrollment().prompt()->as<EnrollmentPrompt::Joined>());
    model->enrollment().promptClosed();
    EXPECT_FALSE(model->enrollment().prompt());
}

// The user confirms the link shown; a page may open another before the confirmation runs. Only the link
// confirmed is spent: a confirmation for one that another replaced, or that went, spends nothing.
TEST_F(EnrollmentTest, AConfirmationForALinkNoLongerShownSpendsNothing) {
    services->transport->route("POST", "/api/devices/enroll", joined("dev-a", "org-a", "Acme"));
    build();
    struct Case {
        const char* why;
        std::function<void()> between;
        bool isSpent;
    };
    // The same link proposed again still counts as the shown one and is spent. A different code, a
    // different server, a failing link or a closed window each spend nothing and leave the prompt
    // as it is.
    const Case cases[] = {
        {"nothing in between", [] {}, true},
        {"the same link again",
         [&] { propose("velto://enroll?server=https://velto.example&code=AAAA-1111"); }, true},
        {"another code in its place",
         [&] { propose("velto://enroll?server=https://velto.example&code=BBBB-2222"); }, false},
        {"another server in its place",
         [&] { propose("velto://enroll?server=https://other.example&code=AAAA-1111"); }, false},
        {"a failure in its place",
         [&] { propose("velto://enroll?server=ftp://velto.example&code=AAAA-1111"); }, false},
        {"the window closed", [&] { model->enrollment().promptClosed(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from a closed prompt and notes the codes already sent before it.
        model->enrollment().promptClosed();
        auto spent = enrolledCodes();
        propose("velto://enroll?server=https://velto.example&code=AAAA-1111");
        // Made when the user confirmed; it runs only after the change in between.
        auto confirming = confirmShown();
        c.between();
        // Whatever the change left showing; an unspent confirmation must leave it in place.
        const auto before = model->enrollment().prompt();
        loop.run(std::move(confirming));
        if (c.isSpent) {
            spent.push_back("AAAA1111");
            EXPECT_EQ(enrolledCodes(), spent);
            ASSERT_TRUE(model->enrollment().prompt());
            EXPECT_TRUE(model->enrollment().prompt()->as<EnrollmentPrompt::Joined>());
        } else {
            EXPECT_EQ(enrolledCodes(), spent) << "nothing spent";
            EXPECT_EQ(model->enrollment().prompt(), before) << "what shows now stays";
            EXPECT_FALSE(model->enrollment().inFlight().isSpending());
        }
    }
}

TEST_F(EnrollmentTest, AnInvalidLinkFailsWithTheParsersSentence) {
    build();
    // A link without a code fails with the invalid-link sentence, and a code that does not parse
    // fails with the invalid-code sentence.
    propose("velto://enroll?server=https://velto.example");
    ASSERT_TRUE(model->enrollment().prompt());
    EXPECT_EQ(model->enrollment().prompt()->as<EnrollmentPrompt::Failed>()->message,
              EnrollmentError::invalidLink().description());
    propose("velto://enroll?server=https://velto.example&code=nope");
    EXPECT_EQ(model->enrollment().prompt()->as<EnrollmentPrompt::Failed>()->message,
              EnrollmentError::invalidCode().description());
}

TEST_F(EnrollmentTest, APastedLinkInTheCodeFieldWinsOverTheAddress) {
    build();
    model->enrollment().form().setServerAddress("not an address");
    // The link is read out of the code field despite the surrounding spaces and the unusable
    // address.
    model->enrollment().form().setCode("  velto://enroll?server=https://velto.example&code=AAAA-1111 ");
    auto link = model->enrollment().form().link();
    EXPECT_EQ(link.codes().size(), 1u);
    // The typed address is still stored under lastServerAddress; the pasted link does not
    // overwrite it.
    EXPECT_EQ(services->standard->text("lastServerAddress"), "not an address");
}

} // namespace
} // namespace velto
