// The pair step over a fake model: the address as saved and as typed, the pairing page and what the
// browser answers, the code entry, cancelling, and a link that replaces what the step showed.
#include "VeltoDesktop/Setup/PairPresenter.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Enrollment/EnrollmentCode.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DesktopTestLoop.hpp"
#include "FakeSetupModel.hpp"
#include "ManualSingleShotTimer.hpp"
#include "RecordingUrlOpening.hpp"

namespace velto::testing {
namespace {

using Calls = std::vector<std::string>;

class PairPresenterTest : public ::testing::Test {
protected:
    PairPresenter& made() {
        pair = std::make_unique<PairPresenter>(
            model, opener,
            // The task starts at the loop's next turn, so that a test can change the model before.
            [this](std::string operation, auto task) {
                started.push_back(operation);
                boost::asio::post(loop.mainExecutor(), [this, task = std::move(task)]() mutable {
                    boost::asio::co_spawn(loop.mainExecutor(), std::move(task), boost::asio::detached);
                });
            },
            std::make_unique<ManualSingleShotTimer>(hold));
        model.calls.clear();
        return *pair;
    }

    DesktopTestLoop loop;
    FakeSetupModel model{loop.deviceExecutor()};
    RecordingUrlOpening opener;
    std::shared_ptr<ManualSingleShotTimer::State> hold = std::make_shared<ManualSingleShotTimer::State>();
    std::unique_ptr<PairPresenter> pair;
    Calls started;
};

TEST_F(PairPresenterTest, TheAddressStartsAsSavedWithOnlyALeadingSecureSchemeRemoved) {
    struct Case {
        std::string saved;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"https://velto.example/", "velto.example/"},
        {"HTTPS://velto.example/", "velto.example/"},
        {"https://velto.example/go/https://elsewhere/", "velto.example/go/https://elsewhere/"},
        {"http://localhost:8080/", "http://localhost:8080/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        model.form->setServerAddress(c.saved);
        EXPECT_EQ(made().address(), c.shown) << c.saved;
    }
}

TEST_F(PairPresenterTest, WithSchemeTrimsAndAddsTheSecureSchemeUnlessOneLeads) {
    struct Case {
        std::string typed;
        std::string result;
    };
    const std::vector<Case> cases{
        {"velto.example", "https://velto.example"},
        {"  velto.example \n", "https://velto.example"},
        {"https://velto.example", "https://velto.example"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"velto.example/a://b", "https://velto.example/a://b"},
        {"://velto.example", "https://://velto.example"},
        {"1x://velto.example", "https://1x://velto.example"},
        {"", "https://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PairPresenter::withScheme(c.typed), c.result) << c.typed;
}

TEST_F(PairPresenterTest, ThePairingPageIsTheServersDevicesPageAndTheFormRemembersTheServer) {
    struct Case {
        std::string typed;
        std::string page;
        std::string remembered;
    };
    const std::vector<Case> cases{
        {" velto.example ", "https://velto.example/organization/settings/devices?pair=mac",
         "https://velto.example"},
        {"velto.example/base/", "https://velto.example/base/organization/settings/devices?pair=mac",
         "https://velto.example/base/"},
        {"http://localhost:8080", "http://localhost:8080/organization/settings/devices?pair=mac",
         "http://localhost:8080"},
    };
    for (const auto& c : cases) {
        made().setAddress(c.typed);
        auto page = pair->pairingPage();
        ASSERT_TRUE(page) << c.typed;
        EXPECT_EQ(page->buffer(), c.page);
        EXPECT_EQ(model.form->serverAddress(), c.remembered);
        EXPECT_FALSE(pair->addressError());
    }
}

TEST_F(PairPresenterTest, AnAddressThatIsNoServerShowsItsErrorAndOpensNothing) {
    const std::vector<std::string> typed{"",
                                         "   ",
                                         std::string(2000, 'a') + ".example/" + std::string(1, ' ') + "x",
                                         "http://velto.example",
                                         "https://",
                                         "velto example"};
    for (const auto& address : typed) {
        made().setAddress(address);
        pair->openPairingPage();
        ASSERT_TRUE(pair->addressError()) << address;
        EXPECT_FALSE(pair->addressError()->empty());
        EXPECT_LE(pair->addressError()->size(), 200u) << "what is quoted of the address is short";
        EXPECT_TRUE(opener.opened.empty()) << address;
        EXPECT_EQ(pair->stage().kind(), PairStage::Case::address) << address;
    }
    // A good address clears the error before it tries.
    pair->setAddress("velto.example");
    pair->openPairingPage();
    EXPECT_FALSE(pair->addressError());
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::waitingForBrowser);
}

TEST_F(PairPresenterTest, FieldsKeepAtMostTheirCap) {
    made().setAddress(std::string(3000, 'a'));
    EXPECT_EQ(pair->address().size(), static_cast<std::size_t>(PairPresenter::maximumFieldLength));
}

TEST_F(PairPresenterTest, OpeningThePageWaitsForTheBrowserOrShowsThePageItCouldNotOpen) {
    made().setAddress("velto.example");
    opener.refuses = true;
    pair->openPairingPage();
    EXPECT_EQ(opener.opened, Calls{"https://velto.example/organization/settings/devices?pair=mac"});
    EXPECT_FALSE(pair->isWaitingForBrowser());
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::address) << "no browser: the stage stays";
    EXPECT_EQ(pair->unopenedPage(), "https://velto.example/organization/settings/devices?pair=mac");

    opener.refuses = false;
    pair->openPairingPage();
    EXPECT_TRUE(pair->isWaitingForBrowser());
    EXPECT_FALSE(pair->unopenedPage());
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::waitingForBrowser);

