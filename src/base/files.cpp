/*
 * Wraps POSIX calls for reading, writing, replacing, locking and creating files and folders. Each
 * failure becomes an Error reading "op path: reason" through SystemError, with ErrNotExist as its
 * cause for ENOENT, so callers test for absence with Is. ReplaceFile writes a unique temporary
 * beside the target, flushes it, renames it over the target and then flushes the folder.
 * RemoveStaleTemporaries deletes leftovers that follow the same TemporaryPrefix naming. LockFile
 * hands its descriptor to a FileLock, and destroying or reassigning the FileLock closes it and so
 * drops the lock.
 */
#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/log.h"

namespace pickwell {

const Error ErrNotExist = Error::Sentinel("file does not exist");
const Error ErrTooLarge = Error::Sentinel("file too large");
const Error ErrLocked = Error::Sentinel("file locked");

// err is passed in rather than read from errno here, because callers often close a descriptor
// first and close may change errno.
Error SystemError(const char* op, const std::string& path, int err) {
  // strerror texts start with a capital; error texts here read as one phrase.
  std::string reason = std::strerror(err);
  // Example: "No such file or directory" becomes "no such file or directory", giving "open /x: no
  // such file or directory".
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  std::string message = Sprintf("%s %s: %s", op, path, reason);
  if (err == ENOENT) return Error(std::move(message), ErrNotExist);
  return Error(std::move(message));
}

Result<std::string> ReadFile(const std::string& path, size_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(SystemError("open", path, errno));
  struct stat info {};
  // The type is tested on the opened descriptor, so it is the type of the file actually read.
  // Directories, FIFOs and devices are refused.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Fail(Sprintf("read %s: not a regular file", path));
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail(SystemError("read", path, err));
    }
    if (n == 0) break;
    // Checked before appending, so data never exceeds maxBytes. A file of exactly maxBytes passes;
    // one byte more fails with ErrTooLarge as its cause.
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return Fail(
          Error(Sprintf("read %s: file is larger than %d bytes", path, maxBytes), ErrTooLarge));
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<void> MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return {};
  std::string partial;
  size_t pos = 0;
  // Walks the path one component at a time. For "/a/b" the partials are "" (skipped), "/a" and
  // "/a/b", after which pos is 5 and the loop ends. A trailing slash only retries the full path,
  // which gets EEXIST.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    partial = path.substr(0, slash);
    pos = slash + 1;
    if (partial.empty()) continue;  // leading "/"
    if (::mkdir(partial.c_str(), mode) == 0) {
      // A new folder is only durable once its parent's entry is.
      if (auto synced = SyncDir(DirName(partial)); !synced) return synced;
    } else if (errno != EEXIST) {
      return Fail(SystemError("mkdir", partial, errno));
    }
  }
  struct stat info {};
  // EEXIST also comes back for a plain file of that name, so the final stat confirms that path is
  // a folder. A file there fails with ENOTDIR's text.
  if (::stat(path.c_str(), &info) != 0) return Fail(SystemError("mkdir", path, errno));
  if (!S_ISDIR(info.st_mode)) return Fail(SystemError("mkdir", path, ENOTDIR));
  return {};
}

Result<void> MakePrivateDirs(const std::string& path) {
  if (auto made = MakeDirs(path, 0700); !made) return made;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Fail(SystemError("stat", path, errno));
  // chmod runs only when group or other bits are set; a folder already at 0700 or narrower is left
  // as it is.
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    return Fail(SystemError("chmod", path, errno));
  }
  return {};
}

std::string TemporaryPrefix(const std::string& path) {
  return path + ".tmp-";
}

