// The least a program can do to echo a caller on a terminal line while it also watches
// for a signal and a deadline, as a door must: the device is non-blocking, and every key
// is waited for with a poll() of the device and of a self-pipe (which a signal handler
// would write to), with a time-out five minutes away, then read. Beside raw_echo it shows
// what that wait costs by itself, without any of the door's work.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: poll_echo DEVICE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  int wake[2];
  if (fd < 0 || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  termios mode{};
  tcgetattr(fd, &mode);
  cfmakeraw(&mode);
  tcsetattr(fd, TCSANOW, &mode);
  constexpr int fiveMinutesMs = 300'000;
  char bytes[64];
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (poll(watched, 2, fiveMinutesMs) < 0 && errno != EINTR) return 1;
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return 0;  // hung up
    if (got > 0 && write(fd, bytes, static_cast<std::size_t>(got)) != got) return 0;
  }
}
