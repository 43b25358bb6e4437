#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ui/widgets/PictureEx.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// Our wait animation as the build copies it beside the program: 64 x 64,
// twelve dots on a ring in twelve frames of 8/100 s, each frame drawing all
// twelve dots (the head, dot f of frame f, largest and in full colour) and
// restoring its area to transparent afterwards.
constexpr int kDots = 12;
const QColor kHeadColour(46, 139, 87);

QByteArray WaitGif() {
    QFile file(QString::fromStdString(test::BuildBin() + "/Template/wait.gif"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where each frame's graphic control extension begins (its delay follows at +4).
std::vector<qsizetype> ControlBlocks(const QByteArray& gif) {
    std::vector<qsizetype> at;
    for (qsizetype i = gif.indexOf("\x21\xF9\x04"); i >= 0; i = gif.indexOf("\x21\xF9\x04", i + 1)) at.push_back(i);
    return at;
}

// The file up to frame `frames` (exclusive), closed with the trailer.
QByteArray FirstFrames(const QByteArray& gif, int frames) {
    return gif.left(ControlBlocks(gif).at(static_cast<size_t>(frames))) + '\x3B';
}

// Pixels of dot `d` drawn with `radius`, as the animation's maker draws them.
std::vector<QPoint> Disc(int d, double radius) {
    const double angle = 2 * M_PI * d / kDots - M_PI / 2;
    const double cx = 32 + std::cos(angle) * 23, cy = 32 + std::sin(angle) * 23;
    std::vector<QPoint> points;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius)
                points.emplace_back(x, y);
    return points;
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST(PictureExTest, EachFrameShowsItsDotsAndNothingOfTheFrameBefore) {
    test::App();
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadData(WaitGif()));
    EXPECT_EQ(picture.FrameCount(), kDots);
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.size(), QSize(64, 64));
    const QColor background = picture.Background();
    for (int f = 0; f < kDots; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(picture.CurrentFrame(), f);
        EXPECT_EQ(picture.ShowFrame(), 80);
        const QImage& surface = picture.Surface();
        const std::vector<QPoint> head = Disc(f, 6.0);
        EXPECT_EQ(CountPixels(surface, [](QColor c) { return c == kHeadColour; }), static_cast<int>(head.size()));
        for (const QPoint& p : head) ASSERT_EQ(surface.pixelColor(p), kHeadColour) << p.x() << "," << p.y();
        // Every dot shrinks with its age; the larger dot a place had in the
        // frame before is gone.
        size_t dots = 0;
        for (int d = 0; d < kDots; ++d) dots += Disc(d, 3.0 + 3.0 * (kDots - (f - d + kDots) % kDots) / kDots).size();
        EXPECT_EQ(CountPixels(surface, [&](QColor c) { return c != background; }), static_cast<int>(dots));
        picture.NextFrame();
    }
    EXPECT_EQ(picture.CurrentFrame(), 0);  // and round again
}

TEST(PictureExTest, ShortDelaysPlayAsOneTenthOfASecond) {
    test::App();
    QByteArray gif = WaitGif();
    const std::vector<qsizetype> blocks = ControlBlocks(gif);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kDots));
    // Delays in hundredths of a second, and how long each frame stays.
    const std::pair<int, int> cases[] = {{3, 100}, {5, 50}, {0, 100}, {4, 100}, {25, 250}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        gif[blocks[i] + 4] = static_cast<char>(cases[i].first);
        gif[blocks[i] + 5] = 0;
    }
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadData(gif));
    for (const auto& [delay, ms] : cases) {
        EXPECT_EQ(picture.ShowFrame(), ms) << delay;
        picture.NextFrame();
    }
    EXPECT_EQ(picture.ShowFrame(), 80);  // the frames left as they were
}

TEST(PictureExTest, StillPicturesAreDrawnOnceWithoutAnimation) {
    test::App();
    QImage png(5, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    const QPoint dot0 = Disc(0, 6.0).front();
    struct Case {
        const char* name;
        QByteArray data;
        QSize size;
        QPoint at;
        QColor color;
    };
    const Case cases[] = {
        {"a GIF of one frame", FirstFrames(WaitGif(), 1), QSize(64, 64), dot0, kHeadColour},
        {"another format", pngBytes, QSize(5, 4), QPoint(1, 1), QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureEx picture;
        ASSERT_TRUE(picture.LoadData(c.data));
        EXPECT_FALSE(picture.IsAnimated());
        picture.Draw();
        EXPECT_FALSE(picture.IsPlaying());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(picture.Surface().pixelColor(c.at), c.color);
    }
}

TEST(PictureExTest, WhatCannotBeReadIsRefused) {
    test::App();
    CPictureEx picture;
    EXPECT_FALSE(picture.Load(QStringLiteral("/nonexistent/wait.gif")));
    EXPECT_FALSE(picture.LoadData(QByteArray("not a picture at all")));
    EXPECT_FALSE(picture.LoadData(FirstFrames(WaitGif(), 0)));  // a GIF without frames
    picture.Draw();                                             // nothing loaded: nothing happens
    EXPECT_FALSE(picture.IsPlaying());
}

TEST(PictureExTest, OurWaitAnimationPlaysAndStops) {
    test::App();
    CPictureEx picture;
    ASSERT_TRUE(picture.Load(QString::fromStdString(test::BuildBin() + "/Template/wait.gif")));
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