    pair->cancelPairing();
    EXPECT_FALSE(pair->isWaitingForBrowser());
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::address);
}

TEST_F(PairPresenterTest, OnlyTheLatestOpenersAnswerCounts) {
    made().setAddress("velto.example");
    opener.holds = true;
    pair->openPairingPage();
    EXPECT_FALSE(pair->isWaitingForBrowser()) << "nothing changes before the opener answers";
    EXPECT_FALSE(pair->unopenedPage());
    pair->openPairingPage();
    ASSERT_EQ(opener.pending.size(), 2U);
    opener.pending[1](true);
    EXPECT_TRUE(pair->isWaitingForBrowser());
    opener.pending[0](false);
    EXPECT_TRUE(pair->isWaitingForBrowser()) << "an earlier opener's late refusal is dropped";
    EXPECT_FALSE(pair->unopenedPage());

    // "Open Again" whose opener fails: nothing to wait for, the page is shown under the address.
    pair->openPairingPage();
    opener.pending[2](false);
    EXPECT_FALSE(pair->isWaitingForBrowser());
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::address);
    EXPECT_EQ(pair->unopenedPage(), "https://velto.example/organization/settings/devices?pair=mac");

    // "Change Address" drops an answer still to come.
    pair->openPairingPage();
    pair->cancelPairing();
    opener.pending[3](true);
    EXPECT_FALSE(pair->isWaitingForBrowser());

    // An answer after the window (and its presenter) closed is dropped.
    pair->openPairingPage();
    pair.reset();
    opener.pending[4](true);
}

TEST_F(PairPresenterTest, ACodeIsProposedOnTheTypedServerAndABadOneShowsWhy) {
    made().setAddress(" velto.example ");
    model.form->setCode("7kq2-mx9d");
    pair->submitCode();
    EXPECT_EQ(model.calls, Calls{"propose https://velto.example 1"}) << "codes read in any case";
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::confirming);
    EXPECT_FALSE(model.form->error());

    struct Case {
        std::string code;
        std::string why;
    };
    std::string eleven = "velto://enroll?server=https://velto.example";
    for (int index = 0; index < 11; ++index)
        eleven += "&code=AAAA-11" + std::to_string(10 + index);
    const std::vector<Case> cases{{"", "empty"},
                                  {"   ", "blanks"},
                                  {"7KQ2", "too short"},
                                  {"7KQ2-MX9D-EXTRA", "too long"},
                                  {eleven, "11 codes"}};
    for (const auto& c : cases) {
        model.calls.clear();
        model.form->setError(std::nullopt);
        model.form->setCode(c.code);
        pair->submitCode();
        EXPECT_TRUE(model.calls.empty()) << c.why;
        ASSERT_TRUE(model.form->error()) << c.why;
        EXPECT_FALSE(model.form->error()->empty()) << c.why;
    }
}

