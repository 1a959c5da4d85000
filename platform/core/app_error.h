// The error type of the program: a number and a description, as the error log reports them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kesrow {

struct AppError : std::runtime_error {
  AppError(int32_t number, std::string description)
      : std::runtime_error(description), number(number), description(std::move(description)) {}
  int32_t number;
  std::string description;
};

// Numbers the program raises itself, as the toolkit it was written for numbered them.
namespace err {
inline constexpr int32_t kInvalidProcedureCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kBadFileNameOrNumber = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kDeviceIo = 57;
inline constexpr int32_t kFileExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kInvalidFileFormat = 321;
}  // namespace err

// Runs one step that stands alone: whatever it throws is dropped, so that the steps after it
// still run.
template <typename F>
void SkipIfFails(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

// Maps an errno value to the program's error, with a readable description.
AppError ErrorFromErrno(int e);

}  // namespace kesrow
