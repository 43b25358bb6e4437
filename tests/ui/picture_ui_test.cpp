#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <thread>

#include "pages/dialogs/GifFrames.h"
#include "support/gif_images.h"
#include "ui/widgets/PictureEx.h"
#include "ui_support.h"

namespace kelvora {
namespace {

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

using test::Solid;

QByteArray Bytes(const std::vector<uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

QColor At(const CPictureEx& picture, int x, int y) { return picture.Surface().pixelColor(x, y); }

TEST(PictureExTest, PlaysFramesAtTheirPlaceWithTheirDelayAndDisposal) {
    test::App();
    // red screen (keep), blue box (restore to background), green square
    // (restore to previous), black dot (keep).
    const auto gif = WriteGif(8, 6, kPalette, 0,
                              {Solid(0, 0, 8, 6, 1, 3, 1), Solid(2, 1, 4, 3, 3, 5, 2), Solid(1, 2, 2, 2, 2, 0, 3),
                               Solid(7, 5, 1, 1, 0, 10, 1)});
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadData(Bytes(gif)));
    EXPECT_EQ(picture.FrameCount(), 4);
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.size(), QSize(8, 6));
    const QColor background = picture.Background();
    const QColor red(Qt::red), blue(Qt::blue), green(Qt::green);

    struct Step {
        int waitMs;
        std::vector<std::pair<QPoint, QColor>> after;  // pixels once the frame is drawn
    };
    const Step steps[] = {
        {100, {{{0, 0}, red}, {{3, 2}, red}}},                            // delay 3 plays as 100 ms
        {50, {{{3, 2}, blue}, {{0, 0}, red}, {{1, 2}, red}}},             // delay 5: 50 ms
        {100, {{{1, 2}, green}, {{2, 2}, green}, {{3, 2}, background}}},  // the blue box went back to the background
        {100, {{{1, 2}, red}, {{2, 2}, background}, {{7, 5}, QColor(Qt::black)}}},  // the green square restored
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture.CurrentFrame(), static_cast<int>(i));
        EXPECT_EQ(picture.ShowFrame(), steps[i].waitMs);
        for (const auto& [point, color] : steps[i].after)
            EXPECT_EQ(At(picture, point.x(), point.y()), color) << point.x() << "," << point.y();
        picture.NextFrame();
    }
    // After the last frame it starts over on a surface of the background colour.
    EXPECT_EQ(picture.CurrentFrame(), 0);
    EXPECT_EQ(At(picture, 0, 0), background);
    EXPECT_EQ(At(picture, 7, 5), background);
}

TEST(PictureExTest, StillPicturesAreDrawnOnceWithoutAnimation) {
    test::App();
    QImage png(5, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    struct Case {
        const char* name;
        QByteArray data;
        QSize size;
        QColor color;
    };
    const Case cases[] = {
        {"a GIF of one frame", Bytes(WriteGif(3, 3, kPalette, 0, {Solid(0, 0, 3, 3, 2, 50, 0)})), QSize(3, 3),
         QColor(Qt::green)},
        {"another format", pngBytes, QSize(5, 4), QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureEx picture;
        ASSERT_TRUE(picture.LoadData(c.data));
        EXPECT_FALSE(picture.IsAnimated());
        picture.Draw();
        EXPECT_FALSE(picture.IsPlaying());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(At(picture, 1, 1), c.color);
    }
}

TEST(PictureExTest, WhatCannotBeReadIsRefused) {
    test::App();
    CPictureEx picture;
    EXPECT_FALSE(picture.Load(QStringLiteral("/nonexistent/wait.gif")));
    EXPECT_FALSE(picture.LoadData(QByteArray("not a picture at all")));
    EXPECT_FALSE(picture.LoadData(Bytes(WriteGif(4, 4, kPalette, 0, {}))));  // a GIF without frames
    picture.Draw();                                                          // nothing loaded: nothing happens
    EXPECT_FALSE(picture.IsPlaying());
}

TEST(PictureExTest, OurWaitAnimationPlaysAndStops) {
    test::App();
    CPictureEx picture;
    ASSERT_TRUE(picture.Load(QString::fromStdString(test::BuildBin() + "/Template/wait.gif")));
    EXPECT_EQ(picture.FrameCount(), 12);
    picture.Draw();
    EXPECT_TRUE(picture.IsPlaying());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (picture.CurrentFrame() < 2 && std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(picture.CurrentFrame(), 2);
    picture.Stop();
    EXPECT_FALSE(picture.IsPlaying());
}

}  // namespace
}  // namespace kelvora
