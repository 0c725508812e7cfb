#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace velto {

/// How the desktop wants windows to look, as its settings portal says it, followed as it changes: the
/// colour scheme it prefers, whether it asks for more contrast (the portal's own contrast setting, or
/// GNOME's high-contrast one), and the size of its interface font (GNOME's font name, KDE's general
/// font), which Qt 6.4 takes from neither. Until the portal answers, and without one, it says nothing.
/// Main thread.
class DesktopAppearance final : public QObject {
    Q_OBJECT

public:
    enum class ColorScheme { noPreference, dark, light };

    /// Asks the portal on `bus` in the background; a bus that is not connected leaves it silent.
    explicit DesktopAppearance(QDBusConnection bus, QObject* parent = nullptr);

    ColorScheme colorScheme() const { return colorScheme_; }
    bool highContrast() const { return portalContrast_ || gnomeHighContrast_; }

    /// Takes one setting as the portal tells it (read or changed): what the tests and the portal feed.
    void take(const QString& group, const QString& key, const QVariant& value);

    /// The colour scheme of the portal's `color-scheme` value (1 dark, 2 light, anything else none);
    /// nothing for a value that is no number.
    static std::optional<ColorScheme> colorSchemeOf(const QVariant& value);
    /// Whether the portal's `contrast` value asks for more (1); nothing for a value that is no number.
    static std::optional<bool> higherContrastOf(const QVariant& value);
    /// The size in a Pango font description ("Cantarell 11", "Sans Bold 10.5", "Mono 14px"): points,
    /// or pixels with "px" (`isPixels`). Nothing without one, or one no desktop would choose.
    struct Size {
        double value = 0;
        bool isPixels = false;
        friend bool operator==(const Size&, const Size&) = default;
    };
    static std::optional<Size> pangoFontSize(const QString& description);
    /// The size in a font as Qt writes it in KDE's settings ("Noto Sans,10,-1,5,50,0,0,0,0,0": the
    /// points, else the pixels after them).
    static std::optional<Size> qtFontSize(const QString& description);

    /// The size of the desktop's interface font; nothing while the desktop told none.
    std::optional<Size> fontSize() const { return gnomeFont_ ? gnomeFont_ : kdeFont_; }

    /// The largest and smallest size taken, in points or pixels: the rest is no interface font.
    static constexpr double smallestSize = 4;
    static constexpr double largestSize = 96;

Q_SIGNALS:
    /// Something it says changed.
    void changed();

private:
    ColorScheme colorScheme_ = ColorScheme::noPreference;
    bool portalContrast_ = false;
    bool gnomeHighContrast_ = false;
    std::optional<Size> gnomeFont_;
    std::optional<Size> kdeFont_;
};

} // namespace velto
