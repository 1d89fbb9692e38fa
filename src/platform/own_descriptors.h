// The numbers of the door's own descriptors (its files, its wake pipe), kept above the
// ones a host passes, so that a SOCKET:N the host did not pass is found not open instead
// of being one of the door's.
#pragma once

namespace zaq {

// The lowest number the door gives a descriptor of its own; those below are a host's.
inline constexpr int ownDescriptorsFrom = 100;

// fd moved to the lowest free number from ownDescriptorsFrom on, close-on-exec (the
// number it had is closed); fd itself when there is no such number or fd is -1.
int aboveHostDescriptors(int fd);

}  // namespace zaq
