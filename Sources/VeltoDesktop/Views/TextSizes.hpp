#pragma once

#include <QFont>
#include <QObject>

namespace velto {

/// The sizes, in pixels, that the views set their texts in, following the desktop's font: the views
/// were drawn for a 13-pixel body text, and each size is its role's size there times the desktop's
/// body size over 13, rounded to whole pixels. Smaller desktop fonts shrink a text no further than
/// 11 pixels (the smallest the views draw). `scale` is that ratio; `room` is what the views widen
/// their text columns and windows by, so that a larger font keeps about as many words to a line (it
/// never narrows them). The views bind to it as `textSizes`.
class TextSizes final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double room READ room NOTIFY changed)
    Q_PROPERTY(int caption READ caption NOTIFY changed)
    Q_PROPERTY(int callout READ callout NOTIFY changed)
    Q_PROPERTY(int body READ body NOTIFY changed)
    Q_PROPERTY(int large READ large NOTIFY changed)
    Q_PROPERTY(int titleFloor READ titleFloor NOTIFY changed)
    Q_PROPERTY(int tile READ tile NOTIFY changed)
    Q_PROPERTY(int title READ title NOTIFY changed)

public:
    /// The body size the views were drawn for.
    static constexpr double referenceBody = 13;
    /// The smallest text the views draw.
    static constexpr int smallest = 11;
    /// The desktop's body size is taken between these (a font outside them is none to read by).
    static constexpr double smallestBody = 8;
    static constexpr double largestBody = 52;

    explicit TextSizes(QObject* parent = nullptr);

    /// Follows a desktop body text of that many pixels.
    void setBody(double pixels);
    /// The size of `font` in pixels: its pixel size, else its point size at `dotsPerInch`.
    static double pixelsOf(const QFont& font, double dotsPerInch);

    double scale() const { return scale_; }
    double room() const { return scale_ > 1 ? scale_ : 1; }
    /// A size drawn at `reference` pixels for a 13-pixel body.
    int sized(int reference) const;

    /// Notes, second lines, errors under a control.
    int caption() const { return sized(11); }
    /// Row titles and small emphasis.
    int callout() const { return sized(12); }
    int body() const { return sized(13); }
    /// The address field and the wordmark's stand-in.
    int large() const { return sized(15); }
    /// The least a long step title shrinks to.
    int titleFloor() const { return sized(18); }
    /// A code's characters on their tiles.
    int tile() const { return sized(20); }
    /// A step's title.
    int title() const { return sized(30); }

Q_SIGNALS:
    void changed();

private:
    double scale_ = 1;
};

} // namespace velto
