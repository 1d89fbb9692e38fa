// Turning operating-system errors into the door's failure codes.
#include "core/failure.h"

#include <cerrno>

namespace zaq {

void raiseFailure(int failureCode) {
  if (failureCode == code::DeviceIoError) return;
  throw DoorFailure(failureCode);
}

// A missing directory also shows as ENOENT; callers that can tell (text_file) report 76.
int failureCodeForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return code::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return code::PermissionDenied;
    case ENOTDIR:
      return code::PathNotFound;
    case ENAMETOOLONG:
      return code::BadFileName;
    case ENOSPC:
    case EDQUOT:
      return code::DiskFull;
    default:
      return code::PathFileAccessError;
  }
}

}  // namespace zaq
