#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Update/BeastUpdateDownloader.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"

#include <optional>

#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

/// A size limit small enough for the inputs to cross.
constexpr std::uint64_t smallLimit = 64;

/// The reply, or nothing when the download refuses it (as a failed download, nothing else).
std::optional<BeastUpdateDownloader::Reply> read(std::string_view input, std::uint64_t sizeLimit,
                                                 std::size_t bufferSize) {
    static const boost::urls::url from("https://updates.velto.example/v2/Velto.zip");
    try {
        return BeastUpdateDownloader::readReply(input, from, sizeLimit, bufferSize);
    } catch (const UpdateRefusal& refusal) {
        require(refusal.kind() == UpdateRefusal::Case::downloadFailed, "a download fails only as failed");
        return std::nullopt;
    }
}

} // namespace

void runDownloadReply(std::string_view input) {
    // Through a buffer of a few bytes the body takes many reads, as a large one does through the real one.
    auto reply = read(input, BeastUpdateDownloader::Options{}.sizeLimit, 7);
    auto whole = read(input, BeastUpdateDownloader::Options{}.sizeLimit, BeastUpdateDownloader::chunkSize);
    require(reply.has_value() == whole.has_value() &&
                (!reply || (reply->redirect == whole->redirect && reply->body == whole->body)),
            "a reply reads the same through any buffer");
    if (!reply)
        return;
    if (reply->redirect) {
        require(reply->body.empty(), "a redirect's body is not kept");
        require(reply->redirect->has_scheme(), "a redirect leads to an absolute address");
        return;
    }

    // The body is the one the HTTP transport reads from the same bytes, with a 200.
    HTTPReply transported;
    try {
        transported = BeastHTTPTransport::readReply(input);
    } catch (const ServerError&) {
        throw PropertyViolation("a downloaded reply is one the transport reads");
    }
    require(transported.status == 200, "only a 200 is downloaded");
    require(std::string_view(reinterpret_cast<const char*>(transported.body.data()),
                             transported.body.size()) == reply->body,
            "a downloaded body is the reply's body");

    // Over the size limit the download fails; within it, it is the same.
    auto capped = read(input, smallLimit, 7);
    if (reply->body.size() > smallLimit)
        require(!capped, "a body over the size limit fails");
    else
        require(capped && !capped->redirect && capped->body == reply->body,
                "a body within the size limit reads the same with it");
}

} // namespace velto::fuzz
