/*
 * Sends one HTTP request per connection with Boost.Beast. send checks the URL and header fields,
 * then races exchange (connect, optional TLS handshake, write, read) against the clock's sleep for
 * the request's timeout, and returns or throws for whichever ends first. Settings that every send
 * needs live in a Shared block; each send holds its own pointer to it, so a send in flight does
 * not depend on the transport object. throwReadFailure turns read errors into ServerError cases,
 * and readReply runs the same parser over bytes already in memory. Cancellation stays apart from
 * failure throughout.
 */
#include "VeltoDevice/HTTP/BeastHTTPTransport.hpp"

#include "VeltoDevice/HTTP/BeastConnecting.hpp"
#include "VeltoDevice/HTTP/ConnectionTarget.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"
#include "VeltoDevice/Support/SystemClock.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/vector_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velto {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using boost::system::error_code;

// Settings fixed at construction, held by shared_ptr so a running send keeps them alive.
struct BeastHTTPTransport::Shared {
    std::shared_ptr<TLSTrust> trust;
    std::shared_ptr<Clock> clock;
    std::size_t bodyLimit = 0;
};

namespace {

// Generous for any server's header block; the body has its own limit.
constexpr std::uint32_t headerLimit = 64 * 1024;

using Body = http::vector_body<std::uint8_t>;

using Target = ConnectionTarget;

// Turns a URL into a ConnectionTarget, allowing https and plain http. Scheme problems, including
// plain http to a host that is not this machine, become insecureAddress; every other problem
// becomes invalidAddress with the whole URL text.
Target targetOf(const boost::urls::url& url) {
    auto parsed = ConnectionTarget::parse(url, "https", "http");
    if (auto* target = std::get_if<ConnectionTarget>(&parsed))
        return std::move(*target);
    const std::string text(url.buffer());
    switch (std::get<ConnectionTarget::Problem>(parsed)) {
    case ConnectionTarget::Problem::unknownScheme:
    case ConnectionTarget::Problem::notEncrypted:
        throw ServerError::insecureAddress(text);
    case ConnectionTarget::Problem::noHost:
    case ConnectionTarget::Problem::invalidPort:
    case ConnectionTarget::Problem::malformed:
        break;
    }
    throw ServerError::invalidAddress(text);
}

bool isToken(std::string_view name) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    // Accepts one or more letters, digits or listed punctuation marks: "X-Api-Key" passes, "Bad
    // Header" fails on the space, and an empty name fails.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

/// Fields come from our own code; one that would split the header block is a programming error.
void checkFields(const HTTPRequest& request) {
    if (!isToken(request.method))
        throw std::invalid_argument("the HTTP method is not a token: " + request.method);
    for (const auto& [name, value] : request.headers) {
        // A CR, LF or NUL in a value could end the header line early; the view is given length 3
        // so that the NUL is searched for too.
        if (!isToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            throw std::invalid_argument("the header field " + name + " cannot be sent");
    }
}

using Parser = http::response_parser<Body>;

// Going past either limit gives a Beast http-category error, which throwReadFailure reports as a
// malformed response.
void limit(Parser& parser, std::size_t bodyLimit) {
    parser.header_limit(headerLimit);
    parser.body_limit(bodyLimit);
}

// Maps a failed read to a ServerError. end_of_stream and partial_message share the http category
// with bad_version, so they are tested before the category check that turns every other parse
// error, limit errors included, into malformedResponse.
[[noreturn]] void throwReadFailure(const error_code& readError, const std::string& authority) {
    if (readError == asio::error::operation_aborted)
        throwCancellation();
    if (readError == http::error::end_of_stream)
        throw ServerError::unreachable(OutsideText::quoted(authority) +
                                       " closed the connection without answering.");
    if (readError == http::error::partial_message)
        throw ServerError::unreachable("The connection to " + OutsideText::quoted(authority) +
                                       " ended before the reply was complete.");
    if (readError.category() == http::make_error_code(http::error::bad_version).category())
        throw ServerError::malformedResponse();
    throw ServerError::unreachable("The connection to " + OutsideText::quoted(authority) +
                                   " was lost: " + OutsideText::quoted(readError.message()) + ".");
}

// Copies header fields in order, repeats included, and moves the body out of the released message;
// the parser must have finished first.
HTTPReply replyOf(Parser& parser) {
    auto response = parser.release();
    // The parser takes any three digits; below 100 the status line is not HTTP's.
    if (response.result_int() < 100)
        throw ServerError::malformedResponse();
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : response)
        fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return HTTPReply(static_cast<int>(response.result_int()), fields, std::move(response.body()));
}

// Writes the request and reads one reply on a plain or a TLS stream. Host comes from
// target.authority and is set before the caller's headers; keep_alive(false) asks the server to
// close, since each connection carries one exchange.
template <typename Stream>
asio::awaitable<HTTPReply> exchangeOn(Stream& stream, const HTTPRequest& request, const Target& target,
                                      std::size_t bodyLimit) {
    http::request<Body> message;
    message.method_string(request.method);
    message.target(target.requestTarget);
    message.version(11);
    message.set(http::field::host, target.authority);
    for (const auto& [name, value] : request.headers)
        message.insert(name, value);
    message.body() = request.body;
    message.keep_alive(false);
    // Called after the body is assigned, so Content-Length matches the final body.
    message.prepare_payload();

    auto [writeError, written] =
        co_await http::async_write(stream, message, asio::as_tuple(asio::use_awaitable));
    if (writeError == asio::error::operation_aborted)
        throwCancellation();
    if (writeError)
        throw ServerError::unreachable("The request could not be sent to " +
                                       OutsideText::quoted(target.authority) + ": " +
                                       OutsideText::quoted(writeError.message()) + ".");

    beast::flat_buffer buffer;
    Parser parser;
    limit(parser, bodyLimit);
    auto [readError, read] =
        co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    // need_eof means the reply has neither a length nor chunking, so the end of the connection
    // ends the body; put_eof completes the reply with what was read.
    if (readError == ssl::error::stream_truncated && parser.is_header_done() && parser.need_eof()) {
        // A reply delimited by the end of the connection, closed without a TLS close_notify.
        readError = {};
        parser.put_eof(readError);
    }
    if (readError)
        throwReadFailure(readError, target.authority);
    co_return replyOf(parser);
}

/// `trust` belongs to the transport, which the awaiting send keeps alive; the context taken from it
/// lives as long as the stream that uses it.
asio::awaitable<HTTPReply> exchange(TLSTrust& trust, std::size_t bodyLimit, HTTPRequest request,
                                    Target target) {
    // A fresh connection for each request, closed when this frame ends.
    beast::tcp_stream socket(co_await asio::this_coro::executor);
    co_await beastConnecting::connect(socket, target);
    // Plain http reaches this point only for a local host, as ConnectionTarget::parse enforces.
    if (!target.secure)
        co_return co_await exchangeOn(socket, request, target, bodyLimit);
    // `tls` is declared before the stream that refers to it, so it is destroyed after that stream.
    const auto tls = trust.context();
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
    co_await beastConnecting::handshake(stream, target);
    co_return co_await exchangeOn(stream, request, target, bodyLimit);
}

} // namespace

