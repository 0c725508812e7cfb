/*
 * Photo tests against the peer, from a device SetUp enrolls in org-acme. The peer is handed the
 * picture bytes, a content type and an etag over its control server. OrganizationPhotoClient then
 * fetches them with the device's DPoP client. The checks cover normalizing of type and etag,
 * refusal of another image type, an unknown key answered as revoked, and a cache that skips
 * fetching a version it already holds.
 */
#include "VeltoDevice/Photos/OrganizationPhoto.hpp"
#include "VeltoDevice/Photos/OrganizationPhotoCache.hpp"
#include "VeltoDevice/Photos/OrganizationPhotoClient.hpp"
#include "VeltoDevice/Server/ConnectionError.hpp"
#include "VeltoDevice/Support/Base64URL.hpp"

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <string>

#include "EnrolledDeviceTest.hpp"
#include "TemporaryFolder.hpp"

namespace velto {
namespace {

using testing::EnrolledDeviceTest;

/// A few bytes of a PNG file, with a zero byte and bytes above 0x7f.
const Bytes picture = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0x00, 0xff, 0x10};

struct OrganizationPhotoEndToEnd : EnrolledDeviceTest {
    void SetUp() override {
        offerCodes(Json::parse(R"([{"code":"7KQ2MX9D","organization":{"id":"org-acme","name":"Acme"}}])"));
        // identity is a member initialized before SetUp runs, so it is the key that gets enrolled.
        enrollment = enrolled(identity, "7KQ2MX9D");
    }

    /// The organization's picture on the peer; `etag` null for none.
    void setPhoto(const std::string& contentType, const Json& etag) const {
        // Node reads either base64 alphabet, padded or not.
        std::string base64 = Base64URL::encode(picture);
        // Replaces the peer's photo of org-acme. A null etag stores none.
        peer.control(
            "POST", "/control/organization-photo",
            {{"organizationId", "org-acme"}, {"data", base64}, {"contentType", contentType}, {"etag", etag}});
    }

    OrganizationPhotoClient client() const { return {server, identity.http}; }

    DeviceIdentity identity = newIdentity();
    std::optional<Enrollment> enrollment;
};

TEST_F(OrganizationPhotoEndToEnd, ThePictureOfTheSigningDevicesOrganization) {
    // A mixed-case type with a parameter comes back as image/png, and the weak etag W/"v7" comes
    // back as v7.
    setPhoto("Image/PNG; charset=binary", "W/\"v7\"");
    auto photo = loop.run(client().fetch());
    ASSERT_TRUE(photo);
    EXPECT_EQ(*photo, (OrganizationPhoto{picture, "image/png", "v7"}));

    setPhoto("image/webp", nullptr);
    photo = loop.run(client().fetch());
    ASSERT_TRUE(photo);
    EXPECT_EQ(*photo, (OrganizationPhoto{picture, "image/webp", std::nullopt}));
}

TEST_F(OrganizationPhotoEndToEnd, NoPictureIsNothingAndAnotherTypeIsRefused) {
    // With no photo set, fetch returns nullopt rather than throwing.
    EXPECT_EQ(loop.run(client().fetch()), std::nullopt);

    // image/gif is not accepted and is reported as a malformed response.
    setPhoto("image/gif", "\"v1\"");
    try {
        loop.run(client().fetch());
        ADD_FAILURE() << "a GIF was accepted";
    } catch (const ServerError& error) {
        EXPECT_EQ(error, ServerError::malformedResponse());
    }
}

TEST_F(OrganizationPhotoEndToEnd, AKeyThePeerDoesNotKnowIsRevoked) {
    setPhoto("image/png", "\"v1\"");
    // This key was never enrolled, and the peer's refusal reaches the device as
    // ConnectionError::revoked.
    OrganizationPhotoClient stranger{server, newIdentity().http};
    try {
        loop.run(stranger.fetch());
        ADD_FAILURE() << "an unknown key got the picture";
    } catch (const ConnectionError& error) {
        EXPECT_EQ(error, ConnectionError::revoked());
    }
}

TEST_F(OrganizationPhotoEndToEnd, TheCacheFetchesOnlyANewVersion) {
    setPhoto("image/jpeg", "\"v2\"");
    testing::TemporaryFolder folder;
    // Written on a strand of a pool of its own, as the application's storage strand does.
    boost::asio::thread_pool pool(2);
    // The cache writes on a strand of a two-thread pool, while the test's loop runs the fetch.
    OrganizationPhotoCache cache(folder.path() / "photos", boost::asio::make_strand(pool.get_executor()));
    auto fetch = [photos = client()] { return photos.fetch(); };

    EXPECT_EQ(loop.run(cache.sync(enrollment->deviceId, "v2", fetch)), PhotoChange::saved);
    EXPECT_EQ(cache.photo(enrollment->deviceId), picture);
    EXPECT_EQ(cache.version(enrollment->deviceId), "v2");
    // The proof count after the first sync is the baseline. An unchanged count after syncing v2
    // again shows that the cache made no request.
    int proofs = peer.stats()["verifiedProofs"].get<int>();

    EXPECT_EQ(loop.run(cache.sync(enrollment->deviceId, "v2", fetch)), PhotoChange::unchanged);
    EXPECT_EQ(peer.stats()["verifiedProofs"].get<int>(), proofs);
}

} // namespace
} // namespace velto
