/*
 * Opens the TCP and TLS legs of a connection to a ConnectionTarget. connect uses the target's
 * address literal or resolves its host, keeps only loopback endpoints when the target is
 * loopback-only, and tries the endpoints in turn. handshake, run after connect on the same socket,
 * sets SNI and host-name checking through prepareHandshake and explains failures with
 * handshakeFailure. Every failure becomes ServerError::unreachable, except operation_aborted,
 * which goes through throwCancellation. sharedTrust picks the TLS trust that connections share.
 */
#include "VeltoDevice/HTTP/BeastConnecting.hpp"

#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace velto::beastConnecting {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;
using Target = ConnectionTarget;

namespace {

/// Resolves a host name. getaddrinfo cannot be interrupted, so a cancelled resolve is left to finish
/// on its own and the caller is released at once.
asio::awaitable<tcp::resolver::results_type> resolve(const Target& target) {
    // Shared between this coroutine and the resolve handler through a shared_ptr, so the handler
    // can still write into it after a cancelled caller has gone.
    struct Pending {
        explicit Pending(const asio::any_io_executor& executor) : resolver(executor), done(executor) {}
        tcp::resolver resolver;
        asio::steady_timer done;
        error_code error;
        tcp::resolver::results_type results;
        bool finished = false;
    };
    auto pending = std::make_shared<Pending>(co_await asio::this_coro::executor);
    // The timer never expires by itself; it serves only as a wake-up, which the handler gives by
    // cancelling it.
    pending->done.expires_at(asio::steady_timer::time_point::max());
    pending->resolver.async_resolve(target.host, target.port,
                                    [pending](error_code error, tcp::resolver::results_type results) {
                                        pending->error = error;
                                        pending->results = std::move(results);
                                        pending->finished = true;
                                        pending->done.cancel();
                                    });
    error_code ignored;
    // The wait ends either because the handler cancelled the timer or because this coroutine was
    // cancelled; both show up as operation_aborted, so the error is dropped and `finished` tells
    // them apart.
    co_await pending->done.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    if (!pending->finished) {
        // The resolver is asked to stop, but its handler may still run later; it touches only the
        // shared Pending.
        pending->resolver.cancel();
        throwCancellation();
    }
    // A resolve that was itself aborted counts as cancellation, not as an unreachable server.
    if (pending->error == asio::error::operation_aborted)
        throwCancellation();
    if (pending->error)
        throw ServerError::unreachable(
            "The server " + OutsideText::quoted(target.host) +
            " could not be found: " + OutsideText::quoted(pending->error.message()) + ".");
    co_return std::move(pending->results);
}

} // namespace

tcp::endpoint addressEndpoint(const Target& target) {
    // std::stoul throws on text that is not a number; a port set by ConnectionTarget::parse is
    // always decimal within 1...65535.
    return tcp::endpoint(*target.address, static_cast<unsigned short>(std::stoul(target.port)));
}

std::vector<tcp::endpoint> usableEndpoints(const Target& target,
                                           const tcp::resolver::results_type& resolved) {
    std::vector<tcp::endpoint> endpoints;
    // Resolver order is kept, and async_connect tries the endpoints in that order.
    for (const auto& entry : resolved) {
        // "localhost" is trusted with a plain connection only while it names this machine.
        if (!target.loopbackOnly() || entry.endpoint().address().is_loopback())
            endpoints.push_back(entry.endpoint());
    }
    return endpoints;
}

asio::awaitable<void> connect(beast::tcp_stream& stream, const Target& target) {
    std::vector<tcp::endpoint> endpoints;
    if (target.address) {
        endpoints.push_back(addressEndpoint(target));
    } else {
        auto resolved = co_await resolve(target);
        endpoints = usableEndpoints(target, resolved);
        // An empty list means no endpoint is left after filtering, so async_connect is never given
        // an empty range.
        if (endpoints.empty())
            throw ServerError::unreachable("The server " + OutsideText::quoted(target.host) +
                                           " is not on this machine.");
    }
    // The endpoints are tried one by one until one accepts; when all fail, the error is that of
    // the last attempt.
    auto [error, endpoint] = co_await stream.async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::operation_aborted)
        throwCancellation();
    if (error)
        throw ServerError::unreachable("Could not connect to " + OutsideText::quoted(target.authority) +
                                       ": " + OutsideText::quoted(error.message()) + ".");
}

// Sets SNI and peer checking on a stream that has not yet been handshaken. Returns nullptr when
// SNI could not be set; otherwise returns a flag that the verify callback sets when the chain
// passed but the host name did not match.
std::shared_ptr<const bool> prepareHandshake(beast::ssl_stream<beast::tcp_stream>& stream,
                                             const Target& target) {
    // SNI carries host names only, never an address literal.
    if (!target.address && SSL_ctrl(stream.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME,
                                    TLSEXT_NAMETYPE_host_name, const_cast<char*>(target.host.c_str())) != 1)
        return nullptr;
    auto wrongHost = std::make_shared<bool>(false);
    stream.set_verify_mode(ssl::verify_peer);
    stream.set_verify_callback([verify = ssl::host_name_verification(target.host),
                                wrongHost](bool preverified, ssl::verify_context& context) {
        bool verified = verify(preverified, context);
        // Only a chain that OpenSSL accepted but whose name check failed marks the wrong host;
        // other failures are left to SSL_get_verify_result.
        if (preverified && !verified)
            *wrongHost = true;
        return verified;
    });
    return wrongHost;
}

std::string handshakeFailure(beast::ssl_stream<beast::tcp_stream>& stream, const Target& target,
                             const error_code& error, bool wrongHost) {
    // Goes from most to least specific: a name mismatch, then any chain error OpenSSL recorded,
    // then the bare error message.
    if (wrongHost)
        return "its certificate is not valid for " + OutsideText::quoted(target.host);
    if (auto result = SSL_get_verify_result(stream.native_handle()); result != X509_V_OK)
        return "certificate verify failed (" + OutsideText::quoted(X509_verify_cert_error_string(result)) +
               ")";
    return OutsideText::quoted(error.message());
}

asio::awaitable<void> handshake(beast::ssl_stream<beast::tcp_stream>& stream, const Target& target) {
    auto wrongHost = prepareHandshake(stream, target);
    // nullptr means SNI could not be set, so no handshake is tried.
    if (!wrongHost)
        throw ServerError::unreachable("A secure connection to " + OutsideText::quoted(target.authority) +
                                       " could not be started.");
    auto [error] =
        co_await stream.async_handshake(ssl::stream_base::client, asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::operation_aborted)
        throwCancellation();
    if (error)
        throw ServerError::unreachable(
            "A secure connection to " + OutsideText::quoted(target.authority) +
            " could not be made: " + handshakeFailure(stream, target, error, *wrongHost) + ".");
}

// A given trust is used as it is. Otherwise TLSTrust::standard() is used, or a new TLSTrust that
// also takes the extra anchor, built afresh on each call.
std::shared_ptr<TLSTrust> sharedTrust(std::shared_ptr<TLSTrust> given,
                                      const std::optional<std::filesystem::path>& extraTrustAnchor) {
    if (given)
        return given;
    if (!extraTrustAnchor)
        return TLSTrust::standard();
    return std::make_shared<TLSTrust>(extraTrustAnchor);
}

} // namespace velto::beastConnecting
