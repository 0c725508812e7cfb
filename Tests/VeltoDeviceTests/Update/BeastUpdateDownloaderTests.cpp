/*
 * Feeds BeastUpdateDownloader::readReply whole HTTP replies as strings and checks each for a
 * resolved redirect, a body, or an UpdateRefusal of kind downloadFailed.
 */
#include "VeltoDevice/Update/BeastUpdateDownloader.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velto {
namespace {

// A reply read from its bytes as a download reads it from the connection: the redirects and bodies
// that the end-to-end download tests meet over TLS, and the limits that are costly to reach there.
TEST(BeastUpdateDownloaderReply, IsARedirectOrTheWholeBodyOfA200WithinTheLimit) {
    const boost::urls::url from("https://updates.velto.example/v2/Velto.zip");
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::string> redirect; // else the body, or a failure when it is nothing too
        std::optional<std::string> body;
    };
    // The limit passed below is 16 bytes: a 16-byte body passes whether sized by Content-Length,
    // by chunks or by the connection's end, while 17 bytes fail, as do chunks of 9 and 9. The
    // relative Location resolves against from by replacing its last segment, so /v2/Velto.zip
    // becomes /v2/mirror/Velto.zip.
    const std::vector<Case> cases{
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nPK\x03\x04!", std::nullopt, "PK\x03\x04!"},
        {"chunks, across the buffer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\na\r\n0123456789\r\n0\r\n\r\n",
         std::nullopt, "abc0123456789"},
        {"until the connection ends, at the limit, across the buffer",
         "HTTP/1.1 200 OK\r\n\r\n0123456789abcdef", std::nullopt, "0123456789abcdef"},
        {"until the connection ends, over the limit", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdefg",
         std::nullopt, std::nullopt},
        {"the size limit exactly", "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n0123456789abcdef",
         std::nullopt, "0123456789abcdef"},
        {"a relative redirect",
         "HTTP/1.1 302 Found\r\nLocation: mirror/Velto.zip\r\nContent-Length: 0\r\n\r\n",
         "https://updates.velto.example/v2/mirror/Velto.zip", std::nullopt},
        {"a redirect without a location", "HTTP/1.1 307 Temporary Redirect\r\n\r\n", std::nullopt,
         std::nullopt},
        {"another status", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", std::nullopt,
         std::nullopt},
        {"over the size limit", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n0123456789abcdefg",
         std::nullopt, std::nullopt},
        {"chunks over the size limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n9\r\n012345678\r\n0\r\n\r\n",
         std::nullopt, std::nullopt},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", std::nullopt, std::nullopt},
        {"no reply", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with neither a redirect nor a body must throw; an exception of another type
        // escapes the catch and fails the test.
        if (!c.redirect && !c.body) {
            try {
                BeastUpdateDownloader::readReply(c.reply, from, 16, 4);
                ADD_FAILURE() << "read";
            } catch (const UpdateRefusal& refusal) {
                EXPECT_EQ(refusal.kind(), UpdateRefusal::Case::downloadFailed);
            }
            continue;
        }
        auto reply = BeastUpdateDownloader::readReply(c.reply, from, 16, 4);
        EXPECT_EQ(reply.redirect ? std::optional<std::string>(reply.redirect->buffer()) : std::nullopt,
                  c.redirect);
        // For a redirect the body is expected to be empty.
        EXPECT_EQ(reply.body, c.body.value_or(""));
    }
}

} // namespace
} // namespace velto
