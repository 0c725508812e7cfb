#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QQuickItem>
#include <string>
#include <vector>

namespace velto::testing {

/// The smallest text the windows show, in pixels.
inline constexpr int smallestReadableText = 11;

/// Every text drawn under `root` (labels, fields and selectable text; a control's own font is what
/// its texts inherit) is at least 11 px. A single character is a monogram, part of a picture, and is
/// let be.
inline void expectReadableText(QQuickItem* root, const std::string& name) {
    ASSERT_TRUE(root) << name;
    std::vector<QQuickItem*> pending{root};
    while (!pending.empty()) {
        auto* next = pending.back();
        pending.pop_back();
        if (!next->isVisible() || next->opacity() <= 0.01)
            continue;
        const bool drawsText = next->inherits("QQuickText") || next->inherits("QQuickTextEdit") ||
                               next->inherits("QQuickTextInput");
        const auto text = next->property("text");
        if (drawsText && text.toString().size() > 1) {
            const auto size = next->property("font").value<QFont>().pixelSize();
            EXPECT_GE(size, smallestReadableText)
                << name << ": '" << text.toString().left(40).toStdString() << "' at " << size << " px";
        }
        const auto children = next->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

} // namespace velto::testing
