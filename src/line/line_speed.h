// Line speeds in bits per second on a terminal device, including those that have no
// termios constant (14400, 28800, 33600), which go through the arbitrary-speed
// interface (termios2 with BOTHER) where the driver takes it.
#pragma once

namespace zaq {

// Sets the input and output speed of a terminal device, keeping its other settings.
// Returns the speed the device now has, or 0 when the device takes no speed at all.
int setLineSpeed(int fd, int speed);

// The output speed of a terminal device, or 0 when it has none.
int lineSpeed(int fd);

}  // namespace zaq
