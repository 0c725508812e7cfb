/*
 * Builds and signs the manifest of a bundle folder. describe walks the folder, refuses any entry
 * that is not a file, a link or a folder, and records a SHA-256 digest for each file. write then
 * refuses links that lead out of the bundle, encodes the manifest, and writes it together with a
 * Base64 signature over those bytes.
 */
#include "VeltoDevice/Update/BundleManifestWriter.hpp"

#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Support/BundlePath.hpp"
#include "VeltoDevice/Support/Files.hpp"
#include "VeltoDevice/Update/BundleContents.hpp"
#include "VeltoDevice/Update/UpdateDigest.hpp"

#include <stdexcept>

namespace velto {

BundleManifest BundleManifestWriter::describe(const std::filesystem::path& bundle) {
    BundleManifest manifest;
    manifest.entries = BundleContents::walk(bundle, StopFlag());
    for (auto& [path, entry] : manifest.entries) {
        if (entry.type == BundleManifestEntry::Type::other)
            throw std::runtime_error(path + " is neither a file, a link nor a folder");
        if (entry.type == BundleManifestEntry::Type::file)
            entry.sha256 = UpdateDigest::sha256Hex(bundle / path);
    }
    return manifest;
}

void BundleManifestWriter::write(const std::filesystem::path& bundle, const Ed25519PrivateKey& key) {
    auto manifest = describe(bundle);
    for (const auto& [path, entry] : manifest.entries) {
        // Only write checks links; describe on its own accepts a link that leads out of the
        // bundle.
        if (entry.type == BundleManifestEntry::Type::link && !BundlePath::linkStaysInside(bundle, path))
            throw std::runtime_error(path + " is a link to " + entry.target +
                                     ", which leads out of the bundle");
    }
    std::string bytes;
    try {
        // Any exception from encode is reported as a path that is not UTF-8.
        bytes = manifest.encode();
    } catch (const std::exception&) {
        throw std::runtime_error("a path of the bundle is not UTF-8");
    }
    files::createFolders(bundle / BundleManifest::folderPath);
    files::writeAtomically(bundle / BundleManifest::manifestPath, bytes);
    // The signature is made over signedMessage of the very bytes just written as the manifest.
    files::writeAtomically(bundle / BundleManifest::signaturePath,
                           Base64::encode(key.sign(BundleManifest::signedMessage(bytes))));
}

} // namespace velto
