#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

ServerError refusal(std::string_view address) {
    try {
        VeltoServer::fromAddress(address);
    } catch (const ServerError& error) {
        return error;
    }
    ADD_FAILURE() << "accepted " << address;
    return ServerError::missingNonce();
}

struct AcceptedAddress {
    std::string typed;
    std::string base;
    bool cleartext;
};

TEST(VeltoServer, AcceptsHttpsAndLoopbackHttpAsTyped) {
    const std::vector<AcceptedAddress> cases = {
        {"  https://velto.example.com  \n", "https://velto.example.com", false},
        {"\thttps://velto.example.com\r\n", "https://velto.example.com", false},
        // Unicode white space counts too: no-break space, line separator, ideographic space, NEL.
        {"\u00A0https://velto.example.com\u2028", "https://velto.example.com", false},
        {"\u3000\u2003https://velto.example.com\u0085", "https://velto.example.com", false},
        // Only the scheme is normalised; host case and percent escapes stay as written.
        {"HTTPS://Example.TEST:8443/x", "https://Example.TEST:8443/x", false},
        {"https://velto.example.com/%7Eteam/", "https://velto.example.com/%7Eteam/", false},
        {"https://velto.example.com/base?org=1#top", "https://velto.example.com/base?org=1#top", false},
        {"http://localhost", "http://localhost", true},
        {"http://localhost:3000", "http://localhost:3000", true},
        {"HTTP://LOCALHOST:3000/", "http://LOCALHOST:3000/", true},
        {"http://127.0.0.1", "http://127.0.0.1", true},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
        {"http://[::1]", "http://[::1]", true},
        {"http://[::1]:3000", "http://[::1]:3000", true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.typed);
        VeltoServer server = VeltoServer::fromAddress(item.typed);
        EXPECT_EQ(server.baseURL().buffer(), item.base);
        EXPECT_EQ(server.isCleartext(), item.cleartext);
    }
}

TEST(VeltoServer, RefusesAddressesItCannotTrust) {
    const std::vector<std::pair<std::string, ServerError>> cases = {
        {"velto.example.com", ServerError::invalidAddress("velto.example.com")},
        {"", ServerError::invalidAddress("")},
        {"   ", ServerError::invalidAddress("")},
        {"  https://exa mple.com \n", ServerError::invalidAddress("https://exa mple.com")},
        {"https:velto.example.com", ServerError::invalidAddress("https:velto.example.com")},
        {"mailto:team@velto.example.com", ServerError::invalidAddress("mailto:team@velto.example.com")},
        // No host to connect to.
        {"https://", ServerError::invalidAddress("https://")},
        {"https://:443", ServerError::invalidAddress("https://:443")},
        {"https:///api", ServerError::invalidAddress("https:///api")},
        // User information would end up in the target URL of every proof.
        {"https://user:secret@velto.example.com",
         ServerError::invalidAddress("https://user:secret@velto.example.com")},
        {"https://@velto.example.com", ServerError::invalidAddress("https://@velto.example.com")},
        {"http://user@localhost:3000", ServerError::invalidAddress("http://user@localhost:3000")},
        // A port no socket can have, rather than one that silently wraps around.
        {"https://velto.example.com:99999", ServerError::invalidAddress("https://velto.example.com:99999")},
        {"https://velto.example.com:65536", ServerError::invalidAddress("https://velto.example.com:65536")},
        {"https://velto.example.com:0", ServerError::invalidAddress("https://velto.example.com:0")},
        {"http://localhost:00/", ServerError::invalidAddress("http://localhost:00/")},
        // A path right after the authority must begin with "/": these would be rewritten, or read
        // back as another place, once stored.
        {"https://127.0.0.1.", ServerError::invalidAddress("https://127.0.0.1.")},
        {"https://a.test:./8443/x", ServerError::invalidAddress("https://a.test:./8443/x")},
        {"http://127.0.0.1x", ServerError::invalidAddress("http://127.0.0.1x")},
        {"https://x:./@y", ServerError::invalidAddress("https://x:./@y")},
        {"https://[::1]x", ServerError::invalidAddress("https://[::1]x")},
        {"https://velto.example.com:443x", ServerError::invalidAddress("https://velto.example.com:443x")},
        {"https://velto.example.com:844AA/x",
         ServerError::invalidAddress("https://velto.example.com:844AA/x")},
        // Not white space: zero-width space, and a broken UTF-8 sequence at the end.
        {"\u200Bhttps://velto.example.com", ServerError::invalidAddress("\u200Bhttps://velto.example.com")},
        {"https://velto.example.com\xC2", ServerError::invalidAddress("https://velto.example.com\xC2")},
        {"http://velto.example.com", ServerError::insecureAddress("http://velto.example.com")},
        {"http://192.168.1.10:3000", ServerError::insecureAddress("http://192.168.1.10:3000")},
        {"HTTP://Velto.Example.com", ServerError::insecureAddress("HTTP://Velto.Example.com")},
        {"http://localhost.velto.example.com",
         ServerError::insecureAddress("http://localhost.velto.example.com")},
        {"http://%6Cocalhost", ServerError::insecureAddress("http://%6Cocalhost")},
        {"ftp://velto.example.com", ServerError::insecureAddress("ftp://velto.example.com")},
        {"wss://velto.example.com", ServerError::insecureAddress("wss://velto.example.com")},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(refusal(typed), expected) << refusal(typed).what();
    }
}

