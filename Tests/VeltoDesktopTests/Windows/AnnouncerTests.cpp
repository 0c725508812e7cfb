#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/Announcer.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <vector>

namespace velto {
namespace {

/// The notifications shown while it lives, kept to be read later: a reader asks for a notification's
/// words some time after it heard it show.
class ShownNotifications {
public:
    ShownNotifications() {
        if (auto* bridge = QGuiApplicationPrivate::platformIntegration()->accessibility())
            bridge->setActive(true);
        QAccessible::setActive(true);
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&ShownNotifications::take);
    }
    ~ShownNotifications() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    ShownNotifications(const ShownNotifications&) = delete;
    ShownNotifications& operator=(const ShownNotifications&) = delete;

    /// What the notification shown `index`-th says now; empty once it has gone.
    QString readNow(std::size_t index) const {
        if (index >= shown_.size() || !shown_[index])
            return {};
        auto* interface = QAccessible::queryAccessibleInterface(shown_[index].data());
        return interface && interface->role() == QAccessible::Notification
                   ? interface->text(QAccessible::Name)
                   : QString();
    }
    std::size_t count() const { return shown_.size(); }

private:
    static ShownNotifications*& current() {
        static ShownNotifications* shown = nullptr;
        return shown;
    }
    static void take(QAccessibleEvent* event) {
        if (current() && event->type() == QAccessible::ObjectShow)
            current()->shown_.emplace_back(event->object());
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<QPointer<QObject>> shown_;
};

TEST(AnnouncerTest, EachSentenceKeepsItsWordsForAReaderThatReadsItAfterTheNextOne) {
    Announcer announcer;
    AccessibleControls::install(announcer);
    ShownNotifications shown;

    // Two turns, two notifications: the first still says its own words once the second has come.
    announcer.say(QStringLiteral("Velto could not be added to Claude Code."));
    QCoreApplication::processEvents();
    announcer.say(QStringLiteral("Step 2 of 5. Lend your subscriptions."));
    announcer.say(QStringLiteral("Step 2 of 5. Lend your subscriptions."));
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.count(), 2u);
    EXPECT_EQ(shown.readNow(0), "Velto could not be added to Claude Code.");
    EXPECT_EQ(shown.readNow(1), "Step 2 of 5. Lend your subscriptions.") << "said once in one turn";
    EXPECT_EQ(announcer.said(), "Step 2 of 5. Lend your subscriptions.");

    // Only the last few stay: a long-running agent keeps no notification of every sentence it said.
    for (int sentence = 0; sentence < 20; ++sentence) {
        announcer.say(QStringLiteral("Reviews paused."));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown.readNow(0), QString());
    EXPECT_EQ(shown.readNow(shown.count() - 1), "Reviews paused.");
}

} // namespace
} // namespace velto
