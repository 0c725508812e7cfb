/*
 * Serves one shadow image per corner radius, made on the first request and kept under a mutex that
 * guards the map against concurrent requests.
 */
#include "VeltoDesktop/Windows/Views/ShadowImageProvider.hpp"

#include "VeltoDesktop/Views/ShadowImage.hpp"

#include <QMutexLocker>

namespace velto {

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    bool ok = false;
    int radius = id.size() <= 4 ? id.toInt(&ok) : 0;
    // A non-numeric id, one longer than four characters, or one outside 0 to 64 falls back to
    // radius 0, so "100" gives 0.
    if (!ok || radius < 0 || radius > 64)
        radius = 0;
    QMutexLocker lock(&mutex_);
    auto found = made_.find(radius);
    if (found == made_.end())
        found = made_.emplace(radius, ShadowImage::make(radius)).first;
    if (size)
        *size = found->second.size();
    return found->second;
}

} // namespace velto
