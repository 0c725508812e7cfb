/*
 * Reads an X server's state over one xcb connection for desktop tests: it finds a viewable window
 * by title by walking the window tree from the root, polls until a window shows, draws or goes,
 * reads window-manager properties, grabs screen pixels and gathers startup notification messages.
 * Each query sends a request and blocks on its reply, which Owned frees with std::free. The root
 * is taken once from the first screen, and every lookup and pixel read is made against it.
 * watchLaunches must come before nextLaunchMessage, since it selects property-change events on the
 * root, the mask those messages are sent under.
 */
#include "XWindowProbe.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <thread>
#include <xcb/xcb.h>

namespace velto::testing {

namespace {

/// An xcb reply, freed with the object.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// A null reply gives an empty owner, which frees nothing.
template <typename Reply> Owned<Reply> owned(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

} // namespace

// xcb_connect hands back a connection object even when it fails; root_ then stays 0 and every wait
// loop ends at once as not connected.
XWindowProbe::XWindowProbe(const std::string& display) : x_(xcb_connect(display.c_str(), nullptr)) {
    if (isConnected())
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
}

XWindowProbe::~XWindowProbe() {
    xcb_disconnect(x_);
}

bool XWindowProbe::isConnected() const {
    return xcb_connection_has_error(x_) == 0;
}

// Polls every 20 ms and checks the deadline only after a search, so a zero timeout still searches
// once; a broken connection ends the wait with false.
bool XWindowProbe::waitUntilDrawn(const std::string& title, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (isConnected()) {
        if (auto window = find(root_, title); window && isDrawn(*window))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Succeeds on the first viewable match, whether or not it has drawn.
std::optional<std::uint32_t> XWindowProbe::waitUntilShown(const std::string& title,
                                                          std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (isConnected()) {
        if (auto window = find(root_, title))
            return window;
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// True as soon as a search finds no viewable match, so a window that is only unmapped counts as
// gone.
bool XWindowProbe::waitUntilGone(const std::string& title, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (isConnected()) {
        if (!find(root_, title))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> XWindowProbe::states(std::uint32_t window) {
    std::vector<std::string> names;
    // The length is in 32-bit units, so at most 64 atoms are read and any further states are cut
    // off.
    auto reply = owned(xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr));
    // Format 32 excludes an absent property, which replies with format 0.
    if (!reply || reply->format != 32)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, hence the division by 4: three atoms give 12 bytes. Each name
    // costs one more round trip.
    for (int index = 0; index < xcb_get_property_value_length(reply.get()) / 4; ++index)
        names.push_back(atomName(atoms[index]));
    return names;
}

std::optional<XWindowProbe::SizeHints> XWindowProbe::sizeHints(std::uint32_t window) {
    auto reply = owned(xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    // Nine 32-bit fields (36 bytes) are the least that reach the maximum height at index 8.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 9 * 4)
        return std::nullopt;
    const auto* hints = static_cast<const std::int32_t*>(xcb_get_property_value(reply.get()));
    // ICCCM's flags: PMinSize (16) and PMaxSize (32); the sizes follow the flags and four unused fields.
    if ((hints[0] & 48) != 48)
        return std::nullopt;
    // A window fixed at 400x300 gives 400, 300, 400, 300.
    return SizeHints{hints[5], hints[6], hints[7], hints[8]};
}

std::vector<std::string> XWindowProbe::iconSizes(std::uint32_t window) {
    std::vector<std::string> sizes;
    auto reply = owned(xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, 1 << 20), nullptr));
    if (!reply || reply->format != 32)
        return sizes;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    // Icons are packed back to back as width, height, then width*height pixels, and the walk stops
    // once fewer than two values remain. Example: a 16x16 icon then a 32x32 one hold 2+256 and
    // 2+1024 values, giving "16x16" at 0 and "32x32" at 258. An icon whose header fits but whose
    // pixels run past the end is still listed.
    for (std::size_t at = 0; at + 2 <= count;) {
        const auto width = values[at], height = values[at + 1];
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
        at += 2 + static_cast<std::size_t>(width) * height;
    }
    return sizes;
}

std::optional<XWindowProbe::Rect> XWindowProbe::rootGeometry(std::uint32_t window) {
    // The geometry's x and y are relative to the parent, which under a reparenting window manager
    // is its frame; translating (0,0) to the root gives the position on the screen instead.
    auto geometry = owned(xcb_get_geometry_reply(x_, xcb_get_geometry(x_, window), nullptr));
    auto moved = owned(
        xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, window, root_, 0, 0), nullptr));
    if (!geometry || !moved)
        return std::nullopt;
    return Rect{moved->dst_x, moved->dst_y, geometry->width, geometry->height};
}

bool XWindowProbe::isUrgent(std::uint32_t window) {
    auto reply = owned(xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr));
    // One 32-bit value (4 bytes) is enough, since the flags field comes first.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    // ICCCM's UrgencyHint flag.
    return (static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))[0] & (1u << 8)) != 0;
}

std::vector<std::string> XWindowProbe::windowClass(std::uint32_t window) {
    std::vector<std::string> parts;
    auto reply = owned(xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    // WM_CLASS holds the instance and the class as NUL-terminated strings back to back, in format
    // 8.
    if (!reply || reply->format != 8)
        return parts;
    const std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // Splitting on NUL: "velto\0Velto\0" gives "velto" and "Velto", and a last part with no
    // terminator is kept whole.
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string XWindowProbe::atomName(std::uint32_t atom) {
    auto reply = owned(xcb_get_atom_name_reply(x_, xcb_get_atom_name(x_, atom), nullptr));
    // An atom the server does not know gives no reply, hence an empty name.
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// Depth first, with children in the server's stacking order, bottom to top. An unviewable child is
// skipped with its whole subtree, which holds no viewable window anyway, since viewability needs
// every ancestor mapped.
std::optional<std::uint32_t> XWindowProbe::find(std::uint32_t parent, const std::string& title) {
    auto tree = owned(xcb_query_tree_reply(x_, xcb_query_tree(x_, parent), nullptr));
    if (!tree)
        return std::nullopt;
    const auto* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        const auto child = children[index];
        auto attributes =
            owned(xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, child), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // A match at this level wins over any deeper match.
        if (this->title(child) == title)
            return child;
        if (auto found = find(child, title))
            return found;
    }
    return std::nullopt;
}

std::string XWindowProbe::title(std::uint32_t window) {
    // The UTF-8 title where the window gives one, else the legacy one.
    for (const auto property : {atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        // Up to 1024 units of any type; an absent or empty property falls through to the next one.
        auto reply = owned(xcb_get_property_reply(
            x_, xcb_get_property(x_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

std::uint32_t XWindowProbe::atom(const std::string& name) {
    auto reply = owned(xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QImage XWindowProbe::grab(const QRect& area) {
    if (!isConnected() || area.isEmpty())
        return {};
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    // Only 24- and 32-bit depths are taken, since the pixels are then read as 4 bytes each.
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return {};
    auto image = owned(xcb_get_image_reply(
        x_,
        xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    if (!image)
        return {};
    const auto length = static_cast<qsizetype>(xcb_get_image_data_length(image.get()));
    // The stride comes from the reply's length: a 100x10 grab returning 4000 bytes gives a stride
    // of 400, and anything under 4 bytes a pixel is refused.
    const auto stride = length / area.height();
    if (stride < area.width() * 4)
        return {};
    // 32 bits a pixel, as XRGB in the server's (little-endian) order.
    QImage shown(xcb_get_image_data(image.get()), area.width(), area.height(), stride, QImage::Format_RGB32);
    // The QImage only wraps the reply's buffer, which is freed on return, so a deep copy goes out.
    return shown.copy();
}

bool XWindowProbe::isDrawn(std::uint32_t window) {
    auto geometry = owned(xcb_get_geometry_reply(x_, xcb_get_geometry(x_, window), nullptr));
    auto origin = owned(
        xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return false;
    // The window's part of the screen, read from the root: the window itself refuses a read of any part
    // of it that lies off the screen.
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    // The window is clipped to the screen: a 300-wide window at x -50 on an 800-wide screen gives
    // left 0 and right 250.
    const int left = std::max<int>(origin->dst_x, 0);
    const int top = std::max<int>(origin->dst_y, 0);
    const int right = std::min<int>(origin->dst_x + geometry->width, screen->width_in_pixels);
    const int bottom = std::min<int>(origin->dst_y + geometry->height, screen->height_in_pixels);
    if (right <= left || bottom <= top)
        return false;
    // One plane bit for each bit of depth, e.g. depth 24 gives (1 << 24) - 1; a depth of 32 or
    // more takes every plane instead of shifting past the word.
    const auto planes = screen->root_depth >= 32 ? ~0u : (1u << screen->root_depth) - 1;
    auto image = owned(
        xcb_get_image_reply(x_,
                            xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(left),
                                          static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                                          static_cast<uint16_t>(bottom - top), planes),
                            nullptr));
    if (!image)
        return false;
    // Bits per pixel come from the pixmap format listed for the root's depth, which may be wider
    // than the depth; if none is listed it stays 0, and pixels are then compared one byte at a
    // time.
    int bitsPerPixel = 0;
    for (auto format = xcb_setup_pixmap_formats_iterator(xcb_get_setup(x_)); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == screen->root_depth)
            bitsPerPixel = format.data->bits_per_pixel;
    }
    // Every pixel against the first, row by row (rows are padded).
    const auto* pixels = xcb_get_image_data(image.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
    const auto rows = static_cast<std::size_t>(bottom - top);
    // The stride is the reply length split over the rows; rowBytes leaves each row's padding out
    // of the comparison.
    const auto stride = length / rows;
    const auto pixelBytes = static_cast<std::size_t>(std::max(bitsPerPixel / 8, 1));
    const auto rowBytes = std::min(stride, static_cast<std::size_t>(right - left) * pixelBytes);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t at = 0; at + pixelBytes <= rowBytes; at += pixelBytes) {
            if (std::memcmp(pixels + row * stride + at, pixels, pixelBytes) != 0)
                return true;
        }
    }
    // A region of one colour counts as undrawn, so a window that fills itself with one flat colour
    // reads the same as one not yet drawn.
    return false;
}

void XWindowProbe::watchLaunches() {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This replaces this client's earlier event mask on the root, and the flush sends the request
    // at once.
    xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x_);
}

// Startup notification text comes in 20-byte client-message chunks: _NET_STARTUP_INFO_BEGIN opens
// a message, _NET_STARTUP_INFO continues it, and a NUL ends it. launchParts_ keeps the partial
// text of each sending window across calls, so a message split between two calls is still put
// together.
std::optional<std::string> XWindowProbe::nextLaunchMessage(std::chrono::milliseconds timeout) {
    const auto begin = atom("_NET_STARTUP_INFO_BEGIN");
    const auto more = atom("_NET_STARTUP_INFO");
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (isConnected()) {
        while (auto* event = xcb_poll_for_event(x_)) {
            // The owner frees every polled event, including those skipped below.
            auto owner = owned(event);
            // The top bit marks an event sent by another client, as these messages are, so it is
            // masked off before comparing.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            auto* part = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (part->format != 8 || (part->type != begin && part->type != more))
                continue;
            auto sender = std::find_if(launchParts_.begin(), launchParts_.end(),
                                       [part](const auto& entry) { return entry.first == part->window; });
            // A begin chunk restarts any partial message from the same window, and a continuation
            // from a window not seen yet is taken as a start.
            if (part->type == begin || sender == launchParts_.end()) {
                if (sender != launchParts_.end())
                    launchParts_.erase(sender);
                launchParts_.emplace_back(part->window, std::string());
                sender = launchParts_.end() - 1;
            }
            // All 20 bytes go in, and the text ends at the first NUL, so the padding after it is
            // dropped. Example: 30 bytes of text plus its NUL span two chunks, and the second
            // chunk completes it.
            sender->second.append(reinterpret_cast<const char*>(part->data.data8), 20);
            if (const auto end = sender->second.find('\0'); end != std::string::npos) {
                auto message = sender->second.substr(0, end);
                launchParts_.erase(sender);
                return message;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // Each wait on the socket is capped at 100 ms, so the deadline and the connection are
        // checked again soon.
        pollfd ready{xcb_get_file_descriptor(x_), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return std::nullopt;
}

} // namespace velto::testing
