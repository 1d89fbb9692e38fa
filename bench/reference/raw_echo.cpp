// The echo reference of the benchmark table: the least a program can do to echo a
// caller on a terminal line. Opens the device named on the command line in raw mode
// and writes back every byte it reads until the far end hangs up.
//
// With --poll it waits for each key as a program must that also watches for a signal
// and a deadline, as a door does: the device is non-blocking, and every key is waited
// for with a poll() of the device and of a self-pipe (which a signal handler would
// write to), with a time-out five minutes away, then read. Beside the plain echo it
// shows what that wait costs by itself.
//
// usage: raw_echo [--poll] DEVICE
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  const bool waitInPoll = argc == 3 && std::string_view(argv[1]) == "--poll";
  if (argc != 2 && !waitInPoll) {
    std::fprintf(stderr, "usage: raw_echo [--poll] DEVICE\n");
    return 2;
  }
  const char* device = argv[argc - 1];
  int fd = open(device, O_RDWR | O_NOCTTY | (waitInPoll ? O_NONBLOCK : 0));
  int wake[2] = {-1, -1};  // nothing ever writes to it
  if (fd < 0 || (waitInPoll && pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)) {
    std::perror(device);
    return 1;
  }
  termios mode{};
  tcgetattr(fd, &mode);
  cfmakeraw(&mode);
  tcsetattr(fd, TCSANOW, &mode);
  char bytes[64];
  for (;;) {
    if (waitInPoll) {
      pollfd watched[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (poll(watched, 2, 300'000) < 0 && errno != EINTR) return 1;
    }
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return 0;  // hung up
    if (got > 0 && write(fd, bytes, static_cast<std::size_t>(got)) != got) return 0;
  }
}
