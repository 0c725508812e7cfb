#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <string>
#include <vector>

namespace velto::testing {

/// The smallest text the windows show, in pixels.
inline constexpr int smallestReadableText = 11;

/// The size, in the window's logical pixels, that the item's text is laid out at: the font it was
/// laid out in (after a fitting text shrank it), in pixels, and every scale between it and the window.
inline double laidOutTextSize(QQuickItem& text) {
    double size = 0;
    // A text that fits itself to its room reports the font it was laid out in.
    const auto laidOut = text.property("fontInfo");
    if (laidOut.isValid()) {
        const auto info = laidOut.value<QJSValue>();
        if (info.hasProperty(QStringLiteral("pixelSize")))
            size = info.property(QStringLiteral("pixelSize")).toNumber();
    }
    const auto font = text.property("font").value<QFont>();
    if (size <= 0)
        size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    for (auto* item = &text; item; item = item->parentItem())
        size *= item->scale();
    return size;
}

/// Every text drawn under `root` (labels, fields and selectable text; a control's own font is what
/// its texts inherit), popups included, is laid out at 11 px or more. A single character is a
/// monogram, part of a picture, and is let be.
inline void expectReadableText(QQuickItem* root, const std::string& name) {
    ASSERT_TRUE(root) << name;
    std::vector<QQuickItem*> pending{root};
    int checked = 0;
    while (!pending.empty()) {
        auto* next = pending.back();
        pending.pop_back();
        if (!next->isVisible() || next->opacity() <= 0.01)
            continue;
        const bool drawsText = next->inherits("QQuickText") || next->inherits("QQuickTextEdit") ||
                               next->inherits("QQuickTextInput");
        const auto text = next->property("text").toString();
        const auto placeholder = next->property("placeholderText").toString();
        if (drawsText && (text.size() > 1 || placeholder.size() > 1)) {
            ++checked;
            const auto size = laidOutTextSize(*next);
            EXPECT_GE(size + 0.01, smallestReadableText)
                << name << ": '" << (text.isEmpty() ? placeholder : text).left(40).toStdString() << "' at "
                << size << " px";
        }
        const auto children = next->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    EXPECT_GT(checked, 0) << name << ": no text found";
}

} // namespace velto::testing
