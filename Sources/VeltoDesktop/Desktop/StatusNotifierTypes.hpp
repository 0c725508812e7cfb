#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

namespace velto {

/// One picture of a StatusNotifier item's icon on the bus ("(iiay)"): its size and its ARGB32 pixels in
/// network byte order, row by row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

/// A StatusNotifier item's tooltip ("(sa(iiay)ss)"): an icon name, its pictures, a title and a text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

/// Makes the types known to Qt D-Bus (once for the process).
void registerStatusNotifierTypes();
/// The icon's pictures at each size it offers, no larger than `largest` (hosts draw at most that).
StatusNotifierPixmaps statusNotifierPixmaps(const QIcon& icon, int largest = 64);

} // namespace velto

Q_DECLARE_METATYPE(velto::StatusNotifierPixmap)
Q_DECLARE_METATYPE(velto::StatusNotifierToolTip)
