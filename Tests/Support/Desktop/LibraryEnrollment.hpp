/*
 * Registers `code` with the peer through its control endpoint, then enrolls a new device with the
 * library's own EnrollmentClient over a TLS transport that also trusts the peer's certificate
 * authority. The device key is made in the standard keyring and signs through a DeviceIdentity.
 * The enrollment is awaited on the test loop, then its entry goes to `listFile` and its key to the
 * keyring.
 */
#pragma once

#include "VeltoDevice/Enrollment/EnrollmentClient.hpp"
#include "VeltoDevice/Enrollment/EnrollmentListStore.hpp"
#include "VeltoDevice/Enrollment/EnrollmentRequest.hpp"
#include "VeltoDevice/Enrollment/SavedEnrollments.hpp"
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/HTTP/DeviceIdentity.hpp"
#include "VeltoDevice/Keys/KeychainDeviceKeyring.hpp"
#include "VeltoDevice/Keys/KeyringKeyStore.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "AsyncTestLoop.hpp"
#include "EndToEndPeer.hpp"

namespace velto::testing {

/// Enrolls with a code the peer is given for `organization`, through the library as the agent would
/// have, and saves the enrollment into `listFile` and its key into the session's keyring.
inline Enrollment enrollThroughLibrary(const EndToEndPeer& peer, AsyncTestLoop& loop, const std::string& code,
                                       const Json& organization, const std::filesystem::path& listFile) {
    // The peer learns the code before the enroll request that carries it is sent.
    peer.control("POST", "/control/enrollment-codes",
                 {{"codes", Json::array({{{"code", code}, {"organization", organization}}})}});
    auto server = VeltoServer::fromBaseURL(boost::urls::url(peer.baseURL()));
    // The peer's CA file is an extra trust anchor, so the peer's certificate verifies.
    auto transport =
        std::make_shared<BeastHTTPTransport>(BeastHTTPTransport::Options{.extraTrustAnchor = peer.caFile()});
    auto keyring = KeychainDeviceKeyring::standard();
    // One key serves both the identity that signs the enroll request and the enrollment saved
    // below.
    auto key = std::make_shared<SoftwareDeviceKey>(KeyringKeyStore(keyring).makeKey());
    DeviceIdentity identity(server, key, transport);
    EnrollmentRequest request(ApprovedCode{server, EnrollmentCode::fromTyped(code)}, "Test Mac", "0.1.0", {});
    auto enrollment =
        *loop.run([](EnrollmentClient client,
                     EnrollmentRequest body) -> boost::asio::awaitable<std::optional<Enrollment>> {
            // The client and request are parameters taken by value, so they live in the coroutine
            // frame across its suspension.
            co_return co_await client.enroll(std::move(body));
        }(EnrollmentClient{server, identity.http}, request));
    // The key's data representation is saved with the enrollment.
    SavedEnrollments(keyring, std::make_shared<EnrollmentListStore>(listFile))
        .add(enrollment, key->dataRepresentation());
    return enrollment;
}

} // namespace velto::testing
