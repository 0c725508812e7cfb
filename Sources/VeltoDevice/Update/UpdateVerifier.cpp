/*
 * Screens an update offer in a fixed order and throws an UpdateRefusal naming the first check that
 * fails. The version must be readable and newer than the running one, the URL https with a host
 * the downloader can connect to, and the digest 64 lower-case hex characters. A public key must be
 * set, and the offer's signature must verify against a message built from its version, digest and
 * URL. A running version that does not parse is taken as zero.
 */
#include "VeltoDevice/Update/UpdateVerifier.hpp"

#include "VeltoDevice/HTTP/ConnectionTarget.hpp"
#include "VeltoDevice/Support/Ascii.hpp"
#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <variant>

namespace velto {

namespace {

using Case = UpdateRefusal::Case;

std::optional<boost::urls::url> httpsURL(std::string_view text) {
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed || !parsed->has_scheme() || asciiLowercased(parsed->scheme()) != "https")
        return std::nullopt;
    if (!parsed->has_authority() || parsed->encoded_host().empty())
        return std::nullopt;
    boost::urls::url url(*parsed);
    // Only an address the downloader can connect to: not an IPvFuture host, nor "host:844AA", which
    // reads as port 844AA and a path that does not begin with "/".
    if (!std::holds_alternative<ConnectionTarget>(ConnectionTarget::parse(url, "https", "https")))
        return std::nullopt;
    return url;
}

bool isWellFormedDigest(std::string_view digest) {
    // Upper-case hex is refused: only the characters 0-9 and a-f, exactly 64 of them, the length
    // of a SHA-256 in hex.
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

UpdateVerifier::UpdateVerifier(std::string_view runningVersion, std::optional<std::string> publicKeyBase64)
    : runningVersion_(AppVersion::parse(runningVersion).value_or(AppVersion::zero())) {
    // A key that is absent or not valid Base64 leaves publicKey_ unset; verify then refuses
    // well-formed offers with noPublicKey instead of the constructor failing.
    if (!publicKeyBase64)
        return;
    if (auto raw = Base64::decode(*publicKeyBase64))
        publicKey_ = Ed25519PublicKey::fromRaw(*raw);
}

VerifiedUpdate UpdateVerifier::verify(const ServerMessage::UpdateOffer& offer) const {
    auto version = AppVersion::parse(offer.version);
    if (!version)
        throw UpdateRefusal(Case::unreadableVersion);
    // Only a strictly newer version passes; an offer equal to the running version is notNewer.
    if (!(runningVersion_ < *version))
        throw UpdateRefusal(Case::notNewer);
    auto url = httpsURL(offer.url);
    if (!url)
        throw UpdateRefusal(Case::notHTTPS);
    if (!isWellFormedDigest(offer.sha256))
        throw UpdateRefusal(Case::malformedDigest);
    if (!publicKey_)
        throw UpdateRefusal(Case::noPublicKey);
    auto signature = Base64::decode(offer.signature);
    // A signature that does not decode or is not 64 bytes long is reported as badSignature, like
    // one that fails to verify. The message uses the offer's own strings, not the parsed version
    // or URL, so the signature covers exactly the text the server sent.
    if (!signature || signature->size() != 64 ||
        !publicKey_->isValidSignature(*signature, signedMessage(offer.version, offer.sha256, offer.url)))
        throw UpdateRefusal(Case::badSignature);
    return VerifiedUpdate{*version, *url, offer.sha256};
}

std::string UpdateVerifier::signedMessage(std::string_view version, std::string_view sha256,
                                          std::string_view url) {
    // Prefix, "macos", version, digest and URL, separated by newlines, with no trailing newline.
    // For example, version "2.0", digest d and URL u give the prefix followed by
    // "macos\n2.0\nd\nu".
    std::string message(messagePrefix);
    message += "macos\n";
    message += version;
    message += '\n';
    message += sha256;
    message += '\n';
    message += url;
    return message;
}

} // namespace velto
