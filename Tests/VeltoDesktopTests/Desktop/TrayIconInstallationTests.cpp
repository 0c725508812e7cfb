/*
 * Tests that installing the tray icons copies each state's symbolic SVG drawing into
 * hicolor/scalable/apps under the given folder, and returns the names of the files it wrote. A
 * second install over unchanged files writes nothing. An altered file is rewritten on its own. A
 * folder that cannot be created raises FileError, and artwork with no files behind it raises a
 * std::runtime_error.
 */
#include "VeltoDesktop/Desktop/TrayIconInstallation.hpp"
#include "VeltoDesktop/Views/StatusIconPresentation.hpp"
#include "VeltoDevice/Support/FileError.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>
#include <sstream>

#include "TemporaryFolder.hpp"

namespace velto {
namespace {

// Reads the file as raw bytes, so it is compared with the drawing byte for byte.
std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

/// The application's own drawings, as the tray installs them.
TrayIconInstallation::Drawings drawings(BrandArtwork artwork = BrandArtwork()) {
    return [artwork = std::move(artwork)](std::string_view name) { return artwork.file(name); };
}

// Reads the drawing straight from the artwork's resource, the same source the install copies from.
std::string drawing(const std::string& name) {
    QFile file(*BrandArtwork().file(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

TEST(TrayIconInstallationTest,
     EveryStatesSymbolicIconIsInstalledWhereTheIconThemeFindsItAndRewrittenOnlyWhenItDiffers) {
    testing::TemporaryFolder icons;
    const auto names = StatusIconPresentation::iconNames();
    ASSERT_EQ(names.size(), 6u) << "retrying is drawn as connecting";

    auto written = TrayIconInstallation::install(icons.path(), names, drawings());
    EXPECT_EQ(written.size(), names.size());
    const auto folder = icons.path() / "hicolor" / "scalable" / "apps";
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.ends_with("-symbolic")) << "hosts recolour symbolic icons in their bar's ink";
        EXPECT_EQ(read(folder / (name + ".svg")), drawing(name))
            << "the very drawing the pixmaps are made of";
    }

    // Over identical files nothing is written. After one file is overwritten with other content,
    // only that file is rewritten.
    EXPECT_TRUE(TrayIconInstallation::install(icons.path(), names, drawings()).empty()) << "nothing to write";
    std::ofstream(folder / "velto-paused-symbolic.svg") << "<svg/>";
    EXPECT_EQ(TrayIconInstallation::install(icons.path(), names, drawings()),
              std::vector<std::string>{"velto-paused-symbolic.svg"});
    EXPECT_EQ(read(folder / "velto-paused-symbolic.svg"), drawing("velto-paused-symbolic"));
}

TEST(TrayIconInstallationTest, AFolderThatCannotBeMadeIsAnError) {
    testing::TemporaryFolder icons;
    // A file where the theme's folder goes (a refused permission would not stop root).
    std::ofstream(icons.path() / "hicolor") << "not a folder";
    const auto names = StatusIconPresentation::iconNames();
    EXPECT_THROW(TrayIconInstallation::install(icons.path(), names, drawings()), FileError);
    // Artwork looked up under a resource location that holds nothing also makes the install throw.
    EXPECT_THROW(TrayIconInstallation::install(icons.path(), names,
                                               drawings(BrandArtwork({QStringLiteral(":/nowhere")}))),
                 std::runtime_error);
}

} // namespace
} // namespace velto
