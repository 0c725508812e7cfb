/*
 * Turns setup failures into text for the user. `of` rebuilds a `ServerError` for an invalid or
 * insecure address with the typed address shortened, and passes every other error's `what()`
 * through unchanged. `ofCode` first checks whether the pasted code is a URI with the enrollment
 * link's scheme. If it is, and parsing that link throws, the link's own error is reported in place
 * of `error`.
 */
#include "VeltoDesktop/Setup/SetupErrorText.hpp"

#include "VeltoDevice/Enrollment/EnrollmentLink.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

#include <boost/url/parse.hpp>

#include <QString>

namespace velto {

namespace {

/// Longer text in the code field is no link this window reads.
constexpr std::size_t maximumLinkLength = 16 * 1024;

/// The typed text cut for our sentence, which quotes it so that it cannot reorder the words around it.
std::string shortened(const std::string& text) {
    auto quoted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The length is counted in UTF-16 units. If the cut falls just after a high surrogate, that
    // unpaired half is chopped before the ellipsis is added.
    if (quoted.size() > static_cast<qsizetype>(SetupErrorText::maximumQuoted)) {
        quoted.truncate(static_cast<qsizetype>(SetupErrorText::maximumQuoted));
        if (quoted.back().isHighSurrogate())
            quoted.chop(1);
        quoted += QStringLiteral("…");
        return quoted.toStdString();
    }
    // Text within the limit is returned byte for byte, without a round trip through `QString`.
    return text;
}

} // namespace

std::string SetupErrorText::of(const std::exception& error) {
    if (const auto* server = dynamic_cast<const ServerError*>(&error)) {
        switch (server->kind()) {
        case ServerError::Case::invalidAddress:
            return ServerError::invalidAddress(shortened(server->text())).what();
        case ServerError::Case::insecureAddress:
            return ServerError::insecureAddress(shortened(server->text())).what();
        default:
            break;
        }
    }
    return error.what();
}

std::string SetupErrorText::ofCode(const std::exception& error, std::string_view code) {
    const auto pasted = unicode::trimmingWhitespace(code);
    // Longer pastes are never parsed as a link and fall through to the given error.
    if (pasted.size() <= maximumLinkLength) {
        auto url = boost::urls::parse_uri(pasted);
        if (url && EnrollmentLink::hasScheme(*url)) {
            try {
                // The returned link is discarded; only whether this throws matters. A link that
                // parses leaves `error` to be reported.
                EnrollmentLink::fromURL(*url);
            } catch (const std::exception& linkError) {
                return of(linkError);
            }
        }
    }
    return of(error);
}

} // namespace velto
