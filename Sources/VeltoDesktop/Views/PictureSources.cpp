#include "VeltoDesktop/Views/PictureSources.hpp"

#include "VeltoDesktop/Model/PhotosModel.hpp"

namespace velto {

namespace {

QString source(const char* provider, std::uint64_t id, std::uint64_t revision, const QString& shape) {
    return QStringLiteral("image://%1/%2/%3/%4")
        .arg(QLatin1String(provider))
        .arg(id)
        .arg(revision)
        .arg(shape == QLatin1String("circle") || shape == QLatin1String("rounded")
                 ? shape
                 : QStringLiteral("square"));
}

} // namespace

PictureSources::PictureSources(RemoteImageCache& remote, PhotosModel* photos, QObject* parent)
    : QObject(parent), remote_(remote), model_(photos) {
    connect(&remote_, &RemoteImageCache::loaded, this, [this] { bump(); });
    if (photos) {
        connect(photos, &PhotosModel::organizationPhotosChanged, this, [this] {
            takePhotos();
            bump();
        });
        takePhotos();
    }
}

void PictureSources::bump() {
    ++revision_;
    Q_EMIT revisionChanged();
}

// Entries of departed devices are erased; an id of 0 marks a new entry, which takes the next id
// and keeps it while listed. The revision rises only when the image differs.
void PictureSources::takePhotos() {
    if (!model_)
        return;
    const auto& current = model_->organizationPhotos();
    std::lock_guard lock(mutex_);
    for (auto it = photos_.begin(); it != photos_.end();) {
        if (!current.count(it->first))
            it = photos_.erase(it);
        else
            ++it;
    }
    for (const auto& [deviceId, image] : current) {
        auto& kept = photos_[deviceId];
        if (kept.id == 0)
            kept.id = nextPhotoId_++;
        if (kept.image != image) {
            kept.image = image;
            ++kept.revision;
        }
    }
}

// A known address gives its source at once; an unknown one starts a load and gives empty, and the
// loaded signal's bump prompts another ask.
QString PictureSources::remote(const QString& address, const QString& shape) {
    if (address.isEmpty())
        return {};
    const auto key = address.toStdString();
    if (auto entry = remote_.entry(key))
        return source("remote", entry->id, entry->revision, shape);
    remote_.load(key);
    return {};
}

QString PictureSources::photo(const QString& deviceId, const QString& shape) {
    std::lock_guard lock(mutex_);
    auto found = photos_.find(deviceId.toStdString());
    if (found == photos_.end() || found->second.image.isNull())
        return {};
    return source("photo", found->second.id, found->second.revision, shape);
}

// The photo wins; the remote address is read, and perhaps loaded, only without one.
QString PictureSources::organization(const QString& deviceId, const QString& address, const QString& shape) {
    auto fromPhoto = photo(deviceId, shape);
    return fromPhoto.isEmpty() ? remote(address, shape) : fromPhoto;
}

// Nothing for an id no longer kept, such as that of a departed device.
std::optional<QImage> PictureSources::photoForId(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [deviceId, photo] : photos_) {
        if (photo.id == id)
            return photo.image;
    }
    return std::nullopt;
}

} // namespace velto
