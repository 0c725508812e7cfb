/*
 * Reads the input as a whole HTTP reply twice, under the transport's default body limit and under
 * a 64-byte one, and compares the two results with each other and with the reply's own headers.
 * readReply turns the transport's exception into a value after requiring it to be malformed or
 * unreachable. The checks cover the status range, header names and values, agreement with
 * Content-Length, and that the smaller limit refuses only bodies too large for it.
 */
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"
#include "VeltoDevice/Server/ServerError.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

/// A body limit small enough for the inputs to cross.
constexpr std::size_t smallLimit = 64;

/// The reply, or the error the transport refuses it with (malformed or cut short, nothing else).
std::variant<HTTPReply, ServerError> readReply(std::string_view input, std::size_t bodyLimit) {
    try {
        return BeastHTTPTransport::readReply(input, bodyLimit);
    } catch (const ServerError& error) {
        require(error == ServerError::malformedResponse() || error.kind() == ServerError::Case::unreachable,
                "a reply fails only as malformed or cut short");
        return error;
    }
}

bool isLowercaseToken(std::string_view name) {
    // The non-alphanumeric characters an HTTP token allows; uppercase letters are left out, so
    // names must arrive already lowercased.
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
    });
}

bool isDecimal(std::string_view text) {
    // At most nine digits keeps std::stoul well inside an unsigned long; a ten-digit length such
    // as 1234567890 is simply not compared.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Statuses whose replies have no body, whatever their header says.
bool hasNoBody(int status) {
    return status < 200 || status == 204 || status == 304;
}

} // namespace

void runHTTPReply(std::string_view input) {
    auto read = readReply(input, BeastHTTPTransport::defaultBodyLimit);
    auto readCapped = readReply(input, smallLimit);
    auto* reply = std::get_if<HTTPReply>(&read);
    auto* capped = std::get_if<HTTPReply>(&readCapped);
    // A refusal under the larger limit must also be a refusal under the smaller one; the reverse
    // is allowed.
    if (reply == nullptr) {
        require(capped == nullptr, "a reply refused without a small body limit is refused with one");
        return;
    }
    require(reply->status >= 100 && reply->status <= 999, "a status is 100 to 999");
    for (const auto& [name, value] : reply->headers) {
        require(isLowercaseToken(name), "a header's name is a token in lower case");
        require(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "a header's value holds no line end and no NUL");
    }
    auto length = reply->header("content-length");
    // The length is compared only when it is plain decimal, no transfer-encoding is present and
    // the status allows a body; a 204 with Content-Length 10 is not checked.
    if (length && isDecimal(*length) && !reply->header("transfer-encoding") && !hasNoBody(reply->status))
        require(reply->body.size() == std::stoul(*length), "a body is as long as its Content-Length");

    // A body over the limit is refused as malformed; one within it is read the same.
    if (reply->body.size() > smallLimit) {
        require(std::get_if<ServerError>(&readCapped) &&
                    std::get<ServerError>(readCapped) == ServerError::malformedResponse(),
                "a body over the limit is refused as malformed");
    } else {
        require(capped != nullptr && capped->status == reply->status && capped->headers == reply->headers &&
                    capped->body == reply->body,
                "a reply within the limit reads the same with the limit");
    }
}

} // namespace velto::fuzz