TEST_F(PairPresenterTest, ConfirmingSpendsTheCodesOfTheLinkShownInATaskOfItsOwn) {
    model.joins = {sampleEnrollment("d1", "Acme")};
    made();
    model.setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(sampleLink({"7KQ2-MX9D"}))));
    ASSERT_EQ(pair->stage().kind(), PairStage::Case::confirming);
    hold->fire();
    model.calls.clear();
    pair->confirmPairing();
    // A link that takes its place before the task runs is not paired with.
    model.setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(sampleLink({"AAAA-1111"}))));
    loop.drain();
    EXPECT_EQ(started, Calls{"confirm the enrollment"});
    EXPECT_EQ(model.calls, Calls{"confirmEnrollment"});
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::confirming) << "the link shown was replaced";

    hold->fire();
    started.clear();
    pair->confirmPairing();
    loop.drain();
    EXPECT_EQ(started, Calls{"confirm the enrollment"});
    EXPECT_EQ(pair->stage().kind(), PairStage::Case::paired);
}

// A page may open a link at any moment, and the window comes to the front with the keys: "Pair This
// Computer" (a click, Return or a screen reader's press) does nothing until the wait after the link
// appeared, changed or the window took the focus has run out. A link that replaces what the step showed
// is also told.
TEST_F(PairPresenterTest, ALinkIsHeldAfterItAppearsChangesOrTheWindowTakesTheFocusAndToldWhenItReplaces) {
    model.joins = {sampleEnrollment("d1", "Acme")};
    const auto elsewhere = EnrollmentLink::fromCodes(VeltoServer::fromAddress("https://other.example/"),
                                                     {EnrollmentCode::fromTyped("7KQ2-MX9D")});
    /// "A" and "B" propose links of different codes, "other" one on another server, "bad" shows a failure
    /// (an unreadable link), "cancel" is Cancel or Try Again, "wait" lets the hold run out, "spend" pairs
    /// once the wait has run out, "focus" is the window taking the focus.
    const auto step = [&](const std::string& what) {
        if (what == "A" || what == "B")
            model.propose(sampleLink({what == "A" ? "AAAA-1111" : "BBBB-2222"}));
        else if (what == "other")
            model.propose(elsewhere);
        else if (what == "bad")
            model.setPrompt(EnrollmentPrompt::failed("This link is not a Velto link."));
        else if (what == "cancel")
            pair->cancelPairing();
        else if (what == "wait")
            hold->fire();
        else if (what == "focus")
            pair->windowActivated();
        else if (what == "spend") {
            hold->fire();
            pair->confirmPairing();
        }
        loop.drain();
    };
    struct Case {
        std::string why;
        std::vector<std::string> steps;
        bool held;
        bool told;
    };
    const std::vector<Case> cases{
        {"a first link", {"A"}, true, false},
        {"another link in its place", {"A", "wait", "B"}, true, true},
        {"another server in its place", {"A", "wait", "other"}, true, true},
        {"the same link again", {"A", "wait", "A"}, false, false},
        {"a link after Cancel", {"A", "wait", "cancel", "B"}, true, false},
        {"a link in place of a failure", {"bad", "A"}, true, true},
        {"a link after a link and a failure", {"A", "wait", "bad", "B"}, true, true},
        {"a link in place of an outcome", {"A", "spend", "B"}, true, true},
        {"a failure in place of a link", {"A", "bad"}, false, false},
        {"the window taking the focus", {"A", "wait", "focus"}, true, false},
        {"the window taking the focus over a failure", {"bad", "focus"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        model.setPrompt(std::nullopt);
        *hold = {};
        made();
        for (const auto& what : c.steps)
            step(what);
        const bool confirming = pair->stage().kind() == PairStage::Case::confirming;
        EXPECT_EQ(pair->replacedNotice(),
                  c.told ? QString("A new link replaced the one shown before.") : QString());
        EXPECT_EQ(hold->isRunning, c.held);
        EXPECT_EQ(pair->canConfirm(), confirming && !c.held);
        EXPECT_EQ(pair->heldReason(), c.held ? UserTexts::confirmationHeld() : QString());
        if (!c.held)
            continue;
        EXPECT_EQ(hold->duration, std::chrono::milliseconds(1000));
        started.clear();
        model.calls.clear();
        pair->confirmPairing();
        loop.drain();
        EXPECT_TRUE(started.empty()) << "held: nothing is spent";
        EXPECT_TRUE(model.calls.empty());

        QSignalSpy confirmable(pair.get(), &PairPresenter::canConfirmChanged);
        hold->fire();
        EXPECT_TRUE(pair->canConfirm());
        EXPECT_EQ(pair->heldReason(), QString());
        EXPECT_EQ(confirmable.count(), 1);
        EXPECT_EQ(pair->replacedNotice(),
                  c.told ? QString("A new link replaced the one shown before.") : QString())
            << "still said";
        pair->confirmPairing();
        loop.drain();
        EXPECT_EQ(started, Calls{"confirm the enrollment"});
        EXPECT_EQ(pair->stage().kind(), PairStage::Case::paired);
        EXPECT_EQ(pair->replacedNotice(), QString());
    }
}

// The step may open on a link that waits already (the window was opened for it): it is held as it appears.
TEST_F(PairPresenterTest, AStepThatOpensOnALinkHoldsIt) {
    model.setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(sampleLink({"7KQ2-MX9D"}))));
    made();
    EXPECT_TRUE(hold->isRunning);
    EXPECT_FALSE(pair->canConfirm());
    EXPECT_EQ(pair->replacedNotice(), QString()) << "it replaced nothing the step showed";
    hold->fire();
    EXPECT_TRUE(pair->canConfirm());
}

