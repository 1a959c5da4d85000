/*
 * Writes a message's part texts to numbered temporary files that share a random stem, reads them
 * back and deletes them. Every live PartFiles registers itself in one global set under a recursive
 * lock, so stems stay unique across sets and the files of all sets can be removed at program end.
 * Write picks a stem no live set holds, creates each file new and retries with another stem only
 * on a name clash.
 */
#include "viewer/part_files.h"

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/core/app_error.h"

namespace kesrow {
namespace {

// Stems tried before Write gives up and throws its last error.
constexpr int kStemAttempts = 200;

// Leaked on purpose: sets may be destroyed during program end after any other static.
std::set<PartFiles*>& LiveSets() {
  static auto* live = new std::set<PartFiles*>;
  return *live;
}

// The sets and their stems: a viewer may write its part files away from the user-interface
// thread while others open and close.
std::recursive_mutex& SetsLock() {
  // Recursive because Remove takes this lock and is called from the destructor, move assignment
  // and RemoveAllPartFiles, which already hold it.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// The caller must hold SetsLock.
bool StemInUse(const std::string& stem) {
  for (PartFiles* set : LiveSets())
    if (set->stem() == stem) return true;
  return false;
}

// Its destructor runs during static destruction and deletes the files of every set still alive
// then.
struct RemoveAtProgramEnd {
  ~RemoveAtProgramEnd() { RemoveAllPartFiles(); }
} removeAtProgramEnd;

}  // namespace

PartFiles::PartFiles() {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  LiveSets().insert(this);
}

PartFiles::~PartFiles() {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  Remove();
  LiveSets().erase(this);
}

PartFiles::PartFiles(PartFiles&& other) noexcept {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  stem_ = std::move(other.stem_);
  count_ = other.count_;
  other.stem_.clear();
  other.count_ = 0;
  // The moved-from set stays registered with an empty stem and a count of 0, so its Remove deletes
  // nothing.
  LiveSets().insert(this);
}

PartFiles& PartFiles::operator=(PartFiles&& other) noexcept {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  if (this != &other) {
    Remove();
    stem_ = std::move(other.stem_);
    count_ = other.count_;
    other.stem_.clear();
    other.count_ = 0;
  }
  return *this;
}

void PartFiles::Write(const std::string& folder, const std::vector<std::string_view>& texts) {
  Remove();
  int lastError = EEXIST;
  for (int attempt = 0; attempt < kStemAttempts; ++attempt) {
    // The stem is the folder, "~", a number from 1000 up and "-"; the files then add "1.tmp",
    // "2.tmp" and so on.
    std::string stem =
        JoinPath(folder, "~" + std::to_string(1000 + random().Below(9999)) + "-");
    {
      std::lock_guard<std::recursive_mutex> hold(SetsLock());
      if (StemInUse(stem)) continue;
    }
    size_t written = 0;
    int e = 0;
    for (; written < texts.size(); ++written) {
      std::string path = stem + std::to_string(written + 1) + ".tmp";
      // Each file holds its text and a final CR LF, created new with mode 0600; any failure ends
      // this stem.
      if (!CreateNewFile(path, {texts[written], "\r\n"}, 0600, &e)) break;
    }
    if (written == texts.size()) {
      std::lock_guard<std::recursive_mutex> hold(SetsLock());
      stem_ = std::move(stem);
      count_ = written;
      return;
    }
    // Files this attempt created are removed before the next stem or the throw.
    for (size_t n = 1; n <= written; ++n) RemoveFile(stem + std::to_string(n) + ".tmp");
    lastError = e;
    if (e != EEXIST) break;  // only a clash is worth another stem
  }
  // lastError stays EEXIST when every attempt found its stem already in use.
  throw ErrorFromErrno(lastError);
}

std::string PartFiles::PathOf(size_t n) const { return stem_ + std::to_string(n) + ".tmp"; }

std::string PartFiles::Read(size_t n) const {
  // n counts from 1, as the file names do.
  if (n < 1 || n > count_) throw AppError(err::kSubscriptOutOfRange, "Subscript out of range");
  std::string text;
  int e = 0;
  if (!ReadWholeFile(PathOf(n), text, &e)) throw ErrorFromErrno(e);
  return text;
}

void PartFiles::Remove() {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  for (size_t n = 1; n <= count_; ++n) RemoveFile(PathOf(n));
  stem_.clear();
  count_ = 0;
}

void RemoveAllPartFiles() {
  std::lock_guard<std::recursive_mutex> hold(SetsLock());
  for (PartFiles* set : LiveSets()) set->Remove();
}

}  // namespace kesrow
