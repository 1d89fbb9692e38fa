// The busy-waiting reference of the benchmark table: a program that waits for a key
// on a terminal line by polling it without pause for the given number of seconds.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: spin_poll DEVICE SECONDS\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
  while (std::chrono::steady_clock::now() < end) {
    pollfd line{fd, POLLIN, 0};
    poll(&line, 1, 0);
  }
  return 0;
}
