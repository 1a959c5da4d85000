#include "platform/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/core/random.h"

namespace kesrow {
namespace {

int64_t faultBudget = -1;

void SetErr(int* err, int e) {
  if (err) *err = e;
}

// Writes all of data, honouring the full-disk hook.
bool WriteAll(int fd, std::string_view data, int* err) {
  size_t done = 0;
  while (done < data.size()) {
    size_t want = data.size() - done;
    if (faultBudget >= 0) {
      if (faultBudget == 0) {
        errno = ENOSPC;  // as a real full disk reports it
        SetErr(err, ENOSPC);
        return false;
      }
      if (static_cast<int64_t>(want) > faultBudget) want = static_cast<size_t>(faultBudget);
    }
    ssize_t n = ::write(fd, data.data() + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErr(err, errno);
      return false;
    }
    done += static_cast<size_t>(n);
    if (faultBudget >= 0) faultBudget -= n;
  }
  return true;
}

// Reads into buf until it is full or the file ends (from `offset`, or from the file position
// when it is negative); false on an error, with the count read so far in *done.
bool ReadFully(int fd, char* buf, size_t len, int64_t offset, size_t* done, int* err) {
  *done = 0;
  while (*done < len) {
    ssize_t n = offset < 0 ? ::read(fd, buf + *done, len - *done)
                           : ::pread(fd, buf + *done, len - *done,
                                     static_cast<off_t>(offset + static_cast<int64_t>(*done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErr(err, errno);
      return false;
    }
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

void SyncFolderOf(const std::string& path) {
  std::string dir = DirName(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  std::string data;
  // Read straight into a string of the file's size; what a growing file adds after that
  // comes through the buffer below.
  size_t done = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.resize(static_cast<size_t>(st.st_size));
  if (!ReadFully(fd, data.data(), data.size(), -1, &done, err)) {
    ::close(fd);
    return false;
  }
  data.resize(done);
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErr(err, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  out.swap(data);
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, int* err) {
  PendingFile f;
  return f.Prepare(path, data, err) && f.Commit(err);
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  tmp_.clear();
}

namespace {

bool kernelCopyAllowed = true;

// Opens a new temporary file beside path with the mode of the file it will replace (new
// files are private); -1 with *err set when none can be made.
int OpenTempBeside(const std::string& path, std::string& tmp, int* err) {
  mode_t mode = 0600;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random().Next());
    tmp = path + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetErr(err, errno);
    return -1;
  }
  ::fchmod(fd, mode);
  return fd;
}

// Flushes and closes the temporary file written so far (ok: every write succeeded); the
// file is removed when anything failed.
bool FinishTemp(int fd, const std::string& tmp, bool ok, int* err) {
  if (ok && ::fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    SetErr(err, errno);
    ok = false;
  }
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Errors by which copy_file_range says it cannot serve these two files at all.
bool KernelCopyUnsupported(int e) {
  return e == ENOSYS || e == EXDEV || e == EINVAL || e == EOPNOTSUPP;
}

// Copies `length` bytes at `offset` of `from` to the file position of `to`, honouring the
// full-disk hook. *kernel turns false once the kernel copy proved unsupported; `buf` is the
// piece buffer of the fallback.
bool CopyBytes(int from, int64_t offset, int to, int64_t length, bool* kernel, std::string& buf,
               int* err) {
  while (length > 0) {
    int64_t want = std::min<int64_t>(length, int64_t{1} << 30);
    if (faultBudget >= 0) {
      if (faultBudget == 0) {
        errno = ENOSPC;
        SetErr(err, ENOSPC);
        return false;
      }
      want = std::min(want, faultBudget);
    }
    if (*kernel) {
      off_t in = static_cast<off_t>(offset);
      ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(want), 0);
      if (n > 0) {
        offset += n;
        length -= n;
        if (faultBudget >= 0) faultBudget -= n;
        continue;
      }
      if (n == 0) {  // the source ends inside the range
        SetErr(err, EIO);
        return false;
      }
      if (errno == EINTR) continue;
      if (!KernelCopyUnsupported(errno)) {
        SetErr(err, errno);
        return false;
      }
      *kernel = false;
    }
    if (buf.empty()) buf.resize(size_t{1} << 20);
    size_t piece = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buf.size())));
    size_t got = 0;
    if (!ReadFully(from, buf.data(), piece, offset, &got, err)) return false;
    if (got < piece) {
      SetErr(err, EIO);
      return false;
    }
    if (!WriteAll(to, std::string_view(buf.data(), got), err)) return false;
    offset += static_cast<int64_t>(got);
    length -= static_cast<int64_t>(got);
  }
  return true;
}

}  // namespace

bool PendingFile::Prepare(const std::string& path, std::string_view data, int* err) {
  Discard();
  std::string tmp;
  int fd = OpenTempBeside(path, tmp, err);
  if (fd < 0) return false;
  if (!FinishTemp(fd, tmp, WriteAll(fd, data, err), err)) return false;
  path_ = path;
  tmp_ = tmp;
  return true;
}

bool PendingFile::PrepareFromRanges(const std::string& path, const std::string& source,
                                    std::span<const ByteRange> ranges, const FileStamp* expect,
                                    int* err) {
  Discard();
  int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  if (::fstat(from, &st) != 0) {
    SetErr(err, errno);
    ::close(from);
    return false;
  }
  if (expect) {
    if (!(StampOf(st) == *expect)) {
      SetErr(err, ESTALE);
      ::close(from);
      return false;
    }
  }
  std::string tmp;
  int fd = OpenTempBeside(path, tmp, err);
  if (fd < 0) {
    ::close(from);
    return false;
  }
  bool kernel = kernelCopyAllowed;
  std::string buf;
  bool ok = true;
  for (const ByteRange& r : ranges) {
    if (r.offset < 0 || r.length < 0) {
      SetErr(err, EINVAL);
      ok = false;
    }
    if (!(ok = ok && CopyBytes(from, r.offset, fd, r.length, &kernel, buf, err))) break;
  }
  ::close(from);
  if (!FinishTemp(fd, tmp, ok, err)) return false;
  path_ = path;
  tmp_ = tmp;
  return true;
}

bool PendingFile::Commit(int* err) {
  if (tmp_.empty()) {
    SetErr(err, EINVAL);
    return false;
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    SetErr(err, errno);
    Discard();
    return false;
  }
  tmp_.clear();
  SyncFolderOf(path_);
  return true;
}

bool AppendToFile(const std::string& path, std::string_view data, bool sync, int* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  bool ok = WriteAll(fd, data, err);
  if (ok && sync && ::fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  // A failed append leaves no partial tail behind.
  if (!ok && before >= 0) (void)!::ftruncate(fd, before);
  ::close(fd);
  return ok;
}

bool ReadFileRange(const std::string& path, int64_t offset, size_t length, std::string& out,
                   int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  std::string data(length, '\0');
  size_t done = 0;
  bool ok = ReadFully(fd, data.data(), length, offset, &done, err);
  ::close(fd);
  if (!ok) return false;
  data.resize(done);
  out.swap(data);
  return true;
}

bool ReadFileInPieces(const std::string& path, int64_t offset, size_t chunk,
                      const std::function<bool(int64_t offset, std::string_view bytes)>& piece,
                      int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  std::string buf(chunk ? chunk : 1, '\0');
  for (;;) {
    size_t n = 0;
    if (!ReadFully(fd, buf.data(), buf.size(), offset, &n, err)) {
      ::close(fd);
      return false;
    }
    if (n == 0 || !piece(offset, std::string_view(buf.data(), n))) break;
    offset += static_cast<int64_t>(n);
  }
  ::close(fd);
  return true;
}

bool WriteFileAt(const std::string& path, int64_t offset, std::string_view data, bool sync,
                 int* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || offset < 0 ||
      offset + static_cast<int64_t>(data.size()) > static_cast<int64_t>(st.st_size)) {
    SetErr(err, EINVAL);
    ::close(fd);
    return false;
  }
  // An in-place write is all or nothing: half a new value over an old one is worse than
  // either.
  if (faultBudget >= 0 && faultBudget < static_cast<int64_t>(data.size())) {
    errno = ENOSPC;
    SetErr(err, ENOSPC);
    ::close(fd);
    return false;
  }
  bool ok = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
  if (!ok) SetErr(err, errno);
  ok = ok && WriteAll(fd, data, err);
  if (ok && sync && ::fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}

bool TruncateFile(const std::string& path, int64_t size, int* err) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
    SetErr(err, errno);
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileStamp StatFile(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return FileStamp{};
  return StampOf(st);
}

bool MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    if (!partial.empty() && !IsDirectory(partial)) {
      if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    pos = next + 1;
  }
  return IsDirectory(path);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameNoReplace(const std::string& from, const std::string& to, int* err) {
  // link() refuses an existing target; the old name goes only once the new one stands.
  if (::link(from.c_str(), to.c_str()) != 0) {
    int e = errno;
    if (e == EEXIST) {
      SetErr(err, e);
      return false;
    }
    // File systems without hard links: check, then rename.
    if (FileExists(to)) {
      SetErr(err, EEXIST);
      return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
      SetErr(err, errno);
      return false;
    }
    return true;
  }
  ::unlink(from.c_str());
  SyncFolderOf(to);
  return true;
}

bool CreateNewFile(const std::string& path, std::initializer_list<std::string_view> pieces,
                   unsigned mode, int* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  bool ok = true;
  for (std::string_view piece : pieces)
    if (!(ok = WriteAll(fd, piece, err))) break;
  if (::close(fd) != 0 && ok) {
    SetErr(err, errno);
    ok = false;
  }
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string WithTrailingSlash(std::string folder) {
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
    folder.pop_back();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void SetWriteFaultAfter(int64_t bytes) { faultBudget = bytes; }

void SetKernelCopyAllowed(bool allowed) { kernelCopyAllowed = allowed; }

}  // namespace kesrow
