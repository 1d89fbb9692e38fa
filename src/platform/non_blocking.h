// Making a descriptor non-blocking, as every line does with the caller's descriptors:
// a blocking one would let one read or write hang the door for good.
#pragma once

namespace zaq {

// Adds O_NONBLOCK to the descriptor's flags; false when that fails (errno says why).
bool setNonBlocking(int fd);

}  // namespace zaq