TEST(VeltoServer, FromBaseURLValidatesTheSameWay) {
    auto base = [](std::string_view text) {
        return VeltoServer::fromBaseURL(*boost::urls::parse_uri_reference(text));
    };
    EXPECT_EQ(base("HTTPS://Velto.test/x").baseURL().buffer(), "https://Velto.test/x");
    EXPECT_THROW(base("http://velto.test"), ServerError);
    EXPECT_THROW(base("https://u@velto.test"), ServerError);
    EXPECT_EQ(VeltoServer::fromAddress("https://velto.test"), base("https://velto.test"));
    EXPECT_FALSE(VeltoServer::fromAddress("https://velto.test") == base("https://Velto.test"));
}

TEST(VeltoServer, AuthorityShowsHostAndPortAsTyped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://Example.test:8443/x", "Example.test:8443"},
        {"https://velto.example.com/base", "velto.example.com"},
        {"https://velto.example.com:/base", "velto.example.com"},
        {"https://velto.example.com:08443", "velto.example.com:8443"},
        {"http://localhost:3000", "localhost:3000"},
        {"http://[::1]:3000", "[::1]:3000"},
        {"https://xn--bcher-kva.example", "xn--bcher-kva.example"},
    };
    for (const auto& [typed, authority] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(VeltoServer::fromAddress(typed).authority(), authority);
    }
}

TEST(VeltoServer, EndpointsAppendToTheBasePath) {
    struct Case {
        std::string base;
        std::string prefix;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {"https://velto.example.com", "https://velto.example.com/", ""},
        {"https://velto.example.com/", "https://velto.example.com/", ""},
        {"https://velto.example.com/base", "https://velto.example.com/base/", ""},
        {"https://velto.example.com/base/", "https://velto.example.com/base/", ""},
        {"https://velto.example.com/a%20b/", "https://velto.example.com/a%20b/", ""},
        {"https://velto.example.com/base?org=1#top", "https://velto.example.com/base/", "?org=1#top"},
        {"https://velto.example.com?org=1", "https://velto.example.com/", "?org=1"},
        // The base path stays as written, dot segments and empty segments included.
        {"https://velto.example.com/./", "https://velto.example.com/./", ""},
        {"https://velto.example.com//", "https://velto.example.com//", ""},
        {"https://velto.example.com/a/../", "https://velto.example.com/a/../", ""},
        {"http://localhost:3000", "http://localhost:3000/", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.base);
        VeltoServer server = VeltoServer::fromAddress(item.base);
        auto expect = [&](const boost::urls::url& url, const std::string& path) {
            EXPECT_EQ(url.buffer(), item.prefix + path + item.suffix);
        };
        expect(server.nonceURL(), "api/devices/nonce");
        expect(server.enrollURL(), "api/devices/enroll");
        expect(server.connectURL(), "api/devices/connect");
        expect(server.commandLineLoginURL(), "api/devices/session");
        expect(server.organizationPhotoURL(), "api/devices/organization-photo");
        expect(server.deviceScopesURL("dev-1"), "api/devices/dev-1/scopes");
        expect(server.deviceScopeURL("dev-1", "sre-questions"), "api/devices/dev-1/scopes/sre-questions");
    }
}

