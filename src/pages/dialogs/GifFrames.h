#pragma once
#include <cstdint>
#include <vector>

namespace kelvora {

// One frame of an animated GIF, cut out as a GIF file of its own so that any
// single-picture decoder can read it.
struct GifFrame {
    std::vector<uint8_t> standalone;
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0;     // hundredths of a second, from the graphic control extension
    int disposal = 0;  // 0-1 keep, 2 restore to background, 3 restore to previous
};

struct GifFile {
    bool isGif = false;              // the data begin with "GIF"
    bool valid = false;              // the header and every block up to the trailer (or end) could be read
    int width = 0, height = 0;       // logical screen
    uint32_t background = 0xFFFFFF;  // 0xRRGGBB; white without a global colour table
    std::vector<GifFrame> frames;
};

// Reads the logical screen, the background colour and every frame. Data that
// end early keep the frames read completely so far.
GifFile SplitGif(const std::vector<uint8_t>& data);

// How long a frame stays: delay x 10 ms when the delay is greater than 4,
// otherwise 100 ms.
int GifFrameWaitMs(int delay);

// Writes a GIF: our own wait animation and the pictures of tests.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0;
    int disposal = 0;
    int transparentIndex = -1;    // -1: none
    std::vector<uint8_t> pixels;  // width x height palette indices, row by row
};
// `palette` holds 0xRRGGBB colours (at most 256); a graphic control extension
// is written for every image; `loop` adds the looping application extension.
std::vector<uint8_t> WriteGif(int width, int height, const std::vector<uint32_t>& palette, int backgroundIndex,
                              const std::vector<GifImage>& images, bool loop = true);

}  // namespace kelvora
