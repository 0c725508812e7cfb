/*
 * Collects each enrollment's user avatar address and then its organization avatar address, and
 * asks the remote image cache to load each one.
 */
#include "VeltoDesktop/Setup/ArtworkPrefetch.hpp"

#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"

namespace velto {

std::vector<std::string> ArtworkPrefetch::addresses(const std::vector<Enrollment>& enrollments) {
    std::vector<std::string> addresses;
    for (const auto& enrollment : enrollments) {
        // An enrollment without avatars adds nothing; repeated addresses are kept, so the cache is
        // asked for each occurrence.
        if (enrollment.user.avatarURL)
            addresses.emplace_back(enrollment.user.avatarURL->buffer());
        if (enrollment.organization.avatarURL)
            addresses.emplace_back(enrollment.organization.avatarURL->buffer());
    }
    return addresses;
}

void ArtworkPrefetch::load(RemoteImageCache& cache, const std::vector<Enrollment>& enrollments) {
    for (const auto& address : addresses(enrollments))
        cache.load(address);
}

} // namespace velto
