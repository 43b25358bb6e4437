#include "platform/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"

namespace kelvora::platform {
namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

struct Document {
    Encoding encoding = Encoding::Utf8;
    std::string eol = "\n";
    std::vector<std::string> lines;  // without their line ends
    // Each line's own end as read, so a file that mixes them keeps them; an
    // empty one (a new line, or a last line without an end) gets `eol`.
    std::vector<std::string> ends;
    std::string original;  // the file's bytes as read
};

enum class LineKind { Blank, Comment, Section, Entry, Other };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::string name;   // section name or key
    std::string value;  // entry value
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

ParsedLine ParseLine(const std::string& raw) {
    ParsedLine p;
    std::string line = Trim(raw);
    if (line.empty()) return p;
    if (line[0] == ';' || line[0] == '#') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (line[0] == '[') {
        p.kind = LineKind::Section;
        size_t close = line.find(']');
        p.name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return p;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        p.kind = LineKind::Other;
        return p;
    }
    p.kind = LineKind::Entry;
    p.name = Trim(line.substr(0, eq));
    p.value = Trim(line.substr(eq + 1));
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') && p.value.back() == p.value.front())
        p.value = p.value.substr(1, p.value.size() - 2);
    return p;
}

// Decodes one UTF-8 sequence at `i` (advancing it); a stray byte stands for itself.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return c;
    }
    uint32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

uint32_t FoldCase(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;     // Latin-1
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;  // Greek
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    return cp;
}

// A name as IniNamesEqual compares it: its code points, folded for case.
std::u32string FoldedName(const std::string& name) {
    std::u32string folded;
    for (size_t i = 0; i < name.size();) folded += static_cast<char32_t>(FoldCase(NextCodePoint(name, i)));
    return folded;
}

// Reads the file into lines: 1 read, 0 missing, -1 unreadable.
int Load(const std::string& path, Document& doc) {
    std::string bytes;
    if (int read = ReadWholeFile(path, &bytes); read <= 0) return read;
    doc.original = bytes;

    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding = Encoding::Utf16Le;
        text = Utf16LeToUtf8(bytes.substr(2));
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.encoding = Encoding::Utf8Bom;
        text = bytes.substr(3);
    } else {
        doc.encoding = Encoding::Utf8;
        text = std::move(bytes);
    }

    size_t firstLf = text.find('\n');
    doc.eol = (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r') ? "\r\n" : "\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        // A CR before the line feed, or ending the file, is part of the line end.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        std::string lineEnd = lf == std::string::npos ? "" : cr ? "\r\n" : "\n";
        doc.lines.push_back(std::move(line));
        doc.ends.push_back(std::move(lineEnd));
        start = end + 1;
    }
    return 1;
}

std::string Serialize(const Document& doc) {
    std::string text;
    for (size_t i = 0; i < doc.lines.size(); ++i)
        text += doc.lines[i] + (i < doc.ends.size() && !doc.ends[i].empty() ? doc.ends[i] : doc.eol);
    switch (doc.encoding) {
        case Encoding::Utf8:
            return text;
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text;
        case Encoding::Utf16Le:
            return "\xFF\xFE" + Utf8ToUtf16Le(text);
    }
    return text;
}

// Writes the text to a temporary file beside the target and renames it over
// the target: the target is either the old file or the new one, never a part.
// False (errno set) when it fails; then the target is exactly as it was.
bool Save(const std::string& path, const Document& doc) {
    const std::string bytes = Serialize(doc);
    // Nothing to change: no write that a full disk could refuse.
    if (bytes == doc.original && !doc.original.empty()) return true;

    return ReplaceFileContents(path, bytes);
}

bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

bool IniNamesEqual(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

IniFile::IniFile(const std::string& path) {
    Document doc;
    if (path.empty() || Load(path, doc) <= 0) return;
    // Entries before the first section, and every later section of a name
    // already seen, count for nothing.
    std::unordered_map<std::u32string, std::string>* current = nullptr;
    for (const auto& raw : doc.lines) {
        ParsedLine p = ParseLine(raw);
        if (p.kind == LineKind::Section) {
            auto [it, first] = sections_.try_emplace(FoldedName(p.name));
            current = first ? &it->second : nullptr;
        } else if (current && p.kind == LineKind::Entry) {
            current->try_emplace(FoldedName(p.name), std::move(p.value));
        }
    }
}

std::string IniFile::Get(const std::string& section, const std::string& key, const std::string& defaultValue,
                         size_t bufferSize) const {
    auto fit = [bufferSize](const std::string& s) {
        return bufferSize == 0 ? std::string() : CodePointPrefix(s, bufferSize - 1);
    };
    // Names in the file never keep blanks around them, so neither do these.
    const auto s = sections_.find(FoldedName(Trim(section)));
    if (s == sections_.end()) return fit(defaultValue);
    const auto k = s->second.find(FoldedName(Trim(key)));
    return fit(k == s->second.end() ? defaultValue : k->second);
}

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t bufferSize) {
    return IniFile(path).Get(section, key, defaultValue, bufferSize);
}

bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
    const std::string trimmedSection = Trim(section);
    const std::string trimmedKey = Trim(key);
    if (path.empty() || trimmedSection.empty() || trimmedKey.empty() || HasLineBreakOrNul(section) ||
        HasLineBreakOrNul(key) || HasLineBreakOrNul(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || trimmedKey[0] == '[' || trimmedKey[0] == ';' || trimmedKey[0] == '#') {
        errno = EINVAL;
        return false;
    }

    Document doc;
    if (Load(path, doc) < 0) return false;

    const std::string entry = trimmedKey + "=" + value;
    size_t header = doc.lines.size();
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        ParsedLine p = ParseLine(doc.lines[i]);
        if (p.kind == LineKind::Section && IniNamesEqual(p.name, trimmedSection)) {
            header = i;
            break;
        }
    }
    // New lines take the file's own line end.
    auto insert = [&doc](size_t at, std::string line) {
        doc.lines.insert(doc.lines.begin() + static_cast<long>(at), std::move(line));
        doc.ends.insert(doc.ends.begin() + static_cast<long>(at), std::string());
    };
    if (header == doc.lines.size()) {
        if (!doc.lines.empty() && !Trim(doc.lines.back()).empty()) insert(doc.lines.size(), "");
        insert(doc.lines.size(), "[" + trimmedSection + "]");
        insert(doc.lines.size(), entry);
        return Save(path, doc);
    }
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < doc.lines.size(); ++i) {
        ParsedLine p = ParseLine(doc.lines[i]);
        if (p.kind == LineKind::Section) break;
        if (p.kind == LineKind::Entry && IniNamesEqual(p.name, trimmedKey)) {
            // Keep the spelling the file already uses for the key.
            doc.lines[i] = p.name + "=" + value;
            return Save(path, doc);
        }
        if (p.kind == LineKind::Entry || p.kind == LineKind::Other) insertAt = i + 1;
    }
    insert(insertAt, entry);
    return Save(path, doc);
}

}  // namespace kelvora::platform
