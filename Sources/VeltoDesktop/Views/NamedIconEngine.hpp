#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

namespace velto {

/// An icon that carries a themed icon name while drawing its own pixmaps, each at the size asked for,
/// in device pixels: a host that draws at a scale of 2 gets a drawing made for twice the size, never one
/// scaled. The StatusNotifier item sends the name, so that a host whose theme has the symbolic icon
/// draws it in its bar's own ink, and the pixmaps of `offered` sizes (those of 1× and 2× bars), which the
/// other hosts draw; the X11 tray asks for its own size at its own scale. The application's window icon
/// is one too, offering the sizes of windows.
class NamedIconEngine final : public QIconEngine {
public:
    /// A square drawing `side` pixels wide.
    using Draw = std::function<QImage(int side)>;

    static constexpr int offered[] = {16, 22, 24, 32, 44, 48, 64};
    /// Larger asks are drawn at this side and scaled.
    static constexpr int largest = 512;

    /// `sizes`: the sides offered as available, the tray's by default.
    NamedIconEngine(QString name, Draw draw, QList<int> sizes = {std::begin(offered), std::end(offered)})
        : name_(std::move(name)), draw_(std::move(draw)), sizes_(std::move(sizes)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale));
    }
    /// The drawing at the size's shorter side, centred in the size.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (size.isEmpty())
            return {};
        const int side = std::min(size.width(), size.height());
        auto drawn = square(side);
        if (drawn.isNull() || drawn.size() == size)
            return drawn;
        QPixmap placed(size);
        placed.fill(Qt::transparent);
        QPainter painter(&placed);
        painter.drawPixmap((size.width() - side) / 2, (size.height() - side) / 2, drawn);
        return placed;
    }
    /// `size` in device pixels already (as QIcon asks in Qt 6.4), for a surface of `scale`.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        auto drawn = pixmap(size, mode, state);
        drawn.setDevicePixelRatio(scale);
        return drawn;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : sizes_)
            sizes.push_back(QSize(side, side));
        return sizes;
    }
    QString iconName() override { return name_; }
    bool isNull() override { return !draw_ || sizes_.isEmpty() || square(sizes_.front()).isNull(); }
    QIconEngine* clone() const override { return new NamedIconEngine(name_, draw_, sizes_); }
    QString key() const override { return QStringLiteral("velto-named"); }

private:
    QPixmap square(int side) {
        if (side <= 0 || !draw_)
            return {};
        const int drawnSide = std::min(side, largest);
        auto found = drawn_.find(drawnSide);
        if (found == drawn_.end()) {
            // The sizes a tray asks for are few; an odd ask does not make the cache grow without end.
            if (drawn_.size() >= 16)
                drawn_.clear();
            found = drawn_.emplace(drawnSide, QPixmap::fromImage(draw_(drawnSide))).first;
        }
        if (drawnSide == side || found->second.isNull())
            return found->second;
        return found->second.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QString name_;
    Draw draw_;
    QList<int> sizes_;
    std::map<int, QPixmap> drawn_;
};

} // namespace velto
