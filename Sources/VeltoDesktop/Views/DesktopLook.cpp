/*
 * Keeps the views' palette and body text size in step with Qt's application palette and font and,
 * when an appearance is given, its colour scheme, contrast and font size. Both sources call
 * `update`, which rebuilds the wish and the body size from scratch each time, so the order in
 * which changes arrive does not matter.
 */
#include "VeltoDesktop/Views/DesktopLook.hpp"

#include "VeltoDesktop/System/DesktopAppearance.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace velto {

DesktopLook::DesktopLook(DesktopAppearance* appearance, QObject* parent)
    : QObject(parent), appearance_(appearance), palette_(QGuiApplication::palette()) {
    if (appearance)
        connect(appearance, &DesktopAppearance::changed, this, &DesktopLook::update);
    // Qt tells a new palette or font to the application object alone (its signals are deprecated).
    qGuiApp->installEventFilter(this);
    // Run once here so the palette and sizes hold real values before any change is heard.
    update();
}

DesktopLook::~DesktopLook() {
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

void DesktopLook::update() {
    ViewPalette::Wish wish;
    // Qt's application font gives the default size, which a font size from the appearance replaces
    // below.
    double body = TextSizes::pixelsOf(QGuiApplication::font(), dotsPerInch());
    if (appearance_) {
        switch (appearance_->colorScheme()) {
        case DesktopAppearance::ColorScheme::dark:
            wish.dark = true;
            break;
        case DesktopAppearance::ColorScheme::light:
            wish.dark = false;
            break;
        // No preference leaves `wish.dark` at the Wish default.
        case DesktopAppearance::ColorScheme::noPreference:
            break;
        }
        wish.highContrast = appearance_->highContrast();
        // A size in points becomes pixels at the dots per inch Qt uses: 12 pt at 96 dpi gives 12 ×
        // 96 / 72 = 16 px.
        if (const auto told = appearance_->fontSize())
            body = told->isPixels ? told->value : told->value * dotsPerInch() / 72.0;
    }
    palette_.set(QGuiApplication::palette(), wish);
    textSizes_.setBody(body);
}

double DesktopLook::dotsPerInch() {
    // As Qt converts a font's points for the screens.
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const auto* screen = QGuiApplication::primaryScreen())
        return std::round(screen->logicalDotsPerInchY());
    return 96;
}

bool DesktopLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp &&
        (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::ApplicationPaletteChange))
        update();
    // The event is passed on, never eaten, so other filters and the application still see it.
    return QObject::eventFilter(watched, event);
}

} // namespace velto
