#pragma once
#include <cstdint>

#include "pages/dialogs/GifFrames.h"

namespace kelvora::test {

// A w x h GIF image of one palette index, for frame and animation tests.
inline GifImage Solid(int left, int top, int w, int h, uint8_t index, int delay, int disposal) {
    GifImage image;
    image.left = left;
    image.top = top;
    image.width = w;
    image.height = h;
    image.delay = delay;
    image.disposal = disposal;
    image.pixels.assign(static_cast<size_t>(w * h), index);
    return image;
}

}  // namespace kelvora::test
