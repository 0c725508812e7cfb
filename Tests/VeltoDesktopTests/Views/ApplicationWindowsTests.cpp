// What every window of the application carries: the application's icon.
#include "VeltoDesktop/Views/ApplicationIcon.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>

namespace velto {
namespace {

QString drawing() {
    // When VELTO_SOURCE_DIR is unset, the path stays relative,
    // Sources/VeltoDesktop/Bundle/velto.svg, and resolves against the working directory.
    const char* source = std::getenv("VELTO_SOURCE_DIR");
    return QString::fromStdString(
        (std::filesystem::path(source ? source : "") / "Sources/VeltoDesktop/Bundle/velto.svg").string());
}

TEST(ApplicationIconTest, TheDrawingIsOfferedAtEveryWindowSizeAndDrawnWhenAsked) {
    const auto icon = ApplicationIcon::fromDrawing(drawing());
    ASSERT_FALSE(icon.isNull()) << drawing().toStdString();
    // The icon must offer exactly one size for each entry of ApplicationIcon::sizes.
    EXPECT_EQ(icon.availableSizes().size(), static_cast<qsizetype>(std::size(ApplicationIcon::sizes)));
    const auto drawn = icon.pixmap(QSize(32, 32), 1.0).toImage();
    ASSERT_EQ(drawn.size(), QSize(32, 32));
    // The drawing's blue face, not an empty square.
    const auto centre = drawn.pixelColor(16, 16);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_GT(centre.blue(), centre.red());
    // Pixel (0,0) lies outside the drawing's rounded corner, so it is fully transparent.
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "rounded corners stay clear";

    // A path with no file behind it yields a null icon.
    EXPECT_TRUE(ApplicationIcon::fromDrawing(QStringLiteral("/nowhere/velto.svg")).isNull());
}

} // namespace
} // namespace velto
