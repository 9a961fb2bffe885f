// File-system helpers with the error texts the user sees, in the form
// "open /path/settings.json: permission denied".
//
// Thread safety: the functions keep no state; callers serialise writes to one
// path themselves.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace pickwell {

// Wrapped (as cause) by every failure caused by a missing file or folder.
extern const Error ErrNotExist;
// Wrapped by ReadFile's failure for a file over its size limit.
extern const Error ErrTooLarge;
// Wrapped by LockFile's failure when another process holds the lock.
extern const Error ErrLocked;

// Reads a whole regular file; fails when it holds more than `maxBytes`, and
// without waiting on anything that is not a regular file (a FIFO, a device).
Result<std::string> ReadFile(const std::string& path, size_t maxBytes = size_t(1) << 30);

// Creates `path` and missing parents with `mode` (existing folders are kept
// as they are); each folder created is flushed into its parent.
Result<void> MakeDirs(const std::string& path, mode_t mode);

// MakeDirs with mode 0700, and `path` itself narrowed to 0700 when it
// already existed with wider rights.
Result<void> MakePrivateDirs(const std::string& path);

// Replaces `path` with a complete, flushed file of `data` (mode 0600): the
// bytes go to a new temporary file of a unique name beside it, created
// exclusively (never through a link or over another file), which is then
// renamed over `path`; the folder is flushed last. Readers see the old or
// the new file, also after a crash. Temporaries are named
// TemporaryPrefix(path) + 6 characters.
Result<void> ReplaceFile(const std::string& path, std::string_view data);
std::string TemporaryPrefix(const std::string& path);
// Removes temporaries ReplaceFile left behind for `path` after a crash, and
// the single `path` + ".tmp" of earlier versions.
void RemoveStaleTemporaries(const std::string& path);

// An exclusive advisory lock (flock) on a file, held for the object's life.
class FileLock {
 public:
  FileLock() = default;  // holds nothing
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

 private:
  int fd_ = -1;
};

// Creates `path` (mode 0600) if needed and locks it without waiting;
// ErrLocked when another holds it.
Result<FileLock> LockFile(const std::string& path);

// Creates or truncates `path` with `mode` and writes `data`; with `sync` the
// bytes are flushed to the device before returning.
Result<void> WriteFile(const std::string& path, std::string_view data, mode_t mode,
                       bool sync = false);

// Renames `from` to `to`, replacing `to`.
Result<void> RenameFile(const std::string& from, const std::string& to);

// Flushes a folder's entries (a rename inside it) to the device.
Result<void> SyncDir(const std::string& path);

// The folder part of a path ("." when there is none).
std::string DirName(const std::string& path);
// Joins path parts with "/".
std::string JoinPath(const std::string& a, const std::string& b);

// "op path: reason" for the current errno, wrapping ErrNotExist for ENOENT.
Error SystemError(const char* op, const std::string& path, int err);

}  // namespace pickwell
