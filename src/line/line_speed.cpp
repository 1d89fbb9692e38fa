// Line speeds through termios2: a speed with a constant is set by that constant, any
// other first as an arbitrary speed (BOTHER), and when the driver does not keep it,
// as the nearest standard speed above. Kept apart because the kernel's termios2
// header cannot be included together with <termios.h>.
#include "line/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <iterator>

namespace zaq {

namespace {

struct SpeedConstant {
  int bitsPerSecond;
  unsigned int constant;
};

constexpr SpeedConstant speedConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const SpeedConstant& constantAtOrAbove(int speed) {
  for (const auto& entry : speedConstants)
    if (entry.bitsPerSecond >= speed) return entry;
  return speedConstants[std::size(speedConstants) - 1];
}

bool apply(int fd, termios2& settings) {
  return ioctl(fd, TCSETS2, &settings) == 0 && ioctl(fd, TCGETS2, &settings) == 0;
}

// A driver that rounds an arbitrary speed to what its clock can make is fine within
// the tolerance of a UART (a few percent).
bool closeEnough(unsigned int got, int wanted) {
  return std::abs(static_cast<long>(got) - wanted) * 100 <= static_cast<long>(wanted) * 2;
}

}  // namespace

int setLineSpeed(int fd, int speed) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  const SpeedConstant& standard = constantAtOrAbove(speed);
  if (standard.bitsPerSecond != speed) {
    termios2 arbitrary = settings;
    arbitrary.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    arbitrary.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    arbitrary.c_ispeed = arbitrary.c_ospeed = static_cast<unsigned int>(speed);
    if (apply(fd, arbitrary) && closeEnough(arbitrary.c_ospeed, speed))
      return static_cast<int>(arbitrary.c_ospeed);
  }
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= standard.constant | (standard.constant << IBSHIFT);
  settings.c_ispeed = settings.c_ospeed = static_cast<unsigned int>(standard.bitsPerSecond);
  if (!apply(fd, settings)) return 0;
  return lineSpeed(fd);
}

int lineSpeed(int fd) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  unsigned int code = settings.c_cflag & CBAUD;
  if (code == BOTHER) return static_cast<int>(settings.c_ospeed);
  for (const auto& entry : speedConstants)
    if (entry.constant == code) return entry.bitsPerSecond;
  return 0;
}

}  // namespace zaq
