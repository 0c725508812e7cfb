#pragma once

#include "VeltoDesktop/Presentation/Tint.hpp"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QVariantList>
#include <optional>

namespace velto {

/// The colours every view takes, from the desktop's palette: the window and its ink, the ink's softer
/// steps, the accent and the status colours. Every colour that draws text is moved just far enough from
/// the window (or, for fills, from the ink on them) to read at 5:1, a margin over the 4.5:1 small text
/// needs, which the shades under rows and cards take from: a desktop's highlight, or our orange on a
/// light window, may not. A control's states are drawn in these text colours (an off or disabled switch,
/// a disabled button), so each reads at 3:1 and more. Where the desktop asks for more contrast, the
/// window is black or white, every text reads at 7:1, every state and border at 4.5:1, and no surface
/// is see-through. Where it asks for a dark or light scheme its palette is not of, a plain palette of
/// that scheme stands in, with the desktop's highlight. `set` follows the desktop as it changes; the
/// views bind to it as `theme`.
class ViewPalette final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor quaternary READ quaternary NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(QColor disabledFill READ disabledFill NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentInk READ accentInk NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY changed)
    Q_PROPERTY(QColor redFill READ redFill NOTIFY changed)
    Q_PROPERTY(QColor focusRingOnFill READ focusRingOnFill NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY changed)
    Q_PROPERTY(bool isHighContrast READ isHighContrast NOTIFY changed)
    /// The colours of the presenters' tints, by the tint's number: a property, so that a binding that
    /// reads it follows a new palette.
    Q_PROPERTY(QVariantList tints READ tints NOTIFY changed)

public:
    /// What the desktop asks beyond its palette.
    struct Wish {
        /// A dark (true) or light (false) scheme; nothing when it prefers neither.
        std::optional<bool> dark;
        bool highContrast = false;
        friend bool operator==(const Wish&, const Wish&) = default;
    };

    /// Text reads at this against the window (4.5:1 with a margin for the shades under rows and cards),
    /// and at 7:1 with more contrast.
    static constexpr double textContrast = 5.0;
    static constexpr double highContrastText = 7.0;
    /// States, symbols and borders with more contrast.
    static constexpr double highContrastSymbol = 4.5;

    explicit ViewPalette(const QPalette& palette, QObject* parent = nullptr);
    ViewPalette(const QPalette& palette, Wish wish, QObject* parent = nullptr);

    /// Takes the desktop's palette and wish anew; tells `changed` when a colour changed.
    void set(const QPalette& palette, Wish wish);

    QColor window() const { return colors_.window; }
    QColor ink() const { return colors_.ink; }
    QColor secondary() const { return colors_.secondary; }
    QColor tertiary() const { return colors_.tertiary; }
    QColor quaternary() const { return withAlpha(colors_.ink, 0.16); }
    /// Borders of cards, fields and plain buttons; at 4.5:1 with more contrast.
    QColor hairline() const { return colors_.hairline; }
    /// The fill of a disabled control (a switch's capsule), opaque: a shade off the window, under
    /// the tertiary ink of its knob at 3:1, so that disabled reads apart from off.
    QColor disabledFill() const { return colors_.disabledFill; }
    /// The accent as text and symbols on the window.
    QColor accent() const { return colors_.accent; }
    /// The ink on `accentFill`, the accent as a button's or a highlight's fill.
    QColor accentInk() const { return colors_.accentInk; }
    QColor accentFill() const { return colors_.accentFill; }
    QColor green() const { return colors_.green; }
    QColor orange() const { return colors_.orange; }
    QColor red() const { return colors_.red; }
    /// Red as a destructive button's fill under white ink.
    QColor redFill() const { return colors_.redFill; }
    /// The focus ring of a filled button: at 3:1 against the button's fill (accent or red) and the
    /// window around it (with more contrast, a filled button rings in its title's ink). Plain controls
    /// ring in the accent.
    QColor focusRingOnFill() const { return colors_.focusRingOnFill; }
    /// What lies over a surface under the pointer: a veil towards the window's lighter or darker end,
    /// away from the ink, so that the texts on it read better, not worse.
    QColor hover() const { return colors_.hover; }
    /// How much of the window's colour a card's surface lays down: all of it with more contrast.
    double surfaceOpacity() const { return colors_.isHighContrast ? 1.0 : 0.92; }
    bool isHighContrast() const { return colors_.isHighContrast; }

    /// The colour of a presenter's tint.
    QColor color(Tint tint) const;
    QVariantList tints() const;

Q_SIGNALS:
    void changed();

private:
    struct Colors {
        QColor window;
        QColor ink;
        QColor secondary;
        QColor tertiary;
        QColor hairline;
        QColor disabledFill;
        QColor accent;
        QColor accentInk;
        QColor accentFill;
        QColor green;
        QColor orange;
        QColor red;
        QColor redFill;
        QColor focusRingOnFill;
        QColor hover;
        bool isHighContrast = false;
        friend bool operator==(const Colors&, const Colors&) = default;
    };
    static Colors derive(const QPalette& palette, Wish wish);

    static QColor withAlpha(QColor color, double alpha) {
        color.setAlphaF(static_cast<float>(alpha));
        return color;
    }

    Colors colors_;
};

} // namespace velto
