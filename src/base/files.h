// File-system helpers with the error texts the user sees, in the form
// "open /path/settings.json: permission denied".
//
// Thread safety: the functions keep no state; callers serialise writes to one
// path themselves.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pickwell {

// Wrapped (as cause) by every failure caused by a missing file or folder.
extern const Error ErrNotExist;

// Reads a whole file; fails when it holds more than `maxBytes`.
Result<std::string> ReadFile(const std::string& path, size_t maxBytes = size_t(1) << 30);

// Creates `path` and missing parents with `mode` (existing folders are kept
// as they are).
Result<void> MakeDirs(const std::string& path, mode_t mode);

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
