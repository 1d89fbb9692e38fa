// Turning operating-system errors into the door's failure codes: one table, with what
// each error means on a file and on the caller's line.
#include "core/failure.h"

#include <cerrno>

namespace zaq {

void raiseFailure(int failureCode) {
  if (failureCode == code::DeviceIoError) return;
  throw DoorFailure(failureCode);
}

namespace {

constexpr int callerGone = 0;

struct ErrnoMeaning {
  int errnoValue;
  int onFile;
  int onLine;
};

// A missing directory also shows as ENOENT on a file; callers that can tell
// (text_file) report 76. An error of the line not listed is a device I/O error (57),
// which the door ignores: the carrier check after the output decides.
constexpr ErrnoMeaning errnoMeanings[] = {
    {ENOENT, code::FileNotFound, code::DeviceIoError},
    {EACCES, code::PermissionDenied, code::DeviceIoError},
    {EPERM, code::PermissionDenied, code::DeviceIoError},
    {EROFS, code::PermissionDenied, code::DeviceIoError},
    {ENOTDIR, code::PathNotFound, code::DeviceIoError},
    {ENAMETOOLONG, code::BadFileName, code::DeviceIoError},
    {ENOSPC, code::DiskFull, code::DeviceIoError},
    {EDQUOT, code::DiskFull, code::DeviceIoError},
    {ENXIO, code::PathFileAccessError, code::DeviceFault},
    {ENODEV, code::PathFileAccessError, code::DeviceFault},
    {EPIPE, code::PathFileAccessError, callerGone},
    {ECONNRESET, code::PathFileAccessError, callerGone},
    {ENOTCONN, code::PathFileAccessError, callerGone},
    {ESHUTDOWN, code::PathFileAccessError, callerGone},
    {ETIMEDOUT, code::PathFileAccessError, callerGone},
};

const ErrnoMeaning* meaningOf(int errnoValue) {
  for (const ErrnoMeaning& meaning : errnoMeanings)
    if (meaning.errnoValue == errnoValue) return &meaning;
  return nullptr;
}

}  // namespace

int failureCodeForErrno(int errnoValue) {
  const ErrnoMeaning* meaning = meaningOf(errnoValue);
  return meaning ? meaning->onFile : code::PathFileAccessError;
}

int lineFailureCodeForErrno(int errnoValue) {
  const ErrnoMeaning* meaning = meaningOf(errnoValue);
  return meaning ? meaning->onLine : code::DeviceIoError;
}

}  // namespace zaq