TEST_F(PairPresenterTest, CancellingWhileCodesAreSpentKeepsThePrompt) {
    made();
    model.setPrompt(EnrollmentPrompt::confirming(EnrollmentGate(sampleLink({"7KQ2-MX9D"}))));
    model.spending = true;
    pair->setAddress("velto.example");
    pair->openPairingPage();
    pair->cancelPairing();
    EXPECT_TRUE(model.prompt) << "the model keeps the prompt while codes are spent";
    EXPECT_FALSE(pair->isWaitingForBrowser());

    model.spending = false;
    pair->cancelPairing();
    EXPECT_FALSE(model.prompt);
}

// A code typed with no address says what is missing; a whole link pasted in its place carries its own.
TEST_F(PairPresenterTest, ACodeWithoutAnAddressSaysTheAddressIsMissing) {
    struct Case {
        std::string address;
        std::string code;
        std::optional<std::string> error;
        Calls calls;
    };
    const std::vector<Case> cases{
        {"", "7KQ2-MX9D", UserTexts::codeNeedsAddress().toStdString(), {}},
        {"   ", "7KQ2-MX9D", UserTexts::codeNeedsAddress().toStdString(), {}},
        {"",
         "velto://enroll?server=https://velto.example&code=7KQ2-MX9D",
         std::nullopt,
         {"propose https://velto.example 1"}},
        {"velto.example", "7KQ2-MX9D", std::nullopt, {"propose https://velto.example 1"}},
    };
    for (const auto& c : cases) {
        model.setPrompt(std::nullopt);
        made().setAddress(c.address);
        model.form->setError(std::nullopt);
        model.form->setCode(c.code);
        pair->submitCode();
        EXPECT_EQ(model.form->error(), c.error) << "'" << c.address << "' " << c.code;
        EXPECT_EQ(model.calls, c.calls) << "'" << c.address << "' " << c.code;
        if (model.form->error()) {
            EXPECT_EQ(model.form->error()->find("https://"), std::string::npos);
        }
    }
}

