// Appending a record to a file that several nodes append to at once (ERRORS.DOR, the
// call log).
#pragma once

#include <string>

namespace zaq {

// Appends bytes to a file, creating it when missing, in one write with O_APPEND, so
// the records of several processes never interleave. The bytes land whole or not at
// all: what a short write (a full disk) put there is cut off again, under an
// exclusive lock that every append takes. A symbolic link there is not followed: it
// fails with 75, and nothing is written.
void appendToFile(const std::string& name, const std::string& bytes);

}  // namespace zaq
