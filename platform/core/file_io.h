// File access for everything that holds user data. Whole-file writes go to a temporary
// file in the same folder, are flushed and renamed over the old one; appends write only
// the new bytes. Nothing is deleted before its replacement is on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kesrow {

struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = -1;        // -1: no such file
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// A stretch of a file's bytes.
struct ByteRange {
  int64_t offset = 0, length = 0;
};

// On failure these return false and, when given, set *err to the errno value.
bool ReadWholeFile(const std::string& path, std::string& out, int* err = nullptr);
bool WriteFileAtomic(const std::string& path, std::string_view data, int* err = nullptr);
// A content made a piece at a time: `produce` hands each piece to the sink it is given, in
// order (pieces after a failed write are ignored).
using PieceProducer = std::function<void(const std::function<void(std::string_view)>&)>;
// As WriteFileAtomic, the content written as it is made, a megabyte at a time: a big content
// is never held whole.
bool WriteFileAtomicInPieces(const std::string& path, const PieceProducer& produce,
                             int* err = nullptr);
bool AppendToFile(const std::string& path, std::string_view data, bool sync = true,
                  int* err = nullptr);
// The same for bytes given in pieces, written in order with one open, flush and (on failure)
// truncation, so a caller need not join them first.
bool AppendToFile(const std::string& path, std::span<const std::string_view> pieces,
                  bool sync = true, int* err = nullptr);
// Reads up to `length` bytes from `offset` (fewer at the end of the file).
bool ReadFileRange(const std::string& path, int64_t offset, size_t length, std::string& out,
                   int* err = nullptr);
// The same, appended to what `out` holds.
bool AppendFileRange(const std::string& path, int64_t offset, size_t length, std::string& out,
                     int* err = nullptr);
// Reads a file from `offset` to its end in pieces of at most `chunk` bytes (one buffer, used
// again for every piece) and hands each to `piece` with its offset; stops early when
// `piece` returns false. False when the file cannot be read.
bool ReadFileInPieces(const std::string& path, int64_t offset, size_t chunk,
                      const std::function<bool(int64_t offset, std::string_view bytes)>& piece,
                      int* err = nullptr);
// Overwrites bytes in place inside an existing file (never creates or extends it).
bool WriteFileAt(const std::string& path, int64_t offset, std::string_view data, bool sync = true,
                 int* err = nullptr);
// The same for several places of one file, in the order given, with one flush at the end.
// A failure may leave the earlier places written.
struct PlacedBytes {
  int64_t offset = 0;
  std::string_view data;
};
bool WriteFileAt(const std::string& path, std::span<const PlacedBytes> pieces, bool sync = true,
                 int* err = nullptr);
// Cuts a file back to `size` bytes (undoes an append).
bool TruncateFile(const std::string& path, int64_t size, int* err = nullptr);

// A whole-file replacement in two steps, so that several files can be made ready (written
// and flushed beside their targets) before the first of them is replaced. Discarded unless
// committed.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();
  bool Prepare(const std::string& path, std::string_view data, int* err = nullptr);
  bool PrepareInPieces(const std::string& path, const PieceProducer& produce,
                       int* err = nullptr);
  // As Prepare, with the new content made of `ranges` of the file `source`, in the order
  // given: copied inside the kernel (copy_file_range) where the file systems allow it, else
  // read and written a piece at a time, never the whole file in memory. With `expect`, the
  // source must still be that file (same stamp), else ESTALE. A source that ends inside a
  // range fails with EIO.
  bool PrepareFromRanges(const std::string& path, const std::string& source,
                         std::span<const ByteRange> ranges, const FileStamp* expect = nullptr,
                         int* err = nullptr);
  // Renames the prepared file over the target, then flushes the folder; *durable (when
  // given) tells whether that flush succeeded, so that the new name survives a power loss.
  bool Commit(int* err = nullptr, bool* durable = nullptr);
  void Discard();
 private:
  std::string path_, tmp_;
};

bool FileExists(const std::string& path);       // anything at that path
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
FileStamp StatFile(const std::string& path);     // size -1 when missing
// The bytes this process has read so far, by the kernel's count of its read calls (for
// tests and benchmarks of what an operation reads); -1 when the system does not say.
int64_t BytesReadSoFar();
bool MakeDirectories(const std::string& path, unsigned mode = 0700);
bool RemoveFile(const std::string& path);
// Fails (EEXIST) rather than replace an existing target.
bool RenameNoReplace(const std::string& from, const std::string& to, int* err = nullptr);
// Creates a file that must not exist yet (O_EXCL, never through a symbolic link) and
// writes the pieces one after the other. Fails with EEXIST on a clash; a failed write
// removes the file again. Not synced: for temporary files only.
bool CreateNewFile(const std::string& path, std::initializer_list<std::string_view> pieces,
                   unsigned mode = 0600, int* err = nullptr);
std::string DirName(const std::string& path);   // "" for a bare name
std::string JoinPath(const std::string& folder, const std::string& name);
// A folder text with exactly one trailing "/" (a trailing "\" counts as one).
std::string WithTrailingSlash(std::string folder);

// Flushes a file's bytes to disk (fsync), and the entries of the folder holding `path`
// (after a file there was created, renamed or removed).
bool SyncFile(const std::string& path, int* err = nullptr);
bool SyncFolderOf(const std::string& path);

// Test hook: after `bytes` more bytes have been written by the functions above, every
// write fails with ENOSPC until the hook is cleared (-1). Simulates a full disk.
void SetWriteFaultAfter(int64_t bytes);
// Test hook: true makes every in-place overwrite (WriteFileAt) fail with EIO, as a disk
// that has gone bad under one file; other writes go on.
void SetInPlaceWritesFail(bool fail);
// Test hook: false makes PrepareFromRanges copy as it does where copy_file_range is not
// supported; true (the default) tries the kernel copy first.
void SetKernelCopyAllowed(bool allowed);

// Benchmark hook: every sync returns at once without flushing (what the disk costs).
void SetSyncsStubbed(bool stubbed);

// Test hook: a simulated power loss. While the model runs, the functions above record per
// file what has been synced; each change (a write, an append, a truncation, a create, a
// rename, a removal) and each sync is one event. At event number `cutAt` (counted from 0;
// -1: never) the power goes: that event and every later change or sync fails with EIO and
// touches nothing. ApplyPowerLoss then leaves every file the model saw as the disk would
// after the loss:
// - a file's content is its synced bytes plus a prefix of the changes made after its last
//   sync, in order; the last change of that prefix may be cut inside an append (an
//   in-place overwrite is all or nothing, as a write inside one disk sector is);
// - a name that was created, renamed over or removed counts only once its folder was synced
//   afterwards; until then the name holds what it held before (a created file is gone, a
//   replaced file is its synced old content, a removed one comes back). Leftover temporary
//   names of an unfinished replacement are not kept.
// Files are taken as synced when the model first sees them.
enum class PowerLossKeeps { Nothing, Everything, Random };
void StartPowerLossModel(int64_t cutAt);
int64_t PowerLossEvents();  // events counted so far
bool PowerLost();           // the cut was reached
void ApplyPowerLoss(PowerLossKeeps keep, uint32_t seed = 0);  // and stops the model
void StopPowerLossModel();

}  // namespace kesrow
