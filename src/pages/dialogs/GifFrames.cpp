/*
 * Splits an animated GIF into frames that can each be read as a GIF file of their own, and writes
 * simple GIF files. SplitGif walks the block stream once with a bounds-checked cursor and holds on
 * to the latest graphic control extension until an image uses it. Each frame is built from the
 * file's header and global colour table, that extension, the image block and a trailer. WriteGif
 * writes a global table padded to a power of two, an optional looping extension, and for each
 * image a control extension plus uncompressed LZW data that CodeWriter packs into sub-blocks.
 */
#include "pages/dialogs/GifFrames.h"

#include <algorithm>

namespace kelvora {

namespace {

constexpr size_t kScreenHeaderSize = 13;  // "GIF89a" + logical screen descriptor

// Cursor over the file bytes. It holds a reference, so the vector must outlive it. Byte and Word
// read without bounds checks, so callers check Has first.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& d) : data_(d) {}
    bool Has(size_t n) const { return pos_ + n <= data_.size(); }
    uint8_t Byte(size_t offset = 0) const { return data_[pos_ + offset]; }
    // Little-endian 16-bit value at pos plus offset: the bytes 0x40 and 0x01 give 320.
    int Word(size_t offset) const { return data_[pos_ + offset] | (data_[pos_ + offset + 1] << 8); }
    size_t Pos() const { return pos_; }
    void Skip(size_t n) { pos_ += n; }
    // Skips data sub-blocks up to and including the terminator; false when cut short.
    bool SkipSubBlocks() {
        for (;;) {
            if (!Has(1)) return false;
            const size_t size = Byte();
            // A size byte of 255 needs 256 bytes present. On failure the cursor stays on that size
            // byte.
            if (!Has(1 + size)) return false;
            pos_ += 1 + size;
            if (size == 0) return true;
        }
    }

private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

// Byte count of a colour table, from the low three bits of a packed field: a value of 2 gives 3 x
// 2^3 = 24 bytes, and 7 gives 768.
size_t ColourTableSize(uint8_t packed) { return 3u * (1u << ((packed & 7) + 1)); }

}  // namespace

// Delays of 0 to 4 hundredths become 100 ms; a delay of 5 gives 50 ms and 12 gives 120 ms.
int GifFrameWaitMs(int delay) { return delay > 4 ? delay * 10 : 100; }

GifFile SplitGif(const std::vector<uint8_t>& data) {
    GifFile gif;
    // Not a GIF: isGif and valid both stay false and no frames are read.
    if (data.size() < 3 || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return gif;
    gif.isGif = true;
    Reader r(data);
    // isGif is already true here, so a short header returns a GIF with no size, no frames and
    // valid false.
    if (!r.Has(kScreenHeaderSize)) return gif;
    gif.width = r.Word(6);
    gif.height = r.Word(8);
    const uint8_t packed = r.Byte(10);
    const uint8_t backgroundIndex = r.Byte(11);
    r.Skip(kScreenHeaderSize);
    size_t globalTableSize = 0;
    if (packed & 0x80) {
        globalTableSize = ColourTableSize(packed);
        if (!r.Has(globalTableSize)) return gif;
        // An index outside the table keeps the white default.
        if (backgroundIndex * 3u + 2 < globalTableSize) {
            const size_t at = kScreenHeaderSize + backgroundIndex * 3u;
            gif.background = (uint32_t(data[at]) << 16) | (uint32_t(data[at + 1]) << 8) | data[at + 2];
        }
        r.Skip(globalTableSize);
    }
    // Everything before this offset is copied unchanged to the head of every frame.
    const size_t prefixEnd = kScreenHeaderSize + globalTableSize;

    // The graphic control extension applies to the next image only.
    size_t controlStart = 0, controlEnd = 0;
    int delay = 0, disposal = 0;
    for (;;) {
        if (!r.Has(1)) return gif;  // no trailer: keep what was complete
        const uint8_t introducer = r.Byte();
        if (introducer == 0x3B) break;
        if (introducer == 0x21) {
            if (!r.Has(2)) return gif;
            const size_t start = r.Pos();
            const uint8_t label = r.Byte(1);
            // Only a control extension whose block size is 4 is taken. Its packed byte at offset 3
            // holds the disposal in bits 2-4, and the delay sits at offsets 4-5. A second one
            // before the next image replaces the first.
            if (label == 0xF9 && r.Has(8) && r.Byte(2) == 4) {
                disposal = (r.Byte(3) >> 2) & 7;
                delay = r.Word(4);
                // Skipping the introducer and label leaves the size byte 4 to be read as a first
                // sub-block. SkipSubBlocks therefore ends past the terminator, and controlStart to
                // controlEnd covers the whole extension.
                r.Skip(2);
                if (!r.SkipSubBlocks()) return gif;
                controlStart = start;
                controlEnd = r.Pos();
                continue;
            }
            // Any other extension, such as an application or comment block, is skipped and never
            // copied into frames.
            r.Skip(2);
            if (!r.SkipSubBlocks()) return gif;
            continue;
        }
        if (introducer != 0x2C) return gif;  // not a GIF block: stop here
        // The descriptor starts with the introducer itself, so its nine fields are read at offsets
        // 1 to 9.
        const size_t imageStart = r.Pos();
        if (!r.Has(10)) return gif;
        GifFrame frame;
        frame.left = r.Word(1);
        frame.top = r.Word(3);
        frame.width = r.Word(5);
        frame.height = r.Word(7);
        const uint8_t imagePacked = r.Byte(9);
        r.Skip(10);
        if (imagePacked & 0x80) {
            const size_t localTable = ColourTableSize(imagePacked);
            if (!r.Has(localTable)) return gif;
            r.Skip(localTable);
        }
        if (!r.Has(1)) return gif;
        r.Skip(1);  // LZW minimum code size
        if (!r.SkipSubBlocks()) return gif;
        frame.delay = delay;
        frame.disposal = disposal;
        // The frame's own file: header and global table, then the pending control extension if
        // there is one, then the image block with its local table and data, then a trailer byte.
        frame.standalone.assign(data.begin(), data.begin() + static_cast<long>(prefixEnd));
        if (controlEnd > controlStart)
            frame.standalone.insert(frame.standalone.end(), data.begin() + static_cast<long>(controlStart),
                                    data.begin() + static_cast<long>(controlEnd));
        frame.standalone.insert(frame.standalone.end(), data.begin() + static_cast<long>(imageStart),
                                data.begin() + static_cast<long>(r.Pos()));
        frame.standalone.push_back(0x3B);
        gif.frames.push_back(std::move(frame));
        // Reset, so a frame without an extension of its own gets delay 0 and disposal 0 and not
        // the previous frame's values.
        controlStart = controlEnd = 0;
        delay = disposal = 0;
    }
    // Reached only through the trailer; every early return leaves valid false.
    gif.valid = true;
    return gif;
}

namespace {

// Packs variable-width codes, least significant bit first, into sub-blocks.
class CodeWriter {
public:
    // Code bits go in above the bits still pending, and whole bytes leave from the bottom. With
    // widths of at most 9 and fewer than 8 bits pending, at most 16 bits are held at once.
    void Put(unsigned code, int width) {
        accumulator_ |= code << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    // Flushes the last partial byte, zero-padded, and then cuts the bytes into sub-blocks of at
    // most 255, each with a length prefix, ending with a zero block: 600 bytes become 255, 255 and
    // 90. The buffer is not cleared, so each writer is appended only once.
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

// Low byte first; only the low 16 bits are kept.
void PutWord(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> WriteGif(int width, int height, const std::vector<uint32_t>& palette, int backgroundIndex,
                              const std::vector<GifImage>& images, bool loop) {
    // Smallest table that holds the whole palette, from 2 to 256 entries. Five colours give depth
    // 3 and 8 entries, the last 3 of them black; an empty palette gives 2 black entries.
    int depth = 1;  // colour table of 2^depth entries
    while ((1u << depth) < palette.size() && depth < 8) ++depth;
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, width);
    PutWord(out, height);
    // Global table flag, with depth minus 1 as both the colour resolution and the table size:
    // depth 3 gives 0xA2.
    out.push_back(static_cast<uint8_t>(0x80 | ((depth - 1) << 4) | (depth - 1)));
    out.push_back(static_cast<uint8_t>(backgroundIndex));
    out.push_back(0);
    for (unsigned i = 0; i < (1u << depth); ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    // Written once, right after the global table and before every image.
    if (loop) {
        const uint8_t netscape[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                    'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        out.insert(out.end(), std::begin(netscape), std::end(netscape));
    }
    // The minimum code size is never below 2, so 1-bit palettes still use codes 3 bits wide.
    const int minCodeSize = std::max(2, depth);
    const unsigned clear = 1u << minCodeSize;
    // Uncompressed LZW: a clear code often enough that the code width never
    // grows, with a margin for decoders that widen one code early.
    const unsigned run = clear - 3;
    for (const GifImage& image : images) {
        out.insert(out.end(), {0x21, 0xF9, 0x04});
        // Disposal goes in bits 2-4 and the transparency flag in bit 0.
        out.push_back(static_cast<uint8_t>(((image.disposal & 7) << 2) | (image.transparentIndex >= 0 ? 1 : 0)));
        PutWord(out, image.delay);
        out.push_back(static_cast<uint8_t>(image.transparentIndex >= 0 ? image.transparentIndex : 0));
        out.push_back(0);
        out.push_back(0x2C);
        PutWord(out, image.left);
        PutWord(out, image.top);
        PutWord(out, image.width);
        PutWord(out, image.height);
        // No local table and no interlace, so every image uses the global table.
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(minCodeSize));
        CodeWriter codes;
        const int codeWidth = minCodeSize + 1;
        // Starting at run makes the first code a clear code. For depth 8, clear is 256, codes are
        // 9 bits wide, and a clear code comes before every 253 pixels.
        unsigned sinceClear = run;
        for (uint8_t pixel : image.pixels) {
            if (sinceClear == run) {
                codes.Put(clear, codeWidth);
                sinceClear = 0;
            }
            // Indices beyond the table are masked into it: with a minimum code size of 2, a pixel
            // value of 6 is written as 2.
            codes.Put(pixel & (clear - 1), codeWidth);
            ++sinceClear;
        }
        // End-of-information code, one above the clear code.
        codes.Put(clear + 1, codeWidth);
        codes.AppendTo(out);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace kelvora
