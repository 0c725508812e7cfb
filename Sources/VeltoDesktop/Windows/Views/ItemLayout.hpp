#pragma once

class QQuickItem;

namespace velto {

/// Lays items out now, as their next frame would: positioners and layouts place their children only
/// when polished, children before their parents, so that a control just shown or a view just made
/// has its place and height before the frame.
struct ItemLayout {
    static void now(QQuickItem& item);
};

} // namespace velto
