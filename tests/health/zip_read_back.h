#pragma once
// A zip read back with zlib alone, the way a strict reader would: the end
// record, every central directory entry, its local header (which must agree
// with it), the data inflated and its CRC-32 checked. For the zip writer's
// tests on Linux and the support bundle's under Wine, where no libzip is.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::test {

struct ZipEntryRead {
    std::string name, content;
    uint16_t flags = 0, method = 0;
};

struct ZipRead {
    std::vector<ZipEntryRead> entries;
    std::string problem;  // empty when the whole archive read well
};

inline ZipRead ReadZipBytes(const std::string& zip) {
    ZipRead out;
    auto u16 = [&](size_t at) -> uint32_t {
        return static_cast<uint8_t>(zip[at]) | static_cast<uint32_t>(static_cast<uint8_t>(zip[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
    if (zip.size() < 22 || u32(zip.size() - 22) != 0x06054b50) {
        out.problem = "no end record (or a comment after it)";
        return out;
    }
    const size_t end = zip.size() - 22;
    const uint32_t count = u16(end + 10), size = u32(end + 12), offset = u32(end + 16);
    if (u16(end + 8) != count || static_cast<uint64_t>(offset) + size != end) {
        out.problem = "the end record disagrees with the directory";
        return out;
    }
    size_t at = offset;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || u32(at) != 0x02014b50) {
            out.problem = "bad central header " + std::to_string(i);
            return out;
        }
        ZipEntryRead e;
        e.flags = static_cast<uint16_t>(u16(at + 8));
        e.method = static_cast<uint16_t>(u16(at + 10));
        const uint32_t crc = u32(at + 16), packed = u32(at + 20), plain = u32(at + 24);
        const uint32_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const uint32_t local = u32(at + 42);
        e.name = zip.substr(at + 46, nameLength);
        const size_t central = at;
        at += 46 + nameLength + extra + comment;
        // The local header repeats version, flags, method, time, CRC, sizes and the name.
        if (static_cast<size_t>(local) + 30 > offset || u32(local) != 0x04034b50 ||
            zip.compare(local + 4, 24, zip, central + 6, 24) != 0 ||
            zip.substr(local + 30, u16(local + 26)) != e.name) {
            out.problem = "local header disagrees: " + e.name;
            return out;
        }
        const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
        if (data + packed > offset) {
            out.problem = "data past the directory: " + e.name;
            return out;
        }
        if (e.method == 0) {
            e.content = zip.substr(data, packed);
        } else if (e.method == 8) {
            e.content.assign(plain, '\0');
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(e.content.data());
            z.avail_out = plain;
            const int r = inflate(&z, Z_FINISH);
            const bool whole = r == Z_STREAM_END && z.total_out == plain && z.total_in == packed;
            inflateEnd(&z);
            if (!whole) {
                out.problem = "does not inflate to its size: " + e.name;
                return out;
            }
        } else {
            out.problem = "unknown method: " + e.name;
            return out;
        }
        if (e.content.size() != plain ||
            crc32_z(0, reinterpret_cast<const Bytef*>(e.content.data()), e.content.size()) != crc) {
            out.problem = "size or CRC-32 wrong: " + e.name;
            return out;
        }
        out.entries.push_back(std::move(e));
    }
    if (at != end) out.problem = "the directory's size is wrong";
    return out;
}

}  // namespace kelvora::test
