/*
 * Carries a launch's startup id through X11. `tag` writes the id as a UTF-8 property on a window.
 * `complete` tells the launcher that the launch is over, with a "remove" message cut into 20-byte
 * client messages sent to a root window. `launchTime` reads the launch's server time from the end
 * of the id. The senders return without sending when the connection, window or id is missing, or
 * when an atom cannot be had.
 */
#include "VeltoDesktop/Desktop/X11StartupNotification.hpp"

#include "VeltoDesktop/Desktop/X11Connection.hpp"

#include <algorithm>
#include <cstring>

namespace velto {

void X11StartupNotification::tag(xcb_connection_t* x, xcb_window_t window, std::string_view id) {
    if (!x || window == XCB_WINDOW_NONE || id.empty())
        return;
    const auto property = X11Connection::atom(x, "_NET_STARTUP_ID");
    const auto text = X11Connection::atom(x, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || text == XCB_ATOM_NONE)
        return;
    // With format 8 and the id's byte length, the property holds the id's bytes alone, with no
    // closing NUL, and replaces any id set before.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, property, text, 8, static_cast<uint32_t>(id.size()),
                        id.data());
    xcb_flush(x);
}

std::string X11StartupNotification::removeMessage(std::string_view id) {
    // Quoting is needed only for a space, a quote or a backslash. For example, id `a b"c` gives
    // `remove: ID="a b\"c"`, while `abc_TIME42` gives `remove: ID=abc_TIME42`.
    const bool quoted = id.find_first_of(" \"\\") != std::string_view::npos;
    std::string message = "remove: ID=";
    if (quoted)
        message += '"';
    for (char c : id) {
        if (quoted && (c == '"' || c == '\\'))
            message += '\\';
        message += c;
    }
    if (quoted)
        message += '"';
    return message;
}

void X11StartupNotification::complete(xcb_connection_t* x, xcb_window_t root, xcb_window_t sender,
                                      std::string_view id) {
    if (!x || root == XCB_WINDOW_NONE || id.empty())
        return;
    const auto begin = X11Connection::atom(x, "_NET_STARTUP_INFO_BEGIN");
    const auto more = X11Connection::atom(x, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // The message with its closing NUL, 20 bytes an event: the first of type BEGIN, the rest continuing.
    auto message = removeMessage(id);
    message.push_back('\0');
    // For example, a 23-byte message plus its NUL is 24 bytes. The first event (BEGIN) carries
    // bytes 0 to 19, the second (_NET_STARTUP_INFO) carries bytes 20 to 23, and the rest of its
    // data stays zero from the value-initialised event.
    for (std::size_t sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.data() + sent,
                    std::min<std::size_t>(20, message.size() - sent));
        // The events go to the root with the property-change mask and without propagation.
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(x);
}

void X11StartupNotification::complete(xcb_connection_t* x, std::string_view id) {
    if (!x || id.empty())
        return;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(x));
    if (roots.rem <= 0)
        return;
    const auto root = roots.data->root;
    // A message's parts are joined by their sender: one of its own, as a launcher's own are sent.
    const auto sender = xcb_generate_id(x);
    // The sender is a 1×1 input-only window that is never mapped. It exists only to name the
    // sender of the messages.
    xcb_create_window(x, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    complete(x, root, sender, id);
    // It is destroyed on the same connection after the sends, so the server handles them first,
    // because X processes one connection's requests in order.
    xcb_destroy_window(x, sender);
    xcb_flush(x);
}

std::optional<std::uint32_t> X11StartupNotification::launchTime(std::string_view id) {
    // `rfind` takes the last "_TIME", so only the final digits count. For example,
    // "app-12_TIME3456" gives 3456.
    const auto marker = id.rfind("_TIME");
    if (marker == std::string_view::npos)
        return std::nullopt;
    const auto digits = id.substr(marker + 5);
    // At most ten digits keeps the sum within 64 bits. A ten-digit value such as 9999999999 is too
    // big for 32 bits and is refused below.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint64_t time = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        time = time * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is "the current time", which says nothing of the launch.
    if (time == 0 || time > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(time);
}

} // namespace velto
