/*
 * Tests the building, parsing and checking of a signed manifest for a bundle folder. A fixture
 * makes bundles with TestBundle in a temporary folder and signs them with a fresh Ed25519 key;
 * BundleManifestWriter lists and signs them, and BundleManifestVerification::check must pass an
 * untouched bundle and refuse, as invalidCodeSignature, any bundle changed after signing or
 * holding content the check forbids. The separate signing tool is run as a child process and
 * judged by its exit code.
 */
#include "VeltoDevice/Support/Base64.hpp"
#include "VeltoDevice/Update/BundleManifest.hpp"
#include "VeltoDevice/Update/BundleManifestVerification.hpp"
#include "VeltoDevice/Update/BundleManifestWriter.hpp"
#include "VeltoDevice/Update/UpdateRefusal.hpp"
#include "VeltoDevice/Update/UpdateVerifier.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "ChildProcess.hpp"
#include "TemporaryFolder.hpp"
#include "TestBundle.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::TestBundle;

class BundleManifestTest : public ::testing::Test {
protected:
    fs::path bundle() const { return folder.path() / "Velto.app"; }

    // Returns false only for an UpdateRefusal, whose kind must be invalidCodeSignature; any other
    // exception propagates and fails the test. Passing nullopt checks with no key at all.
    bool passes(const std::optional<Ed25519PublicKey>& with) const {
        try {
            BundleManifestVerification::check(bundle(), with, StopFlag());
            return true;
        } catch (const UpdateRefusal& refusal) {
            EXPECT_EQ(refusal.kind(), UpdateRefusal::Case::invalidCodeSignature);
            return false;
        }
    }
    bool passes() const { return passes(key.publicKey()); }

    /// Lists the bundle as it is and signs that list, checking nothing: what a careless packager
    /// would ship, and the update's check must refuse.
    void signAsListed() const {
        // The listing is taken before the manifest folder is made, so neither the manifest nor its
        // signature is in it; the signature covers signedMessage(bytes) and is stored as base64.
        auto bytes = BundleManifestWriter::describe(bundle()).encode();
        fs::create_directories(bundle() / BundleManifest::folderPath);
        TestBundle::writeFile(bundle() / BundleManifest::manifestPath, bytes);
        TestBundle::writeFile(bundle() / BundleManifest::signaturePath,
                              Base64::encode(key.sign(BundleManifest::signedMessage(bytes))));
    }

    /// Signs the manifest's bytes as they are with another prefix, in place of the real signature.
    void resign(std::string_view prefix) const {
        // Reads the manifest's exact bytes in binary mode, so the new signature covers them
        // unchanged.
        std::ifstream input(bundle() / BundleManifest::manifestPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        TestBundle::writeFile(bundle() / BundleManifest::signaturePath,
                              Base64::encode(key.sign(std::string(prefix) + bytes)));
    }

    testing::TemporaryFolder folder;
    Ed25519PrivateKey key = Ed25519PrivateKey::generate();
};

TEST_F(BundleManifestTest, ListsWhatTheBundleHolds) {
    TestBundle{}.make(bundle());
    auto manifest = BundleManifestWriter::describe(bundle());
    std::vector<std::string> paths;
    // The paths come out in byte order, which puts Contents/Resources before Contents/bin because
    // 'R' sorts before 'b'.
    for (const auto& [path, entry] : manifest.entries)
        paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Contents", "Contents/Info.plist", "Contents/Resources",
                                               "Contents/Resources/current", "Contents/Resources/readme.txt",
                                               "Contents/bin", "Contents/bin/velto"}));
    // Modes are three octal digits without a leading zero, and a link's target is stored as
    // written, relative to the link.
    EXPECT_EQ(manifest.entries["Contents/bin/velto"].mode, "755");
    EXPECT_EQ(manifest.entries["Contents/Resources/current"].target, "readme.txt");
    // Encoding then parsing gives back equal entries, and a folder entry needs nothing beyond its
    // type.
    auto reread = BundleManifest::parse(manifest.encode());
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->entries, manifest.entries);
    EXPECT_EQ(BundleManifest::parse(R"({"v":1,"entries":{"a":{"type":"folder"}}})")->entries.size(), 1u);
}

