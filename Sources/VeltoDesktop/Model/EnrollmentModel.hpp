#pragma once

#include "VeltoDesktop/Model/EnrollmentForm.hpp"
#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"
#include "VeltoDesktop/Model/HarnessesModel.hpp"
#include "VeltoDesktop/Model/OrganizationsModel.hpp"
#include "VeltoDesktop/System/MachineNaming.hpp"
#include "VeltoDesktop/System/PreferencesDomain.hpp"
#include "VeltoDevice/Enrollment/ApprovedEnrollment.hpp"
#include "VeltoDevice/Enrollment/EnrollmentInFlight.hpp"
#include "VeltoDevice/HTTP/HTTPTransport.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url_view.hpp>

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velto {

/// Enrolling from links and codes: the form, the prompt that reviews a proposal and shows how its
/// spending went, and the one proposal being spent. Each joined organization is adopted by the
/// organizations. Main thread.
class EnrollmentModel final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        boost::asio::any_io_executor device;
        /// Where the machine's name is asked for.
        boost::asio::any_io_executor blocking;
        /// Where the form remembers the last server address.
        std::shared_ptr<PreferencesDomain> preferences;
        std::function<std::shared_ptr<HTTPTransport>()> makeTransport;
        std::shared_ptr<MachineNaming> machineNaming;
        std::shared_ptr<KeyringKeyStore> keyStore;
        std::string appVersion;
        OrganizationsModel& organizations;
        HarnessesModel& harnesses;
    };

    explicit EnrollmentModel(Dependencies dependencies);

    EnrollmentForm& form() const { return *form_; }
    const std::optional<EnrollmentPrompt>& prompt() const { return prompt_; }
    const EnrollmentInFlight& inFlight() const { return inFlight_; }

    /// A link as the delegate read it (from the command line or another instance); one that does
    /// not read shows why.
    void propose(boost::urls::url_view url);
    void propose(const EnrollmentLink& link);
    /// Spends the reviewed proposal's codes, when it is still the one the user was shown (`shown`): a
    /// confirmation given for a link that another has replaced since does nothing.
    boost::asio::awaitable<void> confirm(EnrollmentProposal shown);
    /// The prompt window closed: the prompt goes unless a proposal is being spent.
    void promptClosed();

Q_SIGNALS:
    void promptChanged();
    /// The prompt changed in a way the user is to see: its window comes forward.
    void promptPresented();
    void inFlightChanged();

private:
    void setPrompt(std::optional<EnrollmentPrompt> prompt);
    boost::asio::awaitable<void> spend(ApprovedEnrollment approved);
    boost::asio::awaitable<JoinedOrganization> join(ApprovedCode code);
    boost::asio::awaitable<std::pair<Enrollment, std::shared_ptr<SoftwareDeviceKey>>>
    enroll(ApprovedCode code);

    Dependencies dependencies_;
    std::unique_ptr<EnrollmentForm> form_;
    std::optional<EnrollmentPrompt> prompt_;
    EnrollmentInFlight inFlight_;
};

} // namespace velto
