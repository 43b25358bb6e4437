// Writes our wait animation: twelve dots on a ring, the brightest one
// running round. Usage: kelvora-make-wait-gif OUTPUT.gif
#include <cmath>
#include <cstdio>
#include <vector>

#include "pages/dialogs/GifFrames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.gif\n", argv[0]);
        return 2;
    }
    constexpr int kSize = 64, kDots = 12;
    // Index 0 is the dialog's face colour (transparent), 1..12 a fade of sea green.
    std::vector<uint32_t> palette = {0xF0F0F0};
    for (int i = 0; i < kDots; ++i) {
        const double t = static_cast<double>(i) / (kDots - 1);  // 0 faint .. 1 full
        const auto mix = [t](int from, int to) { return static_cast<uint32_t>(from + (to - from) * t + 0.5); };
        palette.push_back((mix(0xDC, 46) << 16) | (mix(0xEE, 139) << 8) | mix(0xE4, 87));
    }
    std::vector<kelvora::GifImage> frames;
    for (int f = 0; f < kDots; ++f) {
        kelvora::GifImage image;
        image.width = image.height = kSize;
        image.delay = 8;
        image.disposal = 2;
        image.transparentIndex = 0;
        image.pixels.assign(kSize * kSize, 0);
        for (int d = 0; d < kDots; ++d) {
            const double angle = 2 * M_PI * d / kDots - M_PI / 2;
            const double cx = kSize / 2.0 + std::cos(angle) * 23, cy = kSize / 2.0 + std::sin(angle) * 23;
            const int age = (f - d + kDots) % kDots;  // 0: the head of the run
            const int colour = kDots - age;           // 12 .. 1
            const double radius = 3.0 + 3.0 * colour / kDots;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius)
                        image.pixels[y * kSize + x] = static_cast<uint8_t>(colour);
        }
        frames.push_back(std::move(image));
    }
    const std::vector<uint8_t> gif = kelvora::WriteGif(kSize, kSize, palette, 0, frames);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(gif.data(), 1, gif.size(), out) != gif.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
