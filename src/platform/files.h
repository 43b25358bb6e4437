#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::platform {

// Files by UTF-8 path. Paths use '/' between names on every system (Windows
// takes it as well as '\'); on Windows they are opened through the wide
// (UTF-16) calls, so any name the user's folders hold works.

enum class PathKind { Missing, Regular, Directory, Other };
// What is at `path`; a symbolic link is followed unless `followLinks` is false.
PathKind KindOfPath(const std::string& path, bool followLinks = true);
inline bool IsRegularFile(const std::string& path) { return KindOfPath(path) == PathKind::Regular; }
inline bool IsDirectory(const std::string& path) { return KindOfPath(path) == PathKind::Directory; }

// The file can be opened for reading and writing (nothing is changed).
bool CanReadAndWrite(const std::string& path);
// Creates the directory and any missing parents; true when it exists after.
bool MakeDirectories(const std::string& path);
// Names (not paths) of the regular files in a directory, in no fixed order.
std::vector<std::string> RegularFilesIn(const std::string& directory);
bool RemoveFile(const std::string& path);
// Moves `from` over `to`, replacing it.
bool RenameFile(const std::string& from, const std::string& to);

// The whole file: 1 read, 0 missing, -1 unreadable (errno set; EISDIR for a
// directory, EINVAL for anything else that is not a regular file).
int ReadWholeFile(const std::string& path, std::string* bytes);

// Puts `bytes` in place of the file's contents so that a crash never leaves
// half a file: a new file is written directly; an existing one is replaced
// through a temporary file in the same directory, or, when the directory
// takes no new file but the file is writable, rewritten in place with room
// reserved first. A symbolic link is followed, and the file it names
// replaced. False (errno set) when it fails; the file is then as it was.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

// The system's text for an errno value ("No such file or directory").
std::string ErrorText(int error);

// Reads a file the user named as input. It must be a regular file: a named
// pipe or a device is never waited on (opened without blocking and checked
// before the first byte is read), and a file over `maxBytes` is refused
// before it is read. 0 with `bytes` filled, else the errno: ENOENT, EISDIR,
// EINVAL (no regular file), EFBIG (over maxBytes), EACCES, ...
int ReadInputFile(const std::string& path, size_t maxBytes, std::string* bytes);

// Whether `path` can take an output file, asked before any work is done for
// it: its directory exists and takes a new file, and what stands at the path
// may be replaced (no directory, no file the user cannot write). 0, else the
// errno (ENOENT, ENOTDIR, EISDIR, EACCES, EROFS, ...). Nothing is left behind.
int CheckOutputPath(const std::string& path);
// Writes an output file whole: into a new temporary file beside `path`, then
// renamed over it, so a failed write leaves the old file as it was and a
// symbolic link at the path is replaced, never followed. An existing file the
// user cannot write is left alone (EACCES). `ownerOnly`: a file only its owner
// can read; else the permissions new files get (an existing file's are kept).
// 0, else the errno.
int WriteOutputFile(const std::string& path, const std::string& bytes, bool ownerOnly = false);

// A regular file opened for appending (a log): never a link or a named pipe
// planted at the path; a new file is readable by its owner only.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const;
    void Close();
    // Current size in bytes, or -1.
    int64_t Size() const;
    // Writes everything at the end of the file; false when it could not.
    bool Append(const std::string& bytes);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace kelvora::platform