TEST_F(BundleManifestTest, ReadsOnlyItsExactForm) {
    const std::string digest(64, 'a');
    // Each text breaks one rule: an unknown version, missing entries or an extra key, a path that
    // is absolute, empty, climbs with '..' or has '.' or empty segments, the
    // Contents/_CodeSignature path, an unknown type, a mode on a folder, an empty link target, a
    // four-digit mode or one with the non-octal 8, an upper-case digest, or text that is not JSON.
    for (std::string text : {
             std::string(R"({"v":2,"entries":{}})"),
             std::string(R"({"v":1})"),
             std::string(R"({"v":1,"entries":{},"extra":1})"),
             std::string(R"({"v":1,"entries":{"../a":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"/a":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"a/./b":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"a//b":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"Contents/_CodeSignature":{"type":"folder"}}})"),
             std::string(R"({"v":1,"entries":{"a":{"type":"fifo"}}})"),
             std::string(R"({"v":1,"entries":{"a":{"type":"folder","mode":"755"}}})"),
             std::string(R"({"v":1,"entries":{"a":{"type":"link","target":""}}})"),
             R"({"v":1,"entries":{"a":{"type":"file","sha256":")" + digest + R"(","mode":"0755"}}})",
             R"({"v":1,"entries":{"a":{"type":"file","sha256":")" + digest + R"(","mode":"785"}}})",
             R"({"v":1,"entries":{"a":{"type":"file","sha256":")" + std::string(64, 'A') +
                 R"(","mode":"755"}}})",
             std::string("not json"),
         }) {
        EXPECT_FALSE(BundleManifest::parse(text).has_value()) << text;
    }
}

TEST_F(BundleManifestTest, PassesASignedBundleAndRefusesEveryChange) {
    // Changes made in beforeSigning are listed and signed, so the check must refuse their content
    // itself; changes made in afterSigning must be caught as a mismatch with the signed listing.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> beforeSigning;
        std::function<void(const fs::path&)> afterSigning;
    };
    auto none = [](const fs::path&) {};
    const Case cases[] = {
        {"an unlisted file", none,
         [](const fs::path& app) { TestBundle::writeFile(app / "Contents/Resources/extra", "x"); }},
        {"an unlisted file beside the signature", none,
         [](const fs::path& app) { TestBundle::writeFile(app / "Contents/_CodeSignature/extra", "x"); }},
        {"a missing file", none,
         [](const fs::path& app) { fs::remove(app / "Contents/Resources/readme.txt"); }},
        {"a changed byte", none,
         [](const fs::path& app) {
             TestBundle::writeFile(app / "Contents/Resources/readme.txt", "Velta\n");
         }},
        {"a changed mode", none,
         [](const fs::path& app) { ::chmod((app / "Contents/Resources/readme.txt").c_str(), 0600); }},
        {"a retargeted link", none,
         [](const fs::path& app) {
             fs::remove(app / "Contents/Resources/current");
             fs::create_symlink("../Info.plist", app / "Contents/Resources/current");
         }},
        {"a link turned into a file", none,
         [](const fs::path& app) {
             fs::remove(app / "Contents/Resources/current");
             TestBundle::writeFile(app / "Contents/Resources/current", "x");
         }},
        {"a signed link out of the bundle",
         [](const fs::path& app) { fs::create_symlink("../../../outside", app / "Contents/Resources/out"); },
         none},
        {"a signed absolute link",
         [](const fs::path& app) { fs::create_symlink("/etc/passwd", app / "Contents/Resources/out"); },
         none},
        {"a signed executable its owner may not run",
         [](const fs::path& app) { ::chmod((app / "Contents/bin/velto").c_str(), 0644); }, none},
        {"a signed Info.plist naming a path",
         [](const fs::path& app) {
             TestBundle::writeFile(app / "Contents/Info.plist",
                                   TestBundle::infoPlist({{"CFBundleExecutable", "bin/velto"}}));
         },
         none},
        {"a signed Info.plist naming no executable",
         [](const fs::path& app) {
             TestBundle::writeFile(app / "Contents/Info.plist",
                                   TestBundle::infoPlist({{"CFBundleIdentifier", "x"}}));
         },
         none},
        {"a signature with a line break", none,
         [](const fs::path& app) {
             std::ofstream(app / BundleManifest::signaturePath, std::ios::app) << "\n";
         }},
        {"no signature", none, [](const fs::path& app) { fs::remove(app / BundleManifest::signaturePath); }},
        {"a manifest that is a link", none,
         [](const fs::path& app) {
             fs::rename(app / BundleManifest::manifestPath, app / "Contents/manifest.json");
             fs::create_symlink("../manifest.json", app / BundleManifest::manifestPath);
         }},
    };
    // Each case starts from a freshly made bundle, so no change carries into the next.
    for (const auto& c : cases) {
        fs::remove_all(bundle());
        TestBundle{}.make(bundle());
        c.beforeSigning(bundle());
        signAsListed();
        c.afterSigning(bundle());
        EXPECT_FALSE(passes()) << c.name;
    }
    fs::remove_all(bundle());
    TestBundle{}.make(bundle());
    // The writer's own output passes with the matching key, and fails with another key or with
    // none.
    BundleManifestWriter::write(bundle(), key);
    EXPECT_TRUE(passes());
    EXPECT_FALSE(passes(Ed25519PrivateKey::generate().publicKey()));
    EXPECT_FALSE(passes(std::nullopt));
    // Signed by the right key, but as an update offer is.
    resign(UpdateVerifier::messagePrefix);
    // A signature over messagePrefix plus the bytes is refused though the key matches, while one
    // over signingPrefix plus the bytes passes, so an offer's signature cannot stand in for a
    // manifest's.
    EXPECT_FALSE(passes());
    resign(BundleManifest::signingPrefix);
    EXPECT_TRUE(passes());
}

