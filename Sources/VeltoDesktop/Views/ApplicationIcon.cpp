/*
 * Builds the application's QIcon from an SVG file, drawing nothing until Qt first asks for a size.
 */
#include "VeltoDesktop/Views/ApplicationIcon.hpp"

#include "VeltoDesktop/Views/NamedIconEngine.hpp"
#include "VeltoDevice/LoginItem/SystemLoginItemService.hpp"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <iterator>

namespace velto {

QIcon ApplicationIcon::fromDrawing(const QString& file) {
    if (!QFileInfo(file).isFile())
        return {};
    // Through Qt's image plugin for SVG, loaded at the first size a window asks for.
    auto draw = [file](int side) -> QImage {
        QImageReader reader(file, "svg");
        const auto natural = reader.size();
        if (natural.isEmpty())
            return {};
        reader.setScaledSize(natural.scaled(side, side, Qt::KeepAspectRatio));
        const auto image = reader.read();
        if (image.isNull())
            return {};
        QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage(QPoint((side - image.width()) / 2, (side - image.height()) / 2), image);
        return square;
    };
    // The engine receives the icon name, this drawing function and the header's sizes.
    return QIcon(new NamedIconEngine(QString::fromLatin1(SystemLoginItemService::iconName), std::move(draw),
                                     {std::begin(sizes), std::end(sizes)}));
}

} // namespace velto
