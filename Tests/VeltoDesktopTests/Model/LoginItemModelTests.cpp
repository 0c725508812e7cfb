// Opening at login as the model keeps it: the state read afresh, and a refused change kept until a
// later change succeeds or the state settles it.
#include "VeltoDesktop/Model/LoginItemModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturingLogSink.hpp"

namespace velto {
namespace {

/// The system's service as the test sets it: its state, and whether it refuses the next change.
class ScriptedLoginItemService final : public LoginItemService {
public:
    // state returns whatever the test last wrote into current, so a test changes what the system
    // reports simply by assigning it before refresh.
    LoginItemState state() const override { return current; }
    void registerItem() override { change(LoginItemState::on); }
    void unregisterItem() override { change(LoginItemState::off); }

    LoginItemState current = LoginItemState::off;
    bool refuses = false;

private:
    // While refuses is set, every register or unregister throws and leaves current untouched;
    // otherwise current moves to the requested state.
    void change(LoginItemState to) {
        if (refuses)
            throw std::runtime_error("the session refused");
        current = to;
    }
};

// Each case has a change refused, then sets what the system reports and refreshes. The refusal is
// dropped only when the reported state is the one the refused change asked for: on after turning
// on, off after turning off. Any other state, such as needsApproval or unavailable, keeps it.
TEST(LoginItemModelTest, ARefusalStaysUntilTheStateSettlesItOrAChangeSucceeds) {
    struct Case {
        std::string why;
        bool turnsOn;
        LoginItemState before;
        LoginItemState after;
        bool isKept;
    };
    using S = LoginItemState;
    const std::vector<Case> cases{
        {"turning on, the item is then on", true, S::off, S::on, false},
        {"turning on, the item stays off", true, S::off, S::off, true},
        {"turning on, approval is still to give", true, S::off, S::needsApproval, true},
        {"turning on, the copy can no longer open at login", true, S::off, S::unavailable, true},
        {"turning off, the item is then off", false, S::on, S::off, false},
        {"turning off, the item stays on", false, S::on, S::on, true},
        {"turning off, approval is still to give", false, S::on, S::needsApproval, true},
    };
    auto log = testing::CapturingLogSink::install();
    for (const auto& c : cases) {
        auto service = std::make_shared<ScriptedLoginItemService>();
        service->current = c.before;
        service->refuses = true;
        // The second argument says whether this copy can open at login; with false the model
        // reports unavailable, as the last test shows.
        LoginItemModel model(std::make_shared<LoginItem>(service, true));
        int refusalChanges = 0;
        QObject::connect(&model, &LoginItemModel::refusalChanged, [&] { ++refusalChanges; });

        const auto refusal = model.setOpensAtLogin(c.turnsOn);
        ASSERT_TRUE(refusal) << c.why;
        EXPECT_EQ(refusal->opensAtLogin, c.turnsOn) << c.why;
        EXPECT_EQ(model.refusal(), refusal) << c.why;
        // The log line carries the refusal's own message, so the message and the returned refusal
        // stay consistent.
        EXPECT_EQ(log->messages("app").back(), "could not change the login item: " + refusal->message());

        service->current = c.after;
        model.refresh();
        EXPECT_EQ(model.state(), c.after) << c.why;
        EXPECT_EQ(model.refusal().has_value(), c.isKept) << c.why;
        // One refusalChanged comes from setting the refusal; a second comes only when refresh
        // drops it.
        EXPECT_EQ(refusalChanges, c.isKept ? 1 : 2) << c.why;
    }
}

TEST(LoginItemModelTest, AChangeThatSucceedsDropsTheRefusalAndNotifiesOnlyWhatChanged) {
    auto service = std::make_shared<ScriptedLoginItemService>();
    LoginItemModel model(std::make_shared<LoginItem>(service, true));
    int stateChanges = 0;
    int refusalChanges = 0;
    QObject::connect(&model, &LoginItemModel::stateChanged, [&] { ++stateChanges; });
    QObject::connect(&model, &LoginItemModel::refusalChanged, [&] { ++refusalChanges; });

    service->refuses = true;
    // setOpensAtLogin returns the refusal when the service throws and nothing when the change goes
    // through.
    ASSERT_TRUE(model.setOpensAtLogin(true));
    EXPECT_EQ(stateChanges, 0);
    EXPECT_EQ(refusalChanges, 1);

    service->refuses = false;
    EXPECT_FALSE(model.setOpensAtLogin(true));
    EXPECT_FALSE(model.refusal());
    EXPECT_EQ(model.state(), LoginItemState::on);
    // The refused attempt left the state off, so stateChanged fires just once, when the successful
    // change turns it on.
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(refusalChanges, 2);

    // Refreshing reads on again, equal to what the model holds, so neither signal fires.
    model.refresh();
    EXPECT_EQ(stateChanges, 1) << "an equal state notifies nobody";
    EXPECT_EQ(refusalChanges, 2);
}

TEST(LoginItemModelTest, ACopyThatCannotOpenAtLoginIsUnavailableAndRefusesEveryChange) {
    auto service = std::make_shared<ScriptedLoginItemService>();
    LoginItemModel model(std::make_shared<LoginItem>(service, false));
    EXPECT_EQ(model.state(), LoginItemState::unavailable);
    auto refusal = model.setOpensAtLogin(true);
    ASSERT_TRUE(refusal);
    // With the copy unavailable the model refuses without calling registerItem, so current keeps
    // its initial off.
    EXPECT_EQ(service->current, LoginItemState::off) << "the service is not asked";
    model.refresh();
    // Refresh keeps the refusal, because unavailable is never the state a change asked for.
    EXPECT_TRUE(model.refusal()) << "unavailable settles no refusal";
}

} // namespace
} // namespace velto
