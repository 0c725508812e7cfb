/*
 * Polishes each item's children before the item itself, recursively, depth first.
 */
#include "VeltoDesktop/Windows/Views/ItemLayout.hpp"

#include <QQuickItem>

namespace velto {

void ItemLayout::now(QQuickItem& item) {
    for (auto* child : item.childItems())
        now(*child);
    item.ensurePolished();
}

} // namespace velto
