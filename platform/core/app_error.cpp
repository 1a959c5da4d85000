/*
 * Translates an errno value into the program's AppError, grouping related codes under one number:
 * ENOSPC and EDQUOT both report a full disk, and EACCES, EPERM and EROFS all report denied
 * permission.
 */
#include "platform/core/app_error.h"

#include <cerrno>
#include <cstring>

namespace kesrow {

AppError ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return AppError(err::kFileNotFound, "File not found");
    case ENOSPC:
    case EDQUOT: return AppError(err::kDiskFull, "Disk full");
    case EACCES:
    case EPERM:
    case EROFS: return AppError(err::kPermissionDenied, "Permission denied");
    case ENOTDIR: return AppError(err::kPathNotFound, "Path not found");
    case EEXIST: return AppError(err::kFileExists, "File already exists");
    case ENOMEM: return AppError(err::kOutOfMemory, "Out of memory");
    // Any unlisted code becomes a device I/O error that carries the system's own message.
    default: return AppError(err::kDeviceIo, std::string("Device I/O error: ") + std::strerror(e));
  }
}

}  // namespace kesrow
