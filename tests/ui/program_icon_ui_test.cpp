#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "ui/images/Images.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// Within the rounding of a smoothed edge.
::testing::AssertionResult Near(const QColor& seen, const QColor& expected) {
    const bool near = std::abs(seen.red() - expected.red()) <= 4 && std::abs(seen.green() - expected.green()) <= 4 &&
                      std::abs(seen.blue() - expected.blue()) <= 4 && seen.alpha() >= 250;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen.name(QColor::HexArgb).toStdString() << " is not near "
                                         << expected.name().toStdString();
}

// The window's icon is the desktop's drawing (packaging/org.kelvora.Kelvora.svg,
// 128 units square): the sun top right, the logger's box bottom left, the
// corners clear.
TEST(ProgramIconTest, TheDesktopDrawingAtEverySize) {
    test::App();
    for (int side : {16, 48, 256}) {
        const QImage image = Images::Pixmap(128, QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        auto at = [&](double x, double y) { return image.pixelColor(int(x * side / 128), int(y * side / 128)); };
        EXPECT_TRUE(Near(at(94, 36), QColor(0xfb, 0xbf, 0x24))) << side;   // the sun
        EXPECT_TRUE(Near(at(14, 100), QColor(0x1e, 0x4f, 0x8f))) << side;  // the logger's box
        EXPECT_TRUE(Near(at(76, 86), QColor(0xdf, 0xf5, 0xee))) << side;   // its display
        EXPECT_EQ(at(1, 1).alpha(), 0) << side;
        EXPECT_EQ(at(126, 126).alpha(), 0) << side;
    }
    // A wider place keeps the drawing square and centred.
    const QImage wide = Images::Pixmap(128, QSize(64, 32)).toImage();
    EXPECT_EQ(wide.pixelColor(2, 16).alpha(), 0);
    EXPECT_TRUE(Near(wide.pixelColor(16 + 94 / 4, 36 / 4), QColor(0xfb, 0xbf, 0x24)));

    const QIcon icon = Images::ApplicationIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
}

}  // namespace
}  // namespace kelvora
