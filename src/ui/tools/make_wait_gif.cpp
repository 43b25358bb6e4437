// Writes our wait animation: twelve dots on a ring, the brightest one
// running round. Usage: kelvora-make-wait-gif OUTPUT.gif
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One image of the animation.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0;  // hundredths of a second
    int disposal = 0;
    int transparentIndex = -1;    // -1: none
    std::vector<uint8_t> pixels;  // width x height palette indices, row by row
};

// Packs variable-width codes, least significant bit first, into sub-blocks.
class CodeWriter {
public:
    void Put(unsigned code, int width) {
        accumulator_ |= code << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    void AppendTo(std::vector<uint8_t>& out) {
        if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(accumulator_ & 0xFF));
        for (size_t i = 0; i < bytes_.size(); i += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - i);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), bytes_.begin() + static_cast<long>(i), bytes_.begin() + static_cast<long>(i + n));
        }
        out.push_back(0);
    }

private:
    unsigned accumulator_ = 0;
    int bits_ = 0;
    std::vector<uint8_t> bytes_;
};

void PutWord(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A GIF (Qt reads GIF but does not write it): `palette` holds 0xRRGGBB
// colours (at most 256); a graphic control extension is written for every
// image; `loop` adds the looping application extension.
std::vector<uint8_t> WriteGif(int width, int height, const std::vector<uint32_t>& palette, int backgroundIndex,
                              const std::vector<GifImage>& images, bool loop = true) {
    int depth = 1;  // colour table of 2^depth entries
    while ((1u << depth) < palette.size() && depth < 8) ++depth;
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(static_cast<uint8_t>(0x80 | ((depth - 1) << 4) | (depth - 1)));
    out.push_back(static_cast<uint8_t>(backgroundIndex));
    out.push_back(0);
    for (unsigned i = 0; i < (1u << depth); ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    if (loop) {
        const uint8_t netscape[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                    'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        out.insert(out.end(), std::begin(netscape), std::end(netscape));
    }
    const int minCodeSize = std::max(2, depth);
    const unsigned clear = 1u << minCodeSize;
    // Uncompressed LZW: a clear code often enough that the code width never
    // grows, with a margin for decoders that widen one code early.
    const unsigned run = clear - 3;
    for (const GifImage& image : images) {
        out.insert(out.end(), {0x21, 0xF9, 0x04});
        out.push_back(static_cast<uint8_t>(((image.disposal & 7) << 2) | (image.transparentIndex >= 0 ? 1 : 0)));
        PutWord(out, image.delay);
        out.push_back(static_cast<uint8_t>(image.transparentIndex >= 0 ? image.transparentIndex : 0));
        out.push_back(0);
        out.push_back(0x2C);
        PutWord(out, image.left);
        PutWord(out, image.top);
        PutWord(out, image.width);
        PutWord(out, image.height);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(minCodeSize));
        CodeWriter codes;
        const int codeWidth = minCodeSize + 1;
        unsigned sinceClear = run;
        for (uint8_t pixel : image.pixels) {
            if (sinceClear == run) {
                codes.Put(clear, codeWidth);
                sinceClear = 0;
            }
            codes.Put(pixel & (clear - 1), codeWidth);
            ++sinceClear;
        }
        codes.Put(clear + 1, codeWidth);
        codes.AppendTo(out);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace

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
    std::vector<GifImage> frames;
    for (int f = 0; f < kDots; ++f) {
        GifImage image;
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
    const std::vector<uint8_t> gif = WriteGif(kSize, kSize, palette, 0, frames);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(gif.data(), 1, gif.size(), out) != gif.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
