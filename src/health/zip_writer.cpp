/*
 * Builds a zip archive entirely in memory. Each Add deflates one file, then appends its local
 * header and data to data_ and its central directory record to directory_. Finish joins the two
 * and closes them with the end-of-directory record. A failure is kept in problem_, after which
 * every Add and Finish refuses, so BuildZip can add files until the first failure and read the
 * reason once.
 */
#include "health/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kelvora::health {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint16_t kVersion = 20;          // 2.0: deflate and folders
constexpr uint16_t kUtf8Names = 1u << 11;  // general purpose flag: names and comments are UTF-8
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Zip fields are little-endian: 0x1234 is written as 34 then 12.
void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Raw deflate (no zlib header: a zip entry holds the bare stream) in one call.
std::optional<std::string> Deflate(const std::string& content, std::string& problem) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        problem = "cannot start deflate";
        return std::nullopt;
    }
    // deflateBound is the most a single Z_FINISH call can write, so one call is expected to finish
    // the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    // The uInt casts hold because Add refuses content of kMax32 bytes or more before calling here.
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    // The message is taken while the stream still exists, before deflateEnd ends it.
    const std::string message = z.msg ? z.msg : std::to_string(result);
    deflateEnd(&z);
    if (result != Z_STREAM_END) {
        problem = "deflate failed: " + message;
        return std::nullopt;
    }
    out.resize(written);
    return out;
}

}  // namespace

ZipWriter::ZipWriter(ZipTime t) {
    // Before 1980 a zip has no date; its own first day stands for it.
    if (t.year < 1980) t = ZipTime{};
    // The date's year field has seven bits counted from 1980, so 2107 is the last year it can
    // hold.
    t.year = std::min(t.year, 2107);
    // The year after 1980 goes in the top seven bits, the month in the next four and the day in
    // the low five: 2026-12-14 gives (46<<9)|(12<<5)|14 = 23950.
    dosDate_ = static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
    // Seconds are stored halved: 09:05:07 gives (9<<11)|(5<<5)|3 = 18595, so odd seconds round
    // down.
    dosTime_ = static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

bool ZipWriter::Add(const std::string& name, const std::string& content) {
    // A failure is final: later files are refused and Finish returns nothing.
    if (!problem_.empty()) return false;
    if (name.empty() || name.size() > 0xFFFF) {
        problem_ = "unusable entry name \"" + name.substr(0, 64) + "\"";
        return false;
    }
    // The entry counts in the end record are 16-bit fields.
    if (entries_ == 0xFFFF || content.size() >= kMax32) {
        problem_ = "the archive would need ZIP64 (" + name + ")";
        return false;
    }
    std::optional<std::string> packed = Deflate(content, problem_);
    if (!packed) return false;
    // Content that deflate cannot shrink, such as empty content, is stored as it is with method 0.
    const bool deflated = packed->size() < content.size();
    const std::string& stored = deflated ? *packed : content;
    // The CRC covers the uncompressed content, whichever form is stored.
    const auto crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
    const uint64_t offset = data_.size();
    // 30 is the local header's fixed size (signature, the 24 shared bytes and the extra length),
    // and the header's offset must fit the directory's 32-bit field.
    if (offset + 30 + name.size() + stored.size() >= kMax32) {
        problem_ = "the archive would need ZIP64 (" + name + ")";
        return false;
    }

    // What the local header and the central directory share, from "version needed" to the name's length.
    std::string common;
    Put16(common, kVersion);
    Put16(common, kUtf8Names);
    Put16(common, deflated ? kDeflated : kStored);
    Put16(common, dosTime_);
    Put16(common, dosDate_);
    Put32(common, crc);
    Put32(common, static_cast<uint32_t>(stored.size()));
    Put32(common, static_cast<uint32_t>(content.size()));
    Put16(common, static_cast<uint16_t>(name.size()));

    Put32(data_, kLocalHeader);
    data_ += common;
    Put16(data_, 0);  // extra field length
    data_ += name;
    data_ += stored;

    Put32(directory_, kCentralHeader);
    Put16(directory_, kVersion);  // made by: MS-DOS attributes, 2.0
    directory_ += common;
    Put16(directory_, 0);  // extra field length
    Put16(directory_, 0);  // comment length
    Put16(directory_, 0);  // disk number
    Put16(directory_, 0);  // internal attributes
    Put32(directory_, 0);  // external attributes
    Put32(directory_, static_cast<uint32_t>(offset));
    directory_ += name;
    ++entries_;
    return true;
}

std::optional<std::string> ZipWriter::Finish() {
    if (!problem_.empty()) return std::nullopt;
    // 22 is the size of the end-of-directory record.
    if (data_.size() + directory_.size() + 22 >= kMax32) {
        problem_ = "the archive would need ZIP64";
        return std::nullopt;
    }
    std::string out = data_;
    out += directory_;
    Put32(out, kEndOfDirectory);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // the disk where the directory starts
    Put16(out, static_cast<uint16_t>(entries_));
    Put16(out, static_cast<uint16_t>(entries_));
    Put32(out, static_cast<uint32_t>(directory_.size()));
    // The directory begins right after the last entry, so its offset is the size of data_.
    Put32(out, static_cast<uint32_t>(data_.size()));
    Put16(out, 0);  // comment length
    return out;
}

std::optional<std::string> BuildZip(const std::vector<std::pair<std::string, std::string>>& entries, ZipTime time,
                                    std::string& problem) {
    ZipWriter zip(time);
    for (const auto& [name, content] : entries)
        if (!zip.Add(name, content)) break;
    std::optional<std::string> bytes = zip.Finish();
    if (!bytes) problem = zip.Problem();
    return bytes;
}

}  // namespace kelvora::health