TEST(VeltoServer, SocketURLSwapsTheScheme) {
    EXPECT_EQ(VeltoServer::fromAddress("https://velto.example.com/base").connectSocketURL().buffer(),
              "wss://velto.example.com/base/api/devices/connect");
    EXPECT_EQ(VeltoServer::fromAddress("HTTPS://Velto.example.com").connectSocketURL().buffer(),
              "wss://Velto.example.com/api/devices/connect");
    EXPECT_EQ(VeltoServer::fromAddress("http://localhost:3000").connectSocketURL().buffer(),
              "ws://localhost:3000/api/devices/connect");
    EXPECT_EQ(VeltoServer::fromAddress("http://[::1]:3000/").connectSocketURL().buffer(),
              "ws://[::1]:3000/api/devices/connect");
}

TEST(VeltoServer, DeviceIdIsOneEscapedSegment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dev.1_a~b", "dev.1_a~b"},           {"a/b", "a%2Fb"},       {"..", "%2E%2E"}, {".", "%2E"},
        {"../../enroll", "..%2F..%2Fenroll"}, {"x?y#z", "x%3Fy%23z"}, {"%41", "%2541"}, {"a b", "a%20b"},
    };
    VeltoServer server = VeltoServer::fromAddress("https://velto.example.com/base");
    for (const auto& [deviceId, segment] : cases) {
        SCOPED_TRACE(deviceId);
        auto scopes = server.deviceScopesURL(deviceId);
        EXPECT_EQ(scopes.buffer(), "https://velto.example.com/base/api/devices/" + segment + "/scopes");
        auto scope = server.deviceScopeURL(deviceId, "reviews");
        EXPECT_EQ(scope.encoded_path(), "/base/api/devices/" + segment + "/scopes/reviews");
        EXPECT_FALSE(scope.has_query());
        EXPECT_FALSE(scope.has_fragment());
        // Read back, the path still has exactly one segment holding the whole id.
        std::vector<std::string> decoded(scope.segments().begin(), scope.segments().end());
        EXPECT_EQ(decoded,
                  (std::vector<std::string>{"base", "api", "devices", deviceId, "scopes", "reviews"}));
    }
}

TEST(VeltoServer, JSONFormIsTheBaseURLAndIsValidatedWhenRead) {
    VeltoServer server = VeltoServer::fromAddress("HTTPS://Velto.example.com/base");
    EXPECT_EQ(encodeCompact(server.toJson()), R"({"baseURL":"https://Velto.example.com/base"})");
    EXPECT_EQ(VeltoServer::fromJson(server.toJson()), server);
    EXPECT_EQ(
        VeltoServer::fromJson(Json{{"baseURL", "http://localhost:3000"}, {"extra", 1}}).baseURL().buffer(),
        "http://localhost:3000");

    const std::vector<std::pair<Json, ServerError>> refused = {
        {Json{{"baseURL", "http://velto.example.com"}},
         ServerError::insecureAddress("http://velto.example.com")},
        {Json{{"baseURL", "velto.example.com"}}, ServerError::invalidAddress("velto.example.com")},
        {Json{{"baseURL", "https://u:p@velto.example.com"}},
         ServerError::invalidAddress("https://u:p@velto.example.com")},
        {Json{{"baseURL", " https://velto.example.com"}},
         ServerError::invalidAddress(" https://velto.example.com")},
        {Json{{"baseURL", "https://127.0.0.1."}}, ServerError::invalidAddress("https://127.0.0.1.")},
        // A value that is not text is not written into the error.
        {Json{{"baseURL", 7}}, ServerError::invalidAddress("")},
        {Json::object(), ServerError::invalidAddress("")},
        {Json::array(), ServerError::invalidAddress("")},
    };
    for (const auto& [stored, expected] : refused) {
        SCOPED_TRACE(stored.dump());
        try {
            VeltoServer::fromJson(stored);
            ADD_FAILURE() << "decoded";
        } catch (const ServerError& error) {
            EXPECT_EQ(error, expected) << error.what();
        }
    }
}

TEST(VeltoServer, AStoredValueNestedDeeplyIsNotWrittenOut) {
    // Writing 150,000 levels out again would recurse once per level and overflow the stack.
    Json stored = {{"baseURL", Json::array()}};
    Json* level = &stored["baseURL"];
    for (int i = 0; i < 150000; ++i) {
        level->push_back(Json::array());
        level = &level->back();
    }
    try {
        VeltoServer::fromJson(stored);
        ADD_FAILURE() << "decoded";
    } catch (const ServerError& error) {
        EXPECT_EQ(error, ServerError::invalidAddress(""));
    }
}

} // namespace
} // namespace velto
