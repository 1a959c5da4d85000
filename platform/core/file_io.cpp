/*
 * Wraps POSIX file calls for whole and ranged reads, appends, in-place writes, truncation and
 * replacement through a temporary file beside the target. PendingFile writes and fsyncs that
 * temporary file, and on Commit renames it over the name and syncs the folder. Every call that
 * changes the disk first passes Event. While the test-only power-loss model runs, each change is
 * also mirrored into a per-path record of synced content plus pending ops, so that ApplyPowerLoss
 * can rewrite the disk as a crash might leave it. Process-wide switches, shared globals without
 * locking, inject a full disk, failing in-place writes, no-op fsyncs or no kernel copy.
 */
#include "platform/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "platform/core/random.h"

namespace kesrow {
namespace {

// Bytes still allowed before writes fail with ENOSPC; negative means no limit. WriteAll and
// CopyBytes shorten their writes to it and count it down, and WriteFileAt refuses any piece larger
// than what remains.
int64_t faultBudget = -1;

void SetErr(int* err, int e) {
  if (err) *err = e;
}

// When set, Fsync reports success without syncing and StartWriteback does nothing.
bool syncsStubbed = false;

int Fsync(int fd) { return syncsStubbed ? 0 : ::fsync(fd); }

// ---- the power-loss model (tests only; every hook is a no-op while it is off) ----

struct ModelOp {
  int64_t offset = 0;       // a write at offset, or a truncation to it
  std::string data;
  bool truncate = false;
  bool whole = false;       // an in-place overwrite: kept all or nothing
};
// A name's state since its folder was last synced. DurableOf picks what would survive: old while
// linkPending, otherwise synced.
struct ModelFile {
  bool exists = false;             // the name exists now
  bool linkPending = false;        // created, renamed over or removed since its folder's sync
  std::optional<std::string> old;  // what the name holds after a loss while linkPending
  bool temp = false;               // the temporary half of a replacement
  std::string synced;              // the content as of its last sync
  std::vector<ModelOp> ops;        // changes since
};
// events counts every Event call while the model is on, and the call whose index equals cutAt
// fails. After that, lost stays true, so every later change fails too, as after a power cut.
struct PowerModel {
  bool on = false, lost = false;
  int64_t cutAt = -1, events = 0;
  std::map<std::string, ModelFile> files;
} model;

// One change or sync: false (EIO) from the cut on.
bool Event(int* err) {
  if (!model.on) return true;
  // This is a post-increment: with cutAt 2, calls 0 and 1 pass, and call 2 and all later calls
  // fail with EIO.
  if (model.lost || model.events++ == model.cutAt) {
    model.lost = true;
    errno = EIO;
    SetErr(err, EIO);
    return false;
  }
  return true;
}

// Replays one op onto content but keeps only the first keep bytes of a write, which is how a torn
// write is modelled. A write past the end pads with NUL bytes first: "ab" with "xy" written at 4
// becomes "ab\0\0xy".
void ApplyOp(std::string& content, const ModelOp& op, size_t keep) {
  if (op.truncate) {
    content.resize(static_cast<size_t>(op.offset));
    return;
  }
  size_t at = static_cast<size_t>(op.offset);
  if (content.size() < at) content.resize(at, '\0');
  std::string_view part = std::string_view(op.data).substr(0, keep);
  // Grows content only when the write ends beyond it, so a write inside the file overwrites bytes
  // without extending it.
  if (content.size() < at + part.size()) content.resize(at + part.size());
  content.replace(at, part.size(), part);
}

// The model's record of a file, begun with its present content taken as synced.
ModelFile& Seen(const std::string& path) {
  // The disk is read only the first time a path is seen. Later calls return the recorded state
  // even if the real file has changed since.
  auto it = model.files.find(path);
  if (it != model.files.end()) return it->second;
  ModelFile f;
  std::string text;
  if (ReadWholeFile(path, text)) {
    f.exists = true;
    f.synced = std::move(text);
  }
  return model.files.emplace(path, std::move(f)).first->second;
}

// Before a change that may create the file: the record, and whether it is a creation.
ModelFile* ModelBefore(const std::string& path, bool* creates) {
  // Null when the model is off, which ModelChange takes as nothing to record.
  if (!model.on) return nullptr;
  ModelFile& f = Seen(path);
  *creates = !f.exists;
  return &f;
}

void ModelCreated(ModelFile& f) {
  // If the name already has a pending link, its old durable content stays. Otherwise the name had
  // no durable content before this creation.
  if (!f.linkPending) f.old = std::nullopt;
  f.exists = f.linkPending = true;
  f.synced.clear();
  f.ops.clear();
}

// created marks the first op on a new file, so the record is reset before the op is appended.
void ModelChange(ModelFile* f, bool created, ModelOp op) {
  if (!f) return;
  if (created) ModelCreated(*f);
  f->ops.push_back(std::move(op));
}

void ModelSynced(const std::string& path) {
  if (!model.on) return;
  ModelFile& f = Seen(path);
  // A sync makes every pending op durable by replaying each one in full onto synced.
  for (const ModelOp& op : f.ops) ApplyOp(f.synced, op, op.data.size());
  f.ops.clear();
}

// The durable state of a name as it stands (its synced content).
std::optional<std::string> DurableOf(const ModelFile& f) {
  // While the folder entry itself is not yet durable, a loss shows old, whatever the file's
  // content is.
  if (f.linkPending) return f.old;
  if (!f.exists) return std::nullopt;
  return f.synced;
}

void ModelRenamed(const std::string& from, const std::string& to) {
  if (!model.on) return;
  // src is a copy because from is erased at the end.
  ModelFile src = Seen(from);
  ModelFile& dst = Seen(to);
  // Whatever was durable at the destination stays what a loss would show until its folder is
  // synced.
  std::optional<std::string> old = DurableOf(dst);
  dst.exists = dst.linkPending = true;
  dst.old = std::move(old);
  // The renamed file is a real name now, so ApplyPowerLoss no longer drops it as a temporary file.
  dst.temp = false;
  dst.synced = std::move(src.synced);
  dst.ops = std::move(src.ops);
  model.files.erase(from);
}

void ModelRemoved(const std::string& path) {
  if (!model.on) return;
  ModelFile& f = Seen(path);
  // Removing a name the model sees as absent records nothing.
  if (!f.exists) return;
  // Only the first pending change captures old. Later changes keep the content that was durable at
  // the last folder sync.
  if (!f.linkPending) f.old = f.synced;
  f.linkPending = true;
  f.exists = false;
  f.synced.clear();
  f.ops.clear();
}

// Clears pending links only for names whose DirName equals dir exactly. Records of removed names
// are dropped once the removal is durable.
void ModelFolderSynced(const std::string& dir) {
  if (!model.on) return;
  for (auto it = model.files.begin(); it != model.files.end();) {
    ModelFile& f = it->second;
    if (DirName(it->first) == dir && f.linkPending) {
      f.linkPending = false;
      f.old = std::nullopt;
      if (!f.exists) {
        it = model.files.erase(it);
        continue;
      }
    }
    ++it;
  }
}

// Writes all of data, honouring the full-disk hook.
bool WriteAll(int fd, std::string_view data, int* err) {
  // Loops because write may take fewer bytes than asked, and retries on EINTR. With a budget of 3
  // and 10 bytes, the first round writes 3 and the budget reaches 0. The next round then fails
  // with ENOSPC, leaving 3 bytes in the file.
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
    // A non-negative offset uses pread at offset plus the bytes done so far, which leaves the file
    // position untouched.
    ssize_t n = offset < 0 ? ::read(fd, buf + *done, len - *done)
                           : ::pread(fd, buf + *done, len - *done,
                                     static_cast<off_t>(offset + static_cast<int64_t>(*done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErr(err, errno);
      return false;
    }
    // End of file stops early and still returns true; callers compare *done with len to detect a
    // short read.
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
  // Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace

bool SyncFolderOf(const std::string& path) {
  if (!Event(nullptr)) return false;
  std::string dir = DirName(path);
  // An empty DirName, meaning a bare name, stands for the current folder. Syncing the folder is
  // what makes renames, creations and removals in it durable, so the model clears pending links
  // only when the sync succeeds.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = Fsync(fd) == 0;
  ::close(fd);
  if (ok) ModelFolderSynced(dir);
  return ok;
}

bool SyncFile(const std::string& path, int* err) {
  if (!Event(err)) return false;
  // A read-only descriptor is enough, since fsync still flushes the file's data through it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  bool ok = Fsync(fd) == 0;
  if (!ok) SetErr(err, errno);
  ::close(fd);
  if (ok) ModelSynced(path);
  return ok;
}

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
  // The fstat size is only a first guess. A file that shrank leaves done below it and is cut back,
  // and a file that grew is finished by the loop below.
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
  // out is replaced only on success, so a failed read leaves the caller's string as it was.
  out.swap(data);
  return true;
}

// Any temporary file left over is removed by PendingFile's destructor.
bool WriteFileAtomic(const std::string& path, std::string_view data, int* err) {
  PendingFile f;
  return f.Prepare(path, data, err) && f.Commit(err);
}

bool WriteFileAtomicInPieces(const std::string& path, const PieceProducer& produce, int* err) {
  PendingFile f;
  return f.PrepareInPieces(path, produce, err) && f.Commit(err);
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
  // Clearing tmp_ makes a second Discard, such as the destructor's, do nothing.
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  tmp_.clear();
}

namespace {

// The starting choice for each PrepareFromRanges; false forces the read/write fallback in
// CopyBytes.
bool kernelCopyAllowed = true;

// Opens a new temporary file beside path with the mode of the file it will replace (new
// files are private); -1 with *err set when none can be made.
int OpenTempBeside(const std::string& path, std::string& tmp, int* err) {
  mode_t mode = 0600;
  struct stat st{};
  // A replaced file keeps all its permission bits (07777); a new file gets 0600.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (!Event(err)) return -1;
  int fd = -1;
  // Tries up to 100 random names. O_EXCL refuses a name that is already taken, and O_NOFOLLOW
  // refuses a symlink at that name. Any error other than EEXIST stops the attempts at once.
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

// Records a temporary file's content in the power-loss model (tests only).
void ModelTemp(const std::string& tmp, std::string_view data) {
  // The whole content becomes one unsynced write at offset 0, and temp marks the file to vanish on
  // a loss.
  if (!model.on) return;
  ModelFile& f = Seen(tmp);
  ModelCreated(f);
  f.temp = true;
  f.ops.push_back({0, std::string(data)});
}

// The same for a temporary file written by parts: read back whole (tests only).
bool ModelWrittenTemp(const std::string& tmp, int* err) {
  if (!model.on) return true;
  std::string written;
  // Reads the written file back so the model holds exactly what reached the disk.
  if (!ReadWholeFile(tmp, written, err)) return false;
  ModelTemp(tmp, written);
  return true;
}

// Flushes and closes the temporary file written so far (ok: every write succeeded); the
// file is removed when anything failed.
bool FinishTemp(int fd, const std::string& tmp, bool ok, int* err) {
  // Each step runs only while ok holds, but the descriptor is always closed and a failed file is
  // unlinked, so on false the caller is left with nothing to clean up.
  if (ok && !Event(err)) ok = false;
  if (ok && Fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  if (ok) ModelSynced(tmp);
  // A close error after a good fsync also counts as a failure.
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

// Starts writing the last `length` bytes copied to `fd` out to the disk while the copy goes
// on, so that the flush which follows waits for less. Only the flush makes them durable.
void StartWriteback(int fd, int64_t length) {
  if (syncsStubbed || length <= 0) return;
  off_t end = ::lseek(fd, 0, SEEK_CUR);
  // Writeback starts only when at least length bytes lie before the current position. With the
  // position at 12 MiB and length 8 MiB, bytes 4 MiB to 12 MiB are started. Errors are ignored,
  // since only the later fsync counts.
  if (end >= length) ::sync_file_range(fd, end - length, length, SYNC_FILE_RANGE_WRITE);
}

// Copies `length` bytes at `offset` of `from` to the file position of `to`, honouring the
// full-disk hook. *kernel turns false once the kernel copy proved unsupported; `buf` is the
// piece buffer of the fallback.
bool CopyBytes(int from, int64_t offset, int to, int64_t length, bool* kernel, std::string& buf,
               int* err) {
  while (length > 0) {
    // In pieces, each sent on to the disk at once (see StartWriteback).
    int64_t want = std::min<int64_t>(length, int64_t{8} << 20);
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
      // The source offset is passed by pointer, so the source position is untouched. The
      // destination advances at its file position, which is what StartWriteback reads.
      ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(want), 0);
      if (n > 0) {
        offset += n;
        length -= n;
        if (faultBudget >= 0) faultBudget -= n;
        StartWriteback(to, n);
        continue;
      }
      if (n == 0) {  // the source ends inside the range
        SetErr(err, EIO);
        return false;
      }
      if (errno == EINTR) continue;
      // ENOSYS, EXDEV, EINVAL or EOPNOTSUPP switch to the buffer for this range and every later
      // range of the same copy; any other error fails the copy.
      if (!KernelCopyUnsupported(errno)) {
        SetErr(err, errno);
        return false;
      }
      *kernel = false;
    }
    // The 1 MiB buffer is allocated on the first fallback and reused for later ranges.
    if (buf.empty()) buf.resize(size_t{1} << 20);
    size_t piece = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buf.size())));
    size_t got = 0;
    if (!ReadFully(from, buf.data(), piece, offset, &got, err)) return false;
    // A source shorter than the range is an EIO error, not a shorter copy.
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

// Leaves a synced temporary file beside path and records both names; nothing at path changes until
// Commit. On failure no temporary file is left and tmp_ stays empty.
bool PendingFile::Prepare(const std::string& path, std::string_view data, int* err) {
  Discard();
  std::string tmp;
  int fd = OpenTempBeside(path, tmp, err);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, err);
  if (ok) ModelTemp(tmp, data);
  if (!FinishTemp(fd, tmp, ok, err)) return false;
  path_ = path;
  tmp_ = tmp;
  return true;
}

bool PendingFile::PrepareInPieces(const std::string& path, const PieceProducer& produce,
                                  int* err) {
  Discard();
  std::string tmp;
  int fd = OpenTempBeside(path, tmp, err);
  if (fd < 0) return false;
  constexpr size_t kBuffer = size_t{1} << 20;
  std::string buf;
  buf.reserve(kBuffer);
  bool ok = true;
  // Small pieces collect in a 1 MiB buffer that is flushed when the next piece would overflow it.
  // A piece of 1 MiB or more is written straight after the flushed buffer, so order is kept. With
  // two 600 KiB pieces, the second flushes the first and is then buffered. After a failure, later
  // pieces are ignored because produce keeps calling.
  produce([&](std::string_view piece) {
    if (!ok) return;
    if (buf.size() + piece.size() > kBuffer) {
      ok = WriteAll(fd, buf, err);
      buf.clear();
    }
    if (!ok) return;
    if (piece.size() >= kBuffer)
      ok = WriteAll(fd, piece, err);
    else
      buf.append(piece);
  });
  ok = ok && WriteAll(fd, buf, err);
  ok = ok && ModelWrittenTemp(tmp, err);
  if (!FinishTemp(fd, tmp, ok, err)) return false;
  path_ = path;
  tmp_ = tmp;
  return true;
}

// Builds the new file from the ranges of source, concatenated in order. With expect, the opened
// source must match the stamp (device, inode, size and mtime), or the call fails with ESTALE
// before anything is copied.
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
    // A negative offset or length fails the whole copy with EINVAL; the break below follows
    // because ok is now false.
    if (r.offset < 0 || r.length < 0) {
      SetErr(err, EINVAL);
      ok = false;
    }
    if (!(ok = ok && CopyBytes(from, r.offset, fd, r.length, &kernel, buf, err))) break;
  }
  ::close(from);
  // The source is already closed here, on success and on failure alike.
  ok = ok && ModelWrittenTemp(tmp, err);
  if (!FinishTemp(fd, tmp, ok, err)) return false;
  path_ = path;
  tmp_ = tmp;
  return true;
}

// Needs a successful Prepare first. The rename swaps the content at path all or nothing, and
// *durable reports whether the folder sync after it succeeded. A failed folder sync still returns
// true, since the new content is already in place.
bool PendingFile::Commit(int* err, bool* durable) {
  if (durable) *durable = false;
  if (tmp_.empty()) {
    SetErr(err, EINVAL);
    return false;
  }
  // On failure the temporary file is removed, so the PendingFile must be prepared again before
  // another Commit.
  if (!Event(err) || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
    SetErr(err, errno);
    Discard();
    return false;
  }
  ModelRenamed(tmp_, path_);
  // tmp_ is cleared before the folder sync so that the destructor cannot unlink what is now path.
  tmp_.clear();
  const bool synced = SyncFolderOf(path_);
  if (durable) *durable = synced;
  return true;
}

bool AppendToFile(const std::string& path, std::string_view data, bool sync, int* err) {
  return AppendToFile(path, std::span<const std::string_view>(&data, 1), sync, err);
}

bool AppendToFile(const std::string& path, std::span<const std::string_view> pieces, bool sync,
                  int* err) {
  if (!Event(err)) return false;
  bool creates = false;
  ModelFile* mf = ModelBefore(path, &creates);
  // A missing file is created with mode 0600, and O_APPEND places every write at the end.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  // The size before writing is where the model places the append and where a failed append is cut
  // back to; -1 skips the cut.
  off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  bool ok = true;
  for (std::string_view piece : pieces)
    if (!(ok = WriteAll(fd, piece, err))) break;
  // The model's copy of the bytes is made only while the model runs.
  if (ok && mf) {
    std::string data;
    for (std::string_view piece : pieces) data += piece;
    ModelChange(mf, creates, {static_cast<int64_t>(before), std::move(data)});
  }
  // Without sync the bytes stay pending in the model, so a simulated loss may drop them.
  if (ok && sync && !Event(err)) ok = false;
  if (ok && sync && Fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  if (ok && sync) ModelSynced(path);
  // A failed append leaves no partial tail behind.
  if (!ok && before >= 0) (void)!::ftruncate(fd, before);
  ::close(fd);
  return ok;
}

bool ReadFileRange(const std::string& path, int64_t offset, size_t length, std::string& out,
                   int* err) {
  std::string data;
  if (!AppendFileRange(path, offset, length, data, err)) return false;
  out.swap(data);
  return true;
}

// Grows out by length up front and reads into that tail. On success out is cut to what was read:
// 100 bytes asked at offset 950 of a 1000-byte file append only 50. On error out gets back its old
// size.
bool AppendFileRange(const std::string& path, int64_t offset, size_t length, std::string& out,
                     int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  const size_t before = out.size();
  out.resize(before + length);
  size_t done = 0;
  bool ok = ReadFully(fd, out.data() + before, length, offset, &done, err);
  ::close(fd);
  out.resize(ok ? before + done : before);
  return ok;
}

bool ReadFileInPieces(const std::string& path, int64_t offset, size_t chunk,
                      const std::function<bool(int64_t offset, std::string_view bytes)>& piece,
                      int* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  // A chunk of 0 is treated as 1 byte so that the loop still advances.
  std::string buf(chunk ? chunk : 1, '\0');
  for (;;) {
    size_t n = 0;
    if (!ReadFully(fd, buf.data(), buf.size(), offset, &n, err)) {
      ::close(fd);
      return false;
    }
    // Ends at end of file or when the callback returns false, and both cases return true.
    if (n == 0 || !piece(offset, std::string_view(buf.data(), n))) break;
    offset += static_cast<int64_t>(n);
  }
  ::close(fd);
  return true;
}

bool WriteFileAt(const std::string& path, int64_t offset, std::string_view data, bool sync,
                 int* err) {
  const PlacedBytes one[] = {{offset, data}};
  return WriteFileAt(path, one, sync, err);
}

namespace {
bool inPlaceWritesFail = false;
}  // namespace

void SetInPlaceWritesFail(bool fail) { inPlaceWritesFail = fail; }

// Overwrites bytes inside an existing file only: each piece must lie within the size at open, so
// the file never grows. Each piece after the first counts as one more Event, so the power model
// can cut between pieces.
bool WriteFileAt(const std::string& path, std::span<const PlacedBytes> pieces, bool sync,
                 int* err) {
  if (!Event(err)) return false;
  if (inPlaceWritesFail) {
    SetErr(err, EIO);
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    SetErr(err, errno);
    return false;
  }
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) SetErr(err, errno);
  for (size_t k = 0; ok && k < pieces.size(); ++k) {
    const PlacedBytes& piece = pieces[k];
    if (k > 0 && !(ok = Event(err))) break;
    if (piece.offset < 0 ||
        piece.offset + static_cast<int64_t>(piece.data.size()) > static_cast<int64_t>(st.st_size)) {
      SetErr(err, EINVAL);
      ok = false;
      break;
    }
    // An in-place write is all or nothing: half a new value over an old one is worse than
    // either.
    if (faultBudget >= 0 && faultBudget < static_cast<int64_t>(piece.data.size())) {
      errno = ENOSPC;
      SetErr(err, ENOSPC);
      ok = false;
      break;
    }
    ok = ::lseek(fd, static_cast<off_t>(piece.offset), SEEK_SET) >= 0;
    if (!ok) SetErr(err, errno);
    ok = ok && WriteAll(fd, piece.data, err);
    // Recorded as whole, so ApplyPowerLoss keeps it entirely or not at all.
    if (ok && model.on)
      ModelChange(&Seen(path), false, {piece.offset, std::string(piece.data), false, true});
  }
  if (ok && sync && !Event(err)) ok = false;
  if (ok && sync && Fsync(fd) != 0) {
    SetErr(err, errno);
    ok = false;
  }
  if (ok && sync) ModelSynced(path);
  ::close(fd);
  return ok;
}

bool TruncateFile(const std::string& path, int64_t size, int* err) {
  if (!Event(err)) return false;
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
    SetErr(err, errno);
    return false;
  }
  // There is no fsync here, so the model keeps the truncation pending.
  if (model.on) ModelChange(&Seen(path), false, {size, {}, true});
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  // lstat, so a dangling symlink counts as existing; IsRegularFile and IsDirectory follow links
  // instead.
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
  // A path that cannot be stat'ed gives a default FileStamp.
  if (::stat(path.c_str(), &st) != 0) return FileStamp{};
  return StampOf(st);
}

// Creates each prefix that ends before a slash, in turn: for "a/b/c" it tries "a", then "a/b",
// then "a/b/c". A leading slash gives an empty first prefix, which is skipped. EEXIST is
// tolerated, and the final check still fails if the path names a file.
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

bool RemoveFile(const std::string& path) {
  if (!Event(nullptr)) return false;
  // The path is seen before the unlink, so the model captures the content that the removal makes
  // pending.
  if (model.on) Seen(path);
  if (::unlink(path.c_str()) != 0) return false;
  ModelRemoved(path);
  return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to, int* err) {
  if (!Event(err)) return false;
  if (model.on) {
    Seen(from);
    Seen(to);
  }
  // link() refuses an existing target; the old name goes only once the new one stands.
  if (::link(from.c_str(), to.c_str()) != 0) {
    // Any error other than EEXIST is taken to mean the file system has no hard links.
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
    ModelRenamed(from, to);
    return true;
  }
  ::unlink(from.c_str());
  ModelRenamed(from, to);
  SyncFolderOf(to);
  return true;
}

// O_EXCL fails when the name already exists, and a write or close error removes the partly written
// file. No fsync is done.
bool CreateNewFile(const std::string& path, std::initializer_list<std::string_view> pieces,
                   unsigned mode, int* err) {
  if (!Event(err)) return false;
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
  if (ok && model.on) {
    ModelFile& f = Seen(path);
    ModelCreated(f);
    std::string all;
    for (std::string_view piece : pieces) all.append(piece);
    f.ops.push_back({0, std::move(all)});
  }
  return ok;
}

// "a/b" gives "a", "/a" gives "/", and "a" gives the empty text.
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

// Backslashes become slashes, doubled trailing slashes collapse to one, and a slash is added when
// missing: "a\b\\" becomes "a/b/", and "" becomes "/".
std::string WithTrailingSlash(std::string folder) {
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
    folder.pop_back();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A negative value removes the limit.
void SetWriteFaultAfter(int64_t bytes) { faultBudget = bytes; }

void SetKernelCopyAllowed(bool allowed) { kernelCopyAllowed = allowed; }
void SetSyncsStubbed(bool stubbed) { syncsStubbed = stubbed; }

// Resets every record. Events count from 0, so cutAt 0 fails the first change, and a negative
// cutAt never cuts.
void StartPowerLossModel(int64_t cutAt) {
  model = PowerModel{};
  model.on = true;
  model.cutAt = cutAt;
}

int64_t PowerLossEvents() { return model.events; }
bool PowerLost() { return model.lost; }

void StopPowerLossModel() { model = PowerModel{}; }

// Rewrites every recorded path as a crash could leave it, then leaves the model off. Temporary
// files vanish, names with pending links fall back to old, and existing files keep synced plus a
// prefix of their pending ops chosen by keep. Random draws that prefix from seed and may tear the
// next plain write at a random length.
void ApplyPowerLoss(PowerLossKeeps keep, uint32_t seed) {
  std::mt19937 rng(seed);
  std::map<std::string, ModelFile> files = std::move(model.files);
  model = PowerModel{};  // the writes below are the disk's, not the program's
  for (auto& [path, f] : files) {
    std::optional<std::string> content;
    if (f.temp) {
      content = std::nullopt;
    } else if (f.linkPending) {
      content = f.old;
    } else if (f.exists) {
      content = f.synced;
      // With 3 pending ops, Random keeps 0 to 3 whole ops.
      size_t whole = keep == PowerLossKeeps::Nothing      ? 0
                     : keep == PowerLossKeeps::Everything ? f.ops.size()
                                                          : rng() % (f.ops.size() + 1);
      for (size_t i = 0; i < whole; ++i) ApplyOp(*content, f.ops[i], f.ops[i].data.size());
      if (keep == PowerLossKeeps::Random && whole < f.ops.size()) {
        const ModelOp& next = f.ops[whole];
        if (!next.truncate && !next.whole && !next.data.empty())
          ApplyOp(*content, next, rng() % next.data.size());
      }
    }
    ::unlink(path.c_str());
    // Every path was unlinked above, so a name with no content stays absent and the rest are
    // rewritten from scratch with mode 0600.
    if (!content) continue;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    (void)!WriteAll(fd, *content, nullptr);
    ::close(fd);
  }
}

// Reads the rchar line of /proc/self/io, the bytes this process has passed through read calls; -1
// when the file or line is missing.
int64_t BytesReadSoFar() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  char key[64];
  long long value = 0;
  int64_t read = -1;
  while (std::fscanf(io, "%63s %lld", key, &value) == 2)
    if (std::string_view(key) == "rchar:") {
      read = value;
      break;
    }
  std::fclose(io);
  return read;
}

}  // namespace kesrow