BeastHTTPTransport::BeastHTTPTransport() : BeastHTTPTransport(Options{}) {}

// Options left empty fall back to defaults: trust from sharedTrust, and the system clock when none
// is given.
BeastHTTPTransport::BeastHTTPTransport(Options options) : shared_(std::make_shared<Shared>()) {
    shared_->trust = beastConnecting::sharedTrust(std::move(options.trust), options.extraTrustAnchor);
    shared_->clock = options.clock ? std::move(options.clock) : SystemClock::shared();
    shared_->bodyLimit = options.bodyLimit;
}

BeastHTTPTransport::~BeastHTTPTransport() = default;

// Parses a reply from bytes already in hand, as if the connection ended after them. Feeding stops
// when the parser is done, fails, consumes nothing or asks for more. A started but unfinished
// message is then closed with put_eof, and empty input counts as end_of_stream. Example: headers
// without Content-Length followed by "abc" give a 3-byte body; Content-Length: 10 with only 3
// bytes gives partial_message.
HTTPReply BeastHTTPTransport::readReply(std::string_view bytes, std::size_t bodyLimit) {
    Parser parser;
    limit(parser, bodyLimit);
    error_code error;
    asio::const_buffer rest(bytes.data(), bytes.size());
    while (rest.size() > 0 && !parser.is_done()) {
        std::size_t used = parser.put(rest, error);
        if (error == http::error::need_more) {
            // Everything there is was given: what is left over ends with the connection.
            error = {};
            break;
        }
        // A put that consumes nothing without an error would loop forever, so it also ends the
        // feed.
        if (error || used == 0)
            break;
        rest += used;
    }
    if (!error && !parser.is_done()) {
        if (parser.got_some())
            parser.put_eof(error);
        else
            error = http::error::end_of_stream;
    }
    if (error)
        throwReadFailure(error, "the server");
    return replyOf(parser);
}

asio::awaitable<HTTPReply> BeastHTTPTransport::send(HTTPRequest request) {
    // Held by this frame until both racers have ended.
    auto shared = shared_;
    // The URL and fields are checked before anything is spawned, so bad input throws straight from
    // send, with no connection made.
    auto target = targetOf(request.url);
    checkFields(request);
    auto executor = co_await asio::this_coro::executor;
    // duration_cast truncates toward zero when Clock::Duration is coarser than the request's
    // timeout.
    auto timeout = std::chrono::duration_cast<Clock::Duration>(request.timeout);
    try {
        // The first to finish decides; the other is cancelled and waited for.
        auto [order, exchangeError, reply, timerError] =
            co_await asio::experimental::make_parallel_group(
                asio::co_spawn(
                    executor,
                    exchange(*shared->trust, shared->bodyLimit, std::move(request), std::move(target)),
                    asio::deferred),
                asio::co_spawn(executor, shared->clock->sleep(timeout), asio::deferred))
                .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
        // order[0] is the index of the branch that finished first: 0 for the exchange, 1 for the
        // timer.
        if (order[0] == 0) {
            if (exchangeError)
                std::rethrow_exception(exchangeError);
            co_return std::move(reply);
        }
        // The timer finished first: an error of its own is passed on, and a normal wake-up means
        // the time-out.
        if (timerError)
            std::rethrow_exception(timerError);
        throw ServerError::unreachable("The request timed out.");
    } catch (const boost::system::system_error& error) {
        // Cancellation stays cancellation, so callers can tell a stop from a failure.
        if (error.code() == asio::error::operation_aborted)
            throw;
        // Any other system_error from either branch becomes unreachable, carrying only the error's
        // message.
        throw ServerError::unreachable(OutsideText::quoted(error.code().message()) + ".");
    }
}

} // namespace velto
