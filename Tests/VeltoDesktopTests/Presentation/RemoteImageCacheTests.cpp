#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <string>

#include "DesktopTestLoop.hpp"
#include "ScriptedTransport.hpp"
#include "ViewTestSupport.hpp"

namespace velto::testing {
namespace {

class RemoteImageCacheTest : public ::testing::Test {
protected:
    std::string body(int side = 8) { return encodedPicture(side, side); }

    DesktopTestLoop loop;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    RemoteImageCache cache{loop.mainExecutor(), loop.deviceExecutor(), loop.deviceExecutor(), transport};
};

TEST_F(RemoteImageCacheTest, OnlyHttpsAndPlainHttpToThisMachineAreFetched) {
    for (auto address : {"https://pictures.example/a.png", "http://127.0.0.1:8080/a.png",
                         "http://localhost/a.png", "http://[::1]/a.png"})
        EXPECT_TRUE(RemoteImageCache::mayFetch(address)) << address;
    for (auto address : {"file:///etc/passwd", "data:image/png;base64,AAAA", "image://symbol/circle",
                         "qrc:/Velto/Views/Artwork/menu-bar-v.svg", "http://pictures.example/a.png",
                         "https://user:secret@pictures.example/a.png", "ftp://pictures.example/a.png",
                         "//pictures.example/a.png", "", "https://"})
        EXPECT_FALSE(RemoteImageCache::mayFetch(address)) << address;
    EXPECT_FALSE(RemoteImageCache::mayFetch("https://pictures.example/" + std::string(5000, 'a')));
    cache.load("file:///etc/passwd");
    cache.load("data:image/png;base64,AAAA");
    loop.drain();
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(RemoteImageCacheTest, KeepsAFetchedPictureAndServesItById) {
    transport->answer(200, {{"Content-Type", "image/png"}}, body());
    QSignalSpy loaded(&cache, &RemoteImageCache::loaded);
    cache.load("https://pictures.example/a.png");
    loop.drain();
    ASSERT_EQ(transport->requests().size(), 1u);
    const auto& request = transport->requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.timeout, std::chrono::seconds(15));
    EXPECT_EQ(loaded.count(), 1);
    auto entry = cache.entry("https://pictures.example/a.png");
    ASSERT_TRUE(entry);
    auto image = cache.imageForId(entry->id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(8, 8));
    cache.load("https://pictures.example/a.png");
    loop.drain();
    EXPECT_EQ(transport->requests().size(), 1u);
}

TEST_F(RemoteImageCacheTest, OverlappingLoadsShareOneFetch) {
    transport->answer(200, {}, body());
    cache.load("https://pictures.example/a.png");
    cache.load("https://pictures.example/a.png");
    cache.load("https://pictures.example/a.png");
    loop.drain();
    EXPECT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(cache.fetchesStarted(), 1u);
    EXPECT_TRUE(cache.image("https://pictures.example/a.png"));
}

TEST_F(RemoteImageCacheTest, FailuresKeepNothingSoTheNextLoadTriesAgain) {
    const std::string big(RemoteImageCache::maximumBody + 1, 'x');
    struct Failure {
        const char* name;
        int status;
        std::string body;
    } failures[] = {
        {"an error page", 200, "<html><body>Not found</body></html>"},
        {"an error status with a picture", 404, body()},
        {"an empty body", 200, ""},
        {"a body over 5 MiB", 200, big},
        {"a broken picture", 200, body().substr(0, 30)},
        {"a picture too large to decode", 200, encodedPicture(9000, 2)},
    };
    for (const auto& failure : failures) {
        transport->answer(failure.status, {}, failure.body);
        cache.load("https://pictures.example/bad.png");
        loop.drain();
        EXPECT_FALSE(cache.image("https://pictures.example/bad.png")) << failure.name;
    }
    transport->fail(ServerError::unreachable("down"));
    cache.load("https://pictures.example/bad.png");
    loop.drain();
    EXPECT_EQ(transport->requests().size(), std::size(failures) + 1);
    EXPECT_FALSE(cache.image("https://pictures.example/bad.png"));
}

TEST_F(RemoteImageCacheTest, LargePicturesAreScaledTo256AtMost) {
    transport->answer(200, {}, encodedPicture(1024, 512));
    cache.load("https://pictures.example/wide.png");
    loop.drain();
    auto image = cache.image("https://pictures.example/wide.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(256, 128));
}

TEST_F(RemoteImageCacheTest, FollowsFiveRedirectsOfTheSameKindAndNoMore) {
    for (int hop = 1; hop <= 5; ++hop)
        transport->answer(302, {{"Location", "/hop-" + std::to_string(hop)}});
    transport->answer(200, {}, body());
    cache.load("https://pictures.example/start");
    loop.drain();
    ASSERT_EQ(transport->requests().size(), 6u);
    EXPECT_EQ(transport->requests().back().url.buffer(), "https://pictures.example/hop-5");
    EXPECT_TRUE(cache.image("https://pictures.example/start"));

    for (int hop = 1; hop <= 6; ++hop)
        transport->answer(301, {{"Location", "https://pictures.example/again-" + std::to_string(hop)}});
    cache.load("https://pictures.example/loop");
    loop.drain();
    EXPECT_EQ(transport->requests().size(), 12u);
    EXPECT_FALSE(cache.image("https://pictures.example/loop"));
    EXPECT_EQ(transport->pending(), 0u);
}

TEST_F(RemoteImageCacheTest, RedirectsThatLeaveHttpsAreNotFollowed) {
    for (auto location :
         {"http://pictures.example/a.png", "file:///etc/passwd", "data:image/png;base64,AA"}) {
        transport->answer(302, {{"Location", location}});
        cache.load("https://pictures.example/leaving");
        loop.drain();
        EXPECT_FALSE(cache.image("https://pictures.example/leaving")) << location;
    }
    EXPECT_EQ(transport->requests().size(), 3u);
}

TEST_F(RemoteImageCacheTest, KeepsTheSixtyFourMostRecentlyUsed) {
    auto address = [](std::size_t index) {
        return "https://pictures.example/" + std::to_string(index) + ".png";
    };
    for (std::size_t index = 0; index < RemoteImageCache::capacity; ++index) {
        transport->answer(200, {}, body(2));
        cache.load(address(index));
    }
    loop.drain();
    ASSERT_TRUE(cache.image(address(0))); // now the most recently used
    const auto firstId = cache.entry(address(0))->id;
    const auto secondId = cache.entry(address(1))->id;
    cache.image(address(0));
    for (std::size_t index = 2; index < RemoteImageCache::capacity; ++index)
        cache.image(address(index));
    transport->answer(200, {}, body(2));
    cache.load(address(100));
    loop.drain();
    EXPECT_TRUE(cache.image(address(0)));
    EXPECT_TRUE(cache.image(address(100)));
    EXPECT_FALSE(cache.image(address(1)));
    EXPECT_FALSE(cache.imageForId(secondId));
    EXPECT_TRUE(cache.imageForId(firstId));
}

TEST_F(RemoteImageCacheTest, ACacheGoneDuringAFetchIsNotTouched) {
    transport->answer(200, {}, body());
    auto shortLived = std::make_unique<RemoteImageCache>(loop.mainExecutor(), loop.deviceExecutor(),
                                                         loop.deviceExecutor(), transport);
    shortLived->load("https://pictures.example/a.png");
    shortLived.reset();
    loop.drain();
    EXPECT_EQ(transport->requests().size(), 1u);
}

} // namespace
} // namespace velto::testing