TEST_F(BundleManifestTest, WriterRefusesWhatNoManifestLists) {
    TestBundle{}.make(bundle());
    // A FIFO has no manifest entry type, so the writer throws instead of listing it.
    ASSERT_EQ(::mkfifo((bundle() / "Contents/pipe").c_str(), 0644), 0);
    EXPECT_THROW(BundleManifestWriter::write(bundle(), key), std::runtime_error);
}

TEST_F(BundleManifestTest, WriterRefusesALinkOutOfTheBundleByName) {
    struct Case {
        const char* link;
        std::vector<std::pair<std::string, std::string>> links;
    };
    // In the last two cases the escape runs through Contents/b: with b as '.', b/../../.. climbs
    // from Contents above the bundle, and ../../z from Contents lands outside it; the error still
    // names Contents/a.
    const Case cases[] = {
        {"x", {{"x", "../y"}}},
        {"Contents/Resources/out", {{"Contents/Resources/out", "../../../outside"}}},
        {"Contents/Resources/out", {{"Contents/Resources/out", "/etc/passwd"}}},
        {"Contents/a", {{"Contents/a", "b/../../.."}, {"Contents/b", "."}}},
        {"Contents/a", {{"Contents/a", "b"}, {"Contents/b", "../../z"}}},
    };
    auto pem = folder.path() / "update-key.pem";
    // The key is written as PEM with mode 0600 for the tool run after each refused write.
    TestBundle::writeFile(pem, key.pem(), 0600);
    for (const auto& c : cases) {
        fs::remove_all(bundle());
        TestBundle{}.make(bundle());
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, bundle() / link);
        try {
            BundleManifestWriter::write(bundle(), key);
            ADD_FAILURE() << c.link << " was signed";
        } catch (const std::runtime_error& error) {
            // The message must begin with the link's bundle path followed by " is a link to ".
            EXPECT_EQ(std::string(error.what()).rfind(std::string(c.link) + " is a link to ", 0), 0u)
                << error.what();
        }
        // The tool refuses the same bundle with exit code 1, and neither the writer nor the tool
        // leaves a manifest behind.
        EXPECT_EQ(testing::ChildProcess::run(VELTO_BUNDLE_MANIFEST_TOOL, {bundle().string(), pem.string()}),
                  1)
            << c.link;
        EXPECT_FALSE(fs::exists(bundle() / BundleManifest::manifestPath)) << c.link;
    }
}

TEST_F(BundleManifestTest, ToolSignsAFolderWithAPEMKey) {
    TestBundle{}.make(bundle());
    auto pem = folder.path() / "update-key.pem";
    TestBundle::writeFile(pem, key.pem(), 0600);
    // Exit codes: 0 after signing, 1 for a file that is not a key, and 2 when the key argument is
    // missing.
    EXPECT_EQ(testing::ChildProcess::run(VELTO_BUNDLE_MANIFEST_TOOL, {bundle().string(), pem.string()}), 0);
    EXPECT_TRUE(passes());
    TestBundle::writeFile(pem, "not a key");
    EXPECT_EQ(testing::ChildProcess::run(VELTO_BUNDLE_MANIFEST_TOOL, {bundle().string(), pem.string()}), 1);
    EXPECT_EQ(testing::ChildProcess::run(VELTO_BUNDLE_MANIFEST_TOOL, {bundle().string()}), 2);
}

} // namespace
} // namespace velto
