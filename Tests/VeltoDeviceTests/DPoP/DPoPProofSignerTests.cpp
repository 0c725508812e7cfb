#include "VeltoDevice/DPoP/DPoPClaims.hpp"
#include "VeltoDevice/DPoP/DPoPError.hpp"
#include "VeltoDevice/DPoP/DPoPHeader.hpp"
#include "VeltoDevice/DPoP/DPoPProofSigner.hpp"
#include "VeltoDevice/Support/Base64URL.hpp"

#include <gtest/gtest.h>

#include "FixedSigningKey.hpp"
#include "ThrowingSigningKey.hpp"

namespace velto {
namespace {

using std::chrono::system_clock;

constexpr const char* kKnownHeader =
    R"({"alg":"ES256","jwk":{"crv":"P-256","kty":"EC","x":"kZmYrovnLt1jX51EYi-plrDn3SiMUdKPJW4POkLXQHA",)"
    R"("y":"ccX1jFVpy3PqI_SEhMJ_50qXHVzBmatVtADaHnowwcQ"},"typ":"dpop+jwt"})";

system_clock::time_point at(std::int64_t nanoseconds) {
    return system_clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

/// A proof taken apart: the decoded texts of its segments and what was signed.
struct Parts {
    std::string header;
    std::string claims;
    std::string signingInput;
    Bytes signature;
};

Parts split(const std::string& proof) {
    auto first = proof.find('.');
    auto second = proof.find('.', first + 1);
    EXPECT_NE(second, std::string::npos) << proof;
    EXPECT_EQ(proof.find('.', second + 1), std::string::npos) << proof;
    auto decode = [](std::string_view segment) {
        auto bytes = Base64URL::decode(segment);
        EXPECT_TRUE(bytes) << segment;
        return bytes.value_or(Bytes{});
    };
    std::string_view text(proof);
    return {toString(decode(text.substr(0, first))),
            toString(decode(text.substr(first + 1, second - first - 1))), proof.substr(0, second),
            decode(text.substr(second + 1))};
}

class DPoPProofSignerTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::FixedSigningKey> key =
        std::make_shared<testing::FixedSigningKey>(testing::FixedSigningKey::known());
    system_clock::time_point now = at(1'700'000'000'900'000'000);
    DPoPProofSigner signer{key, [this] { return now; }, [] { return std::string("PROOF-1"); }};
};

TEST_F(DPoPProofSignerTest, ProofHasTheExactHeaderClaimsAndAVerifyingSignature) {
    struct Case {
        std::string method;
        std::optional<std::string> nonce;
        std::string claims;
    };
    const Case cases[] = {
        {"POST", "n-1",
         R"({"htm":"POST","htu":"https://velto.example/api/v1/enroll","iat":1700000000,"jti":"PROOF-1",)"
         R"("nonce":"n-1"})"},
        {"GET", std::nullopt,
         R"({"htm":"GET","htu":"https://velto.example/api/v1/enroll","iat":1700000000,"jti":"PROOF-1"})"},
        // The method is not changed; the nonce is standard JSON: quote, backslash and control
        // characters escaped, "/" and other text as UTF-8.
        {"get", "a\"b\\c\x01/\xC3\xA9",
         "{\"htm\":\"get\",\"htu\":\"https://velto.example/api/v1/enroll\",\"iat\":1700000000,"
         "\"jti\":\"PROOF-1\",\"nonce\":\"a\\\"b\\\\c\\u0001/\xC3\xA9\"}"},
        {DPoPProofSigner::socketMethod, std::nullopt,
         R"({"htm":"WS","htu":"https://velto.example/api/v1/enroll","iat":1700000000,"jti":"PROOF-1"})"},
    };
    for (const auto& c : cases) {
        auto proof =
            signer.proof(c.method, boost::urls::url_view("https://velto.example/api/v1/enroll"), c.nonce);
        auto parts = split(proof);
        EXPECT_EQ(parts.header, kKnownHeader);
        EXPECT_EQ(parts.claims, c.claims);
        EXPECT_EQ(proof.size() - parts.signingInput.size(), 1u + 86u);
        ASSERT_EQ(parts.signature.size(), 64u);
        EXPECT_TRUE(key->publicKey().isValidSignature(P256Signature::fromRaw(parts.signature),
                                                      toBytes(parts.signingInput)));

        auto claims = DPoPClaims::fromJson(*parseJson(parts.claims));
        EXPECT_EQ(claims, (DPoPClaims{"PROOF-1", c.method, "https://velto.example/api/v1/enroll",
                                      1'700'000'000, c.nonce}));
        EXPECT_EQ(DPoPHeader::fromJson(*parseJson(parts.header)),
                  (DPoPHeader{"dpop+jwt", "ES256", signer.publicJWK()}));
    }
}

TEST_F(DPoPProofSignerTest, TargetURIDropsQueryAndFragmentAndKeepsTheRestAsWritten) {
    struct Case {
        std::string url;
        std::string htu;
    };
    const Case cases[] = {
        {"https://velto.example/api/v1/devices?after=3&limit=1#top", "https://velto.example/api/v1/devices"},
        {"https://velto.example/a?", "https://velto.example/a"},
        {"https://velto.example/a#", "https://velto.example/a"},
        {"https://velto.example/a#frag?not-a-query", "https://velto.example/a"},
        {"https://velto.example?q=1", "https://velto.example"},
        {"https://user:secret@Velto.EXAMPLE:8443/A/%7e/./b/../c?x#y",
         "https://user:secret@Velto.EXAMPLE:8443/A/%7e/./b/../c"},
        {"wss://velto.example/api/v1/device/socket", "wss://velto.example/api/v1/device/socket"},
        {"http://localhost:3000", "http://localhost:3000"},
    };
    for (const auto& c : cases) {
        auto parts = split(signer.proof("GET", boost::urls::url_view(c.url), std::nullopt));
        EXPECT_NE(parts.claims.find("\"htu\":\"" + c.htu + "\""), std::string::npos) << parts.claims;
        EXPECT_EQ(DPoPClaims::fromJson(*parseJson(parts.claims))->htu, c.htu) << c.url;
    }
}

TEST_F(DPoPProofSignerTest, AURLThatLeavesNoTargetTextIsAnInvalidTarget) {
    for (std::string url : {"", "?only=query", "#only-fragment"}) {
        try {
            signer.proof("GET", boost::urls::url_view(url), std::nullopt);
            ADD_FAILURE() << "made a proof for " << url;
        } catch (const DPoPError& error) {
            EXPECT_EQ(error, DPoPError::invalidTargetURL(url));
            EXPECT_EQ(error.description(), "Velto's address " + url + " is not a valid https URL.");
        }
    }
}

TEST_F(DPoPProofSignerTest, IssuedAtIsTheWholeSecondTruncatedTowardZero) {
    struct Case {
        std::int64_t nanoseconds;
        std::int64_t iat;
    };
    const Case cases[] = {
        {1'700'000'000'900'000'000, 1'700'000'000},
        {1'700'000'000'000'000'000, 1'700'000'000},
        {1'700'000'000'999'999'999, 1'700'000'000},
        {999'999'999, 0},
        {-1'500'000'000, -1},
    };
    for (const auto& c : cases) {
        now = at(c.nanoseconds);
        auto parts =
            split(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::nullopt));
        EXPECT_EQ(DPoPClaims::fromJson(*parseJson(parts.claims))->iat, c.iat) << c.nanoseconds;
    }
}

TEST(DPoPProofSigner, ProofsOfOneSecondShareIssuedAtButNotTheirIdentifier) {
    auto now = at(1'700'000'000'100'000'000);
    DPoPProofSigner signer(std::make_shared<testing::FixedSigningKey>(), [&now] { return now; });
    auto first = split(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::nullopt));
    now = at(1'700'000'000'800'000'000);
    auto second = split(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::nullopt));

    auto a = DPoPClaims::fromJson(*parseJson(first.claims));
    auto b = DPoPClaims::fromJson(*parseJson(second.claims));
    EXPECT_EQ(a->iat, b->iat);
    EXPECT_NE(a->jti, b->jti);
    EXPECT_EQ(a->jti.size(), 36u);
}

TEST(DPoPProofSigner, DefaultClockIsTheSystemClock) {
    DPoPProofSigner signer(std::make_shared<testing::FixedSigningKey>());
    auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch())
            .count();
    };
    auto before = seconds();
    auto parts = split(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::nullopt));
    auto after = seconds();
    auto iat = DPoPClaims::fromJson(*parseJson(parts.claims))->iat;
    EXPECT_GE(iat, before);
    EXPECT_LE(iat, after);
}

TEST(DPoPProofSigner, AnyErrorOfTheKeyBecomesSigningFailed) {
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(std::runtime_error("refused")),
        std::make_exception_ptr(DPoPError::malformedKey()),
        std::make_exception_ptr(42),
    };
    for (const auto& error : errors) {
        DPoPProofSigner signer(std::make_shared<testing::ThrowingSigningKey>(error));
        try {
            signer.proof("POST", boost::urls::url_view("https://velto.example/api"), "n");
            ADD_FAILURE() << "made a proof with a key that cannot sign";
        } catch (const DPoPError& thrown) {
            EXPECT_EQ(thrown, DPoPError::signingFailed());
            EXPECT_STREQ(thrown.what(), "This computer could not sign a request with its device key.");
        }
    }
}

TEST(DPoPProofSigner, TextThatIsNotUTF8FailsInTheEncoder) {
    DPoPProofSigner signer(std::make_shared<testing::FixedSigningKey>());
    EXPECT_THROW(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::string("\xFF")),
                 nlohmann::json::type_error);
}

TEST(DPoPProofSigner, EverySignatureIsSixtyFourBytesEvenWithLeadingZeros) {
    // r or s below 2^248 is encoded shorter in DER; the raw form must still pad it to 32 bytes.
    auto key = std::make_shared<testing::FixedSigningKey>();
    DPoPProofSigner signer(key);
    bool shortR = false;
    bool shortS = false;
    int count = 0;
    for (; count < 20'000 && !(shortR && shortS); ++count) {
        auto parts =
            split(signer.proof("GET", boost::urls::url_view("https://velto.example/"), std::nullopt));
        ASSERT_EQ(parts.signature.size(), 64u);
        ASSERT_TRUE(key->publicKey().isValidSignature(P256Signature::fromRaw(parts.signature),
                                                      toBytes(parts.signingInput)))
            << count;
        shortR = shortR || parts.signature[0] == 0;
        shortS = shortS || parts.signature[32] == 0;
    }
    EXPECT_TRUE(shortR && shortS) << "after " << count << " signatures";
}

TEST(DPoPClaims, DecodingTreatsAMissingOrNullNonceAsAbsentAndRefusesWrongTypes) {
    Json base{{"jti", "J"}, {"htm", "GET"}, {"htu", "https://velto.example/"}, {"iat", 5}};
    EXPECT_EQ(DPoPClaims::fromJson(base),
              (DPoPClaims{"J", "GET", "https://velto.example/", 5, std::nullopt}));
    Json nullNonce = base;
    nullNonce["nonce"] = nullptr;
    EXPECT_EQ(DPoPClaims::fromJson(nullNonce)->nonce, std::nullopt);

    const std::pair<const char*, Json> wrong[] = {
        {"nonce", 7}, {"iat", "5"}, {"iat", 1.5}, {"jti", nullptr}, {"htu", Json::array()},
    };
    for (const auto& [member, value] : wrong) {
        Json changed = base;
        changed[member] = value;
        EXPECT_FALSE(DPoPClaims::fromJson(changed)) << member << " " << value.dump();
    }
    for (const char* member : {"jti", "htm", "htu", "iat"}) {
        Json missing = base;
        missing.erase(member);
        EXPECT_FALSE(DPoPClaims::fromJson(missing)) << member;
    }
}

TEST(DPoPHeader, DecodingNeedsEveryMemberAndAWholeKey) {
    Json jwk{{"kty", "EC"}, {"crv", "P-256"}, {"x", "X"}, {"y", "Y"}};
    Json base{{"typ", "dpop+jwt"}, {"alg", "ES256"}, {"jwk", jwk}};
    EXPECT_EQ(DPoPHeader::fromJson(base),
              (DPoPHeader{"dpop+jwt", "ES256", PublicJWK("EC", "P-256", "X", "Y")}));
    for (const char* member : {"typ", "alg", "jwk"}) {
        Json missing = base;
        missing.erase(member);
        EXPECT_FALSE(DPoPHeader::fromJson(missing)) << member;
    }
    Json partialKey = base;
    partialKey["jwk"].erase("y");
    EXPECT_FALSE(DPoPHeader::fromJson(partialKey));
}

} // namespace
} // namespace velto
