#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace velto::testing {

/// Sets the application's font at a point size for a test, as a desktop's font setting does, and puts
/// the one before back.
class ApplicationFont {
public:
    explicit ApplicationFont(double points) {
        QFont font = before_;
        font.setPointSizeF(points);
        QGuiApplication::setFont(font);
    }
    ~ApplicationFont() { QGuiApplication::setFont(before_); }

    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont before_ = QGuiApplication::font();
};

/// Sets the application's palette for a test, as a desktop's theme does, and puts the one before back.
class ApplicationPalette {
public:
    explicit ApplicationPalette(const QPalette& palette) { QGuiApplication::setPalette(palette); }
    ~ApplicationPalette() { QGuiApplication::setPalette(before_); }

    ApplicationPalette(const ApplicationPalette&) = delete;
    ApplicationPalette& operator=(const ApplicationPalette&) = delete;

private:
    QPalette before_ = QGuiApplication::palette();
};

/// A dark desktop's palette.
inline QPalette darkDesktopPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    palette.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace velto::testing
