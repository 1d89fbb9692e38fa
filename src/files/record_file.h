// Records of a fixed size, as the RBBS-PC message file holds its callers' records.
#pragma once

#include <cstddef>
#include <string>

namespace zaq {

// Record `number` (from 1) of `size` bytes of a record file, which is never created.
// Throws DoorFailure; 62 when the file holds no whole record of that number.
std::string readRecord(const std::string& name, long number, std::size_t size);

}  // namespace zaq
