#pragma once

#include <QIcon>
#include <QString>

namespace velto {

/// The application's icon on every window (title bars, taskbars, the window switcher), from the
/// bundle's drawing. Drawn at the sizes a window asks for, when it first asks: an agent that shows no
/// window draws none.
struct ApplicationIcon {
    /// The sizes a window without sizes of its own would be offered.
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};

    /// The icon of an SVG drawing; a null icon where the file is missing or unreadable.
    static QIcon fromDrawing(const QString& file);
};

} // namespace velto
