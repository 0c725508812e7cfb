#include "VeltoDesktop/Views/ApplicationIcon.hpp"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <utility>

namespace velto {

namespace {

/// Draws the file at each size when first asked, through Qt's image plugin for SVG (loaded then), and
/// keeps what it drew.
class DrawingIconEngine final : public QIconEngine {
public:
    explicit DrawingIconEngine(QString file) : file_(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (size.isEmpty())
            return {};
        const auto key = std::make_pair(size.width(), size.height());
        auto found = drawn_.find(key);
        if (found != drawn_.end())
            return found->second;
        QImageReader reader(file_, "svg");
        const auto natural = reader.size();
        QPixmap drawn;
        if (!natural.isEmpty()) {
            reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatio));
            const auto image = reader.read();
            if (!image.isNull()) {
                drawn = QPixmap(size);
                drawn.fill(Qt::transparent);
                QPainter painter(&drawn);
                painter.drawImage(
                    QPoint((size.width() - image.width()) / 2, (size.height() - image.height()) / 2), image);
            }
        }
        drawn_.emplace(key, drawn);
        return drawn;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        auto drawn = pixmap(size * scale, mode, state);
        drawn.setDevicePixelRatio(scale);
        return drawn;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : ApplicationIcon::sizes)
            sizes.push_back(QSize(side, side));
        return sizes;
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DrawingIconEngine(file_); }
    QString key() const override { return QStringLiteral("velto-drawing"); }

private:
    QString file_;
    std::map<std::pair<int, int>, QPixmap> drawn_;
};

} // namespace

QIcon ApplicationIcon::fromDrawing(const QString& file) {
    if (!QFileInfo(file).isFile())
        return {};
    return QIcon(new DrawingIconEngine(file));
}

} // namespace velto
