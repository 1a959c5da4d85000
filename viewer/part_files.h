// The temporary files that hold the parts of a multipart message while its viewer is open:
// <folder>~<R>-<n>.tmp, R drawn from 1000 to 10998, n counted from 1. Each viewer owns one
// set; the files go when the set is destroyed or removed, and at program end. A set may be
// written on another thread than the one that makes and removes the others.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kesrow {

class PartFiles {
 public:
  PartFiles();
  ~PartFiles();
  PartFiles(const PartFiles&) = delete;
  PartFiles& operator=(const PartFiles&) = delete;
  PartFiles(PartFiles&& other) noexcept;
  PartFiles& operator=(PartFiles&& other) noexcept;

  // Writes one new file per text (the text and CR LF), private and never through a link,
  // under a stem that no other open set uses and that clashes with no existing file (a new
  // stem is drawn on a clash). Throws AppError; then no file of this call is left.
  void Write(const std::string& folder, const std::vector<std::string_view>& texts);

  const std::string& stem() const { return stem_; }  // "" before Write
  size_t count() const { return count_; }
  std::string PathOf(size_t n) const;  // n from 1
  // The whole file of part n. Throws AppError when it cannot be read.
  std::string Read(size_t n) const;
  // Deletes the files; the set is empty afterwards.
  void Remove();

 private:
  std::string stem_;
  size_t count_ = 0;
};

// Deletes the files of every set still open; also runs by itself when the program ends.
void RemoveAllPartFiles();

}  // namespace kesrow
