/*
 * Reads one fixed-size record by its number with positioned reads, and either returns it whole or
 * throws.
 */
#include "files/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "core/failure.h"
#include "files/file_failure.h"
#include "files/file_lookup.h"
#include "files/regular_file.h"

namespace zaq {

std::string readRecord(const std::string& name, long number, std::size_t size) {
  std::string path = lookUpFile(name);
  if (number < 1)
    throw DoorFailure(code::IllegalFunctionCall, path + ": no record " + std::to_string(number));
  const OwnedFd fd = openRegularFile(path, O_RDONLY);
  std::string record(size, '\0');
  std::size_t got = 0;
  const off_t recordSize = static_cast<off_t>(size);
  // A record beyond the largest offset is simply beyond the end of the file.
  if (number - 1 <= (std::numeric_limits<off_t>::max() - recordSize) / recordSize) {
    // Records count from 1, so record 3 of 128 bytes starts at offset 2 * 128 = 256.
    off_t offset = static_cast<off_t>(number - 1) * recordSize;
    while (got < size) {
      // pread may give fewer bytes than asked, so each pass asks for the rest from where the last
      // one stopped; 0 means the file ends here.
      ssize_t n =
          ::pread(fd.get(), record.data() + got, size - got, offset + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwFileFailure(errno, path);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  // Also reached with got still 0 when the offset check above skipped the reading.
  if (got < size)
    throw DoorFailure(code::InputPastEnd, path + " holds no whole record " +
                                              std::to_string(number) + " of " +
                                              std::to_string(size) + " bytes");
  return record;
}

}  // namespace zaq