// A message about the address goes once the address names a server, not before.
TEST_F(PairPresenterTest, AnAddressMessageGoesAsSoonAsAValidAddressIsTyped) {
    made().setAddress("http://velto.example");
    pair->openPairingPage();
    ASSERT_TRUE(pair->addressError());
    pair->setAddress("http://velto.exampl");
    EXPECT_TRUE(pair->addressError()) << "still no server";
    pair->setAddress("velto.example");
    EXPECT_FALSE(pair->addressError()) << "a server: the message goes at once";

    // The code field's message when it is about the address, too; one about the code stays.
    pair->setAddress("");
    model.form->setCode("7KQ2-MX9D");
    pair->submitCode();
    ASSERT_TRUE(model.form->error());
    pair->setAddress("v");
    EXPECT_FALSE(model.form->error()) << "any server will do: \"v\" is a host";
    pair->setAddress("http://velto.example");
    model.form->setCode("7KQ2-MX9D");
    pair->submitCode();
    ASSERT_TRUE(model.form->error());
    pair->setAddress("velto.example");
    EXPECT_FALSE(model.form->error());
    model.form->setCode("7KQ2");
    pair->submitCode();
    ASSERT_TRUE(model.form->error());
    pair->setAddress("velto.example/");
    EXPECT_TRUE(model.form->error()) << "a message about the code stays";
}

// "Any website can open a Velto link" belongs to links; a code the user typed or pasted has none.
TEST_F(PairPresenterTest, OnlyALinkFromTheBrowserCarriesTheWarningAboutLinks) {
    made().setAddress("velto.example");
    model.form->setCode("7KQ2-MX9D");
    pair->submitCode();
    ASSERT_EQ(pair->stage().kind(), PairStage::Case::confirming);
    EXPECT_EQ(pair->message(), UserTexts::pairConfirmingTypedMessage());
    EXPECT_EQ(pair->message().indexOf("Any website"), -1);

    pair->cancelPairing();
    model.propose(sampleLink({"AAAA-1111"}));
    ASSERT_EQ(pair->stage().kind(), PairStage::Case::confirming);
    EXPECT_EQ(pair->message(), UserTexts::pairConfirmingMessage()) << "a link the browser handed over";
    EXPECT_NE(pair->message().indexOf("Any website can open a Velto link."), -1);

    // A whole link pasted into the code field came from some page all the same.
    pair->cancelPairing();
    model.form->setCode(" velto://enroll?server=https://velto.example&code=7KQ2-MX9D ");
    pair->submitCode();
    ASSERT_EQ(pair->stage().kind(), PairStage::Case::confirming);
    EXPECT_EQ(pair->message(), UserTexts::pairConfirmingMessage()) << "a pasted link";
}

// A link the browser handed over and then cancelled leaves its code and its server in the fields, or
// neither when it has several codes.
TEST_F(PairPresenterTest, ACancelledLinkLeavesBothItsCodeAndItsServerOrNeither) {
    struct Case {
        std::vector<std::string> codes;
        std::string address;
        std::string code;
    };
    const std::vector<Case> cases{
        {{"7KQ2-MX9D"}, "other.example/", "7KQ2MX9D"},
        {{"7KQ2-MX9D", "AAAA-1111"}, "velto.example", ""},
    };
    for (const auto& c : cases) {
        model.form->setCode("");
        made().setAddress("velto.example");
        std::vector<EnrollmentCode> codes;
        for (const auto& code : c.codes)
            codes.push_back(EnrollmentCode::fromTyped(code));
        const auto link =
            EnrollmentLink::fromCodes(VeltoServer::fromAddress("https://other.example/"), codes);
        // As the model takes a link: the form first, then the prompt.
        model.form->fill(link);
        model.propose(link);
        pair->cancelPairing();
        EXPECT_EQ(pair->stage().kind(), PairStage::Case::address);
        EXPECT_EQ(pair->address(), c.address) << c.codes.size() << " codes";
        EXPECT_EQ(model.form->code(), c.code) << c.codes.size() << " codes";
    }
}

} // namespace
} // namespace velto::testing