Result<void> ReplaceFile(const std::string& path, std::string_view data) {
  // mkostemp rewrites the six X characters in place, so afterwards temporary holds the real name.
  std::string temporary = TemporaryPrefix(path) + "XXXXXX";
  // mkostemp creates with O_CREAT|O_EXCL and mode 0600: a name that exists
  // in any form, a symbolic link included, is never opened.
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", TemporaryPrefix(path) + "XXXXXX", errno));
  // Cleanup for failures while fd is still open: it closes fd, removes the temporary and reports
  // against the temporary's name.
  auto fail = [&](const char* op, int err) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return Fail(SystemError(op, temporary, err));
  };
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    written += static_cast<size_t>(n);
  }
  // The bytes must reach the device before the rename; otherwise a crash could leave path naming a
  // file with missing data.
  if (::fsync(fd) != 0) return fail("sync", errno);
  // close has released fd whatever it returns, so this path unlinks directly instead of through
  // the helper, which would close fd again.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return Fail(SystemError("close", temporary, err));
  }
  // When the rename fails, path is untouched and only the temporary is removed.
  if (auto renamed = RenameFile(temporary, path); !renamed) {
    ::unlink(temporary.c_str());
    return renamed;
  }
  if (auto synced = SyncDir(DirName(path)); !synced) {
    // The new file is in place and is what every reader sees; only its
    // survival of a power loss is unsure, which is no reason to report a
    // failure the caller would undo.
    Logf("files: %s", synced.error().message());
  }
  return {};
}

void RemoveStaleTemporaries(const std::string& path) {
  // readdir yields bare names, so only the base name is matched: for "dir/settings.json" the
  // prefix is "settings.json.tmp-". With no slash, npos + 1 wraps to 0 and the whole path is kept.
  std::string prefix = TemporaryPrefix(path.substr(path.find_last_of('/') + 1));
  DIR* folder = ::opendir(DirName(path).c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    // The bare ".tmp" name is where earlier versions wrote.
    bool temporary = (name.starts_with(prefix) && name.size() == prefix.size() + 6) ||
                     name == std::string_view(prefix).substr(0, prefix.size() - 1);
    // Matches either the prefix followed by exactly six characters (the mkostemp form) or the
    // prefix without its trailing '-'.
    if (temporary) {
      ::unlinkat(::dirfd(folder), entry->d_name, 0);  // a link goes, never what it names
    }
  }
  ::closedir(folder);
}

// The held descriptor is closed first, releasing its lock, before other's is taken over; other is
// left holding -1.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

Result<FileLock> LockFile(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps open from
  // waiting on a FIFO.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Fail(SystemError("open", path, errno));
  // LOCK_NB turns contention into EWOULDBLOCK instead of a wait; EINTR retries the same call.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Fail(Error(Sprintf("%s is locked", path), ErrLocked));
    return Fail(SystemError("lock", path, err));
  }
  return FileLock(fd);
}

Result<void> WriteFile(const std::string& path, std::string_view data, mode_t mode, bool sync) {
  // Writes path in place: O_TRUNC empties an existing file before the new bytes go in.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Fail(SystemError("open", path, errno));
  // An existing file keeps its old mode through O_CREAT; set it explicitly.
  ::fchmod(fd, mode);
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail(SystemError("write", path, err));
    }
    written += static_cast<size_t>(n);
  }
  // Without sync the bytes may still sit in the page cache when this returns, because close alone
  // does not flush them.
  if (sync && ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return Fail(SystemError("sync", path, err));
  }
  if (::close(fd) != 0) return Fail(SystemError("close", path, errno));
  return {};
}

Result<void> RenameFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return Fail(SystemError("rename", from + " " + to, errno));
  }
  return {};
}

Result<void> SyncDir(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", path, errno));
  // errno is saved before close, which may overwrite it.
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return Fail(SystemError("sync", path, err));
  return {};
}

std::string DirName(const std::string& path) {
  // Examples: "a" gives ".", "/a" gives "/", "a/b/c" gives "a/b" and "a/b/" gives "a/b".
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& a, const std::string& b) {
  // An empty first part yields b unchanged, and "a/" plus "b" gives "a/b" without doubling the
  // slash. b is appended as is, even when it starts with '/'.
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

}  // namespace pickwell
