/*
 * Marshals the StatusNotifier pictures and tooltip as D-Bus structures, registers those types once
 * per process, and turns a QIcon into the pictures the protocol carries. Each picture is its
 * width, its height and the bytes of its ARGB32 pixels in big-endian order, one picture for each
 * available size of the icon that is not empty and no larger than largest on either side.
 */
#include "VeltoDesktop/Desktop/StatusNotifierTypes.hpp"

#include <QDBusMetaType>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace velto {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    // The field order is the wire order, and the reading operator below must keep the same order.
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    // Icon name, pictures, title and text, in that order; StatusNotifierItem fills the title with
    // its label.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

void registerStatusNotifierTypes() {
    // A static local is set up only once, even when first calls come at the same time.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

StatusNotifierPixmaps statusNotifierPixmaps(const QIcon& icon, int largest) {
    StatusNotifierPixmaps pictures;
    if (icon.isNull())
        return pictures;
    for (const auto& size : icon.availableSizes()) {
        // With largest 64, a 128×128 size is skipped.
        if (size.isEmpty() || size.width() > largest || size.height() > largest)
            continue;
        // At the size in pixels, whatever this application's own scale.
        const auto image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        StatusNotifierPixmap picture{image.width(), image.height(), {}};
        // Four bytes per pixel: a 22×22 picture takes 1936 bytes.
        picture.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(picture.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian<quint32>(row[x], out);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace velto
