/*
 * Gives the platform file layer its Win32 form: paths are widened for the wide-character API, and
 * a failure leaves a POSIX errno either in errno (for bool and -1 returns) or as the returned code
 * (ReadInputFile, CheckOutputPath, WriteOutputFile). Most entry points classify the path with
 * KindOfPath before opening it, and the Handle wrapper closes what they open when it leaves scope.
 * An existing file is replaced by writing and flushing a hidden temporary beside it, then moving
 * that over the target; ReplaceFileContents rewrites in place only when the directory refuses the
 * temporary. AppendFile keeps one append-only handle between Open and Close.
 */
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/win32/wide.h"

namespace kelvora::platform {
namespace {

// Every CreateFileW here shares read, write and delete access, so other processes can still open,
// rename or delete a file while this code holds it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Owns one HANDLE and closes it on destruction; copying is deleted so a handle is not closed
// twice, and INVALID_HANDLE_VALUE, which CreateFileW returns on failure, marks it empty.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    // True for an empty handle, otherwise the CloseHandle result; the member is reset either way,
    // so a later Close or the destructor does nothing more.
    bool Close() {
        if (!Valid()) return true;
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Returns INVALID_HANDLE_VALUE on failure, with the reason left in GetLastError.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(win32::Widen(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

// errno from the thread's last Win32 error; false for the caller's return.
bool FailWithLastError() {
    errno = win32::ErrnoOf(GetLastError());
    return false;
}

// Writes at most 1 MiB (1u << 20) per call so each count fits WriteFile's DWORD: 2.5 MiB takes
// three calls of 1, 1 and 0.5 MiB when each completes in full. A write reporting zero bytes would
// loop for ever, so it ends with ENOSPC.
bool WriteAll(HANDLE h, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return FailWithLastError();
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

// Appends from the current position to end of file, 64 KiB per ReadFile, until a zero-byte read;
// bytes already appended stay in *bytes on failure.
bool ReadAll(HANDLE h, std::string* bytes) {
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return FailWithLastError();
        if (n == 0) return true;
        bytes->append(buf, n);
    }
}

// Moves to an absolute offset; errno is left alone, and a failure shows only in GetLastError.
bool SeekTo(HANDLE h, int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// For a directory that takes no new file: rewrites the file itself; a write
// that fails puts the old bytes back.
bool RewriteInPlace(const std::string& path, const std::string& bytes) {
    // The old contents are read in full first so they can be written back if the new text fails.
    Handle h(OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    if (!h.Valid()) return FailWithLastError();
    std::string old;
    if (!ReadAll(h.Get(), &old)) return false;
    // One full rewrite: position 0, every byte, truncate at the new end, flush. Truncation matters
    // for shorter text: 10 old bytes replaced by 4 leave a 4-byte file, not 4 new bytes followed
    // by 6 old ones.
    auto put = [&h](const std::string& text) {
        return SeekTo(h.Get(), 0) && WriteAll(h.Get(), text) && SetEndOfFile(h.Get()) && FlushFileBuffers(h.Get());
    };
    // Room first: a longer text grows the file before any old byte changes.
    if (bytes.size() > old.size()) {
        // Growing first makes a lack of space fail here, before any old byte is touched: with 100
        // old bytes and 150 new, the file is set to 150 bytes and only then overwritten.
        if (!SeekTo(h.Get(), static_cast<int64_t>(bytes.size())) || !SetEndOfFile(h.Get())) {
            FailWithLastError();
            const int error = errno;
            // The extension may have grown the file partly, so it is cut back to the old size; the
            // errno of the failed step is kept across these calls.
            SeekTo(h.Get(), static_cast<int64_t>(old.size()));
            SetEndOfFile(h.Get());
            errno = error;
            return false;
        }
    }
    if (put(bytes)) return true;
    // Saved because put(old) may change errno; EIO is used when errno is zero.
    const int error = errno ? errno : EIO;
    // Restoring the old bytes is best effort: its own result is not checked.
    put(old);
    errno = error;
    return false;
}

// Puts the temporary in the target's own directory, so the later MoveFileEx renames within one
// volume. From process 1234, with the counter at 0, C:\data\log.txt gives
// C:\data/.log.txt.1234-1.tmp; a name without a slash goes to ".". The process id and the atomic
// counter keep concurrent calls from choosing the same name.
std::string TemporaryBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return dir + "/." + base + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".tmp";
}

}  // namespace

// GetFileAttributesW fails for any reason, not only absence, so a path that exists but cannot be
// queried also reads as Missing.
PathKind KindOfPath(const std::string& path, bool followLinks) {
    const std::wstring wide = win32::Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Without following, any reparse point, whatever its kind, is Other.
        if (!followLinks) return PathKind::Other;
        // What the link names: open through it and ask the target.
        Handle h(CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        // BACKUP_SEMANTICS lets a directory target open; a dangling link fails here and counts as
        // Missing, and a followed target is only ever Directory or Regular.
        if (!h.Valid() || !GetFileInformationByHandle(h.Get(), &info)) return PathKind::Missing;
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::Regular;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::Regular;
}

// Only regular files pass; the test opens for both read and write and closes at once.
bool CanReadAndWrite(const std::string& path) {
    if (KindOfPath(path) != PathKind::Regular) return false;
    Handle h(OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    return h.Valid();
}

// Treats each prefix ending before a separator, and then the whole path, as one step: "C:/a/b"
// checks "C:" (skipped), "C:/a", then "C:/a/b". Starting at 1 keeps the empty prefix of a rooted
// "/x" from being tried.
bool MakeDirectories(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i != dir.size() && dir[i] != '/' && dir[i] != '\\') continue;
        const std::string part = dir.substr(0, i);
        // "C:" and "//server" are no directories to make.
        if ((part.size() == 2 && part[1] == ':') || IsDirectory(part)) continue;
        // A failed create of an intermediate part is tolerated when that part is a directory after
        // all, for example one made meanwhile by another process; a failure on the final part is
        // returned with errno set.
        if (!CreateDirectoryW(win32::Widen(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            if (i == dir.size() || !IsDirectory(part)) return FailWithLastError();
        }
    }
    // ERROR_ALREADY_EXISTS is accepted above even for a file, so this final check is what rejects
    // a final part that exists as a file.
    return IsDirectory(dir);
}

// Returns bare names in the order the find API gives them; a directory that cannot be listed
// yields an empty vector, the same as an empty directory.
std::vector<std::string> RegularFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(win32::Widen(directory + "/*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Directories, "." and ".." included, and devices are skipped by their find attributes;
        // KindOfPath then follows links, so a link to a regular file is listed.
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        std::string name = win32::Narrow(entry.cFileName, wcslen(entry.cFileName));
        if (KindOfPath(directory + "/" + name) == PathKind::Regular) names.push_back(std::move(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// Success short-circuits; otherwise FailWithLastError sets errno and yields false.
bool RemoveFile(const std::string& path) { return DeleteFileW(win32::Widen(path).c_str()) != 0 || FailWithLastError(); }

// MOVEFILE_REPLACE_EXISTING lets the destination be an existing file, which is replaced.
bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
           FailWithLastError();
}

// Returns 1 with the contents appended to *bytes, 0 when there is no file (also when it vanishes
// between the check and the open), and -1 with errno set otherwise.
int ReadWholeFile(const std::string& path, std::string* bytes) {
    switch (KindOfPath(path)) {
        case PathKind::Missing:
            return 0;
        case PathKind::Directory:
            errno = EISDIR;
            return -1;
        case PathKind::Other:
            errno = EINVAL;
            return -1;
        case PathKind::Regular:
            break;
    }
    Handle h(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!h.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
        errno = win32::ErrnoOf(error);
        return -1;
    }
    return ReadAll(h.Get(), bytes) ? 1 : -1;
}

// A missing path is created directly, a regular file is replaced through a temporary beside it,
// and any other kind ends with EINVAL. The in-place rewrite is reached only when creating the
// temporary is denied access.
bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Missing) {
        // A new file: nothing to lose if the write stops half-way.
        Handle h(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
        if (!h.Valid()) return FailWithLastError();
        bool ok = WriteAll(h.Get(), bytes);
        // The close result counts too: a failed close fails the write and the partial file is
        // deleted.
        ok = h.Close() && ok;
        if (!ok) {
            const int error = errno ? errno : EIO;
            DeleteFileW(win32::Widen(path).c_str());
            errno = error;
        }
        return ok;
    }
    if (kind != PathKind::Regular) {
        errno = EINVAL;
        return false;
    }
    // A file the user cannot write stays as it is, even in a writable directory.
    {
        Handle existing(OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
        if (!existing.Valid()) return FailWithLastError();
    }
    const std::string temp = TemporaryBeside(path);
    // The hidden attribute keeps the temporary out of ordinary listings while it exists.
    Handle h(OpenFile(temp, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
    if (!h.Valid()) {
        // Only a directory that refuses new files sends the write to the file
        // itself; a full disk or any other trouble leaves it alone.
        if (GetLastError() == ERROR_ACCESS_DENIED) return RewriteInPlace(path, bytes);
        return FailWithLastError();
    }
    // Flushed before the move, so the data is on disk before the target's name points at it.
    bool ok = WriteAll(h.Get(), bytes) && (FlushFileBuffers(h.Get()) || FailWithLastError());
    ok = h.Close() && ok;
    // MOVEFILE_WRITE_THROUGH makes MoveFileEx return only after the move has been flushed.
    ok = ok && (MoveFileExW(win32::Widen(temp).c_str(), win32::Widen(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
                FailWithLastError());
    // Until the move succeeds the target keeps its old contents; on failure only the temporary is
    // removed.
    if (!ok) {
        const int error = errno ? errno : EIO;
        DeleteFileW(win32::Widen(temp).c_str());
        errno = error;
    }
    return ok;
}

namespace {

// "out.txt" gives ".", and "C:\x\out.txt" gives "C:\x".
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// What stands at an output path may be replaced: nothing, a link (replaced,
// not followed), or a regular file the user may write.
int CheckReplaceable(const std::string& path) {
    switch (KindOfPath(path, false)) {
        case PathKind::Missing:
        case PathKind::Other:  // a reparse point: the link, not what it names, is replaced
            break;
        case PathKind::Directory:
            return EISDIR;
        case PathKind::Regular: {
            // Opening for write tests the user's permission; GetFileType then turns away anything
            // that is not a file on disk.
            Handle h(OpenFile(path, GENERIC_WRITE, OPEN_EXISTING));
            if (!h.Valid()) return win32::ErrnoOf(GetLastError());
            if (GetFileType(h.Get()) != FILE_TYPE_DISK) return EINVAL;
            break;
        }
    }
    // Returns 0 or an errno value; whatever stands at the path, its parent must be a directory.
    if (KindOfPath(DirectoryOf(path)) != PathKind::Directory) return ENOENT;
    return 0;
}

}  // namespace

std::string ErrorText(int error) {
    // The C runtime of Windows keeps strerror's text per thread.
    const char* text = std::strerror(error);
    return text ? text : "unknown error";
}

// Returns 0 with the contents moved into *bytes, or an errno value with *bytes untouched.
int ReadInputFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    switch (KindOfPath(path)) {
        case PathKind::Missing:
            return ENOENT;
        case PathKind::Directory:
            return EISDIR;
        case PathKind::Other:
            return EINVAL;
        case PathKind::Regular:
            break;
    }
    Handle h(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!h.Valid()) return win32::ErrnoOf(GetLastError());
    // A pipe or a device is never read (it could wait for ever).
    if (GetFileType(h.Get()) != FILE_TYPE_DISK) return EINVAL;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.Get(), &size)) return win32::ErrnoOf(GetLastError());
    // The size is checked twice: here before reading, and below as the total grows, which catches
    // a file growing during the read. With maxBytes 100, a 100-byte file is read and a 101-byte
    // file gives EFBIG.
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) return EFBIG;
    std::string read;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) return win32::ErrnoOf(GetLastError());
        if (n == 0) break;
        read.append(buffer, n);
        if (read.size() > maxBytes) return EFBIG;
    }
    *bytes = std::move(read);
    return 0;
}

// Returns 0 only when the path may be replaced and its directory takes a new file; the probe is
// deleted by the system when probe closes.
int CheckOutputPath(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (const int error = CheckReplaceable(path)) return error;
    // The directory takes a new file: one that goes again when it is closed.
    Handle probe(
        OpenFile(TemporaryBeside(path), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE));
    // An invalid probe handle returns the Win32 error converted to errno; the probe's name comes
    // from TemporaryBeside, like the temporary WriteOutputFile later creates.
    if (!probe.Valid()) return win32::ErrnoOf(GetLastError());
    return 0;
}

// Returns 0 or an errno value; on failure the temporary is removed and the target keeps what it
// had.
int WriteOutputFile(const std::string& path, const std::string& bytes,
                    bool /*ownerOnly: the user's folders are theirs*/) {
    if (path.empty()) return ENOENT;
    if (const int error = CheckReplaceable(path)) return error;
    const std::string temp = TemporaryBeside(path);
    Handle h(OpenFile(temp, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
    if (!h.Valid()) return win32::ErrnoOf(GetLastError());
    // Cleared so that a failure that sets no errno falls back to EIO below.
    errno = 0;
    bool ok = WriteAll(h.Get(), bytes) && (FlushFileBuffers(h.Get()) || FailWithLastError());
    // A failed close also fails the write, since buffered data may not have reached the file.
    ok = (h.Close() || FailWithLastError()) && ok;
    // The hidden mark was for the temporary name only.
    ok = ok && (SetFileAttributesW(win32::Widen(temp).c_str(), FILE_ATTRIBUTE_NORMAL) || FailWithLastError());
    // MoveFileEx replaces a link at the path, not the file it names.
    ok = ok && (MoveFileExW(win32::Widen(temp).c_str(), win32::Widen(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
                FailWithLastError());
    // A successful move leaves no temporary to delete.
    if (ok) return 0;
    const int error = errno ? errno : EIO;
    DeleteFileW(win32::Widen(temp).c_str());
    return error;
}

// Opens or creates the file with append-only data access, so every write goes to the current end
// even while others append as well.
bool AppendFile::Open(const std::string& path) {
    Close();
    // Never through a link planted at the path, and only a file on a disk.
    if (KindOfPath(path, false) == PathKind::Other) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute
    // test below turns away a link created after the KindOfPath check.
    HANDLE h = CreateFileW(win32::Widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FailWithLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    // These refusals return false without setting errno.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        return false;
    }
    // handle_ is non-null only while a file is open; IsOpen, Size and Append test exactly that.
    handle_ = h;
    return true;
}

bool AppendFile::IsOpen() const { return handle_ != nullptr; }

void AppendFile::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

// -1 when no file is open or the size cannot be read.
int64_t AppendFile::Size() const {
    LARGE_INTEGER size{};
    if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return -1;
    return size.QuadPart;
}

// False when nothing is open, without errno set; otherwise WriteAll's result.
bool AppendFile::Append(const std::string& bytes) { return handle_ && WriteAll(static_cast<HANDLE>(handle_), bytes); }

}  // namespace kelvora::platform
