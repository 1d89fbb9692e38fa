// The same-protocol reference of the benchmark table: the benchmark's call as the
// fastest plain program would run it. It sends the caller the door's bytes for that
// call (title screen, main menu, a bulletin in pages of the door's length, the return
// text, all in white on blue as a colour caller sees them), one write() per output
// and one per echoed key, and reads the caller's keys with blocking reads. It knows
// only what the benchmark's caller does: answers C at a page prompt, 1 (the bulletin)
// or 20 (return) at the menu, keys typed and erased; type-ahead, the other bulletins
// and every supervision the door does (time limit, inactivity, carrier, hot keys,
// the sysop's screen) are left out.
//
// With --poll it waits for each key as a program must that also watches for a signal
// and a deadline: a poll() of the line and of a self-pipe, with a time-out five
// minutes away, before the read. That shows, for scale, what the door's kind of wait
// costs a whole call by itself.
//
// usage: same_protocol [--poll] DEVICE BULLETIN BBS-NAME
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

int line = -1;
int wake[2] = {-1, -1};  // the self-pipe of --poll; nothing ever writes to it
std::string pending;     // keys read but not yet taken
std::string bytes;       // the bytes of one output

enum Colour { black = 0, red = 1, green = 2, blue = 4, white = 7 };

void send(std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(line, data.data(), data.size());
    if (written <= 0) _exit(0);  // the caller has gone
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One output: colour, position, text, CR, reset, LF, in one write.
void output(int foreground, int background, std::string_view text, bool lineEnd, int row = 0,
            int column = 0, bool bright = true) {
  bytes = "\x1b[3";
  bytes += static_cast<char>('0' + foreground);
  bytes += ";4";
  bytes += static_cast<char>('0' + background);
  bytes += bright ? ";1m" : "m";
  if (row != 0) bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  bytes += text;
  if (lineEnd) bytes += '\r';
  bytes += "\x1b[0m";
  if (lineEnd) bytes += '\n';
  send(bytes);
}

// An empty line whose only use is to send the colour ahead of a line end, as the door does.
void emptyLineInColour(int foreground, int background) { output(foreground, background, "", true); }

int key() {
  if (pending.empty()) {
    char buffer[256];
    if (wake[0] >= 0) {
      pollfd watched[2] = {{line, POLLIN, 0}, {wake[0], POLLIN, 0}};
      poll(watched, 2, 300'000);
    }
    ssize_t got = read(line, buffer, sizeof buffer);
    if (got <= 0) _exit(0);
    pending.assign(buffer, static_cast<std::size_t>(got));
  }
  unsigned char byte = static_cast<unsigned char>(pending[0]);
  pending.erase(0, 1);
  return byte;
}

// A typed line with echo and erase; the line end is an output in the prompt's colours.
std::string readLine(int foreground, int background) {
  std::string typed;
  for (;;) {
    int c = key();
    if (c == '\r') {
      output(foreground, background, "", true);
      return typed;
    }
    if (c == 8 || c == 7) {
      if (!typed.empty()) {
        typed.pop_back();
        send("\b \b");
      }
    } else if (c >= 32 && c <= 128) {
      char echoed = static_cast<char>(c);
      send(std::string_view(&echoed, 1));
      typed += echoed;
    }
  }
}

void pagePrompt(int background) {
  do {
    emptyLineInColour(white, background);
    output(white, background, "PRESS (C)ONTINUE OR (Q)UIT", false, 24, 28);
  } while (readLine(white, background) != "C");
}

void clearScreen(int foreground, int background, bool bright = true) {
  output(foreground, background, "\x0c", true, 0, 0, bright);
}

void title() {
  clearScreen(white, black, false);
  emptyLineInColour(white, blue);
  clearScreen(white, blue);
  output(white, blue, "The Vantrell Reader", true, 10, 30);
  emptyLineInColour(white, blue);
  output(white, blue, "News bulletins for the callers of this board", true, 12, 25);
  pagePrompt(blue);
}

constexpr const char* menuLines[] = {
    "1)  HEADLINES           ", "2)  NEWS                ", "3)  LEGAL               ",
    "4)  ISSUES              ", "5)  ENERGY              ", "6)  HEALTH              ",
    "7)  INSURE              ", "8)  INTERNATIONAL       ", "9)  PERSONAL            ",
    "10) REALTORS            ", "11) SPORTS              ", "12) TECHNOLOGY          ",
    "13) TRAVEL              ", "14) TELECOMMUNICATIONS  ", "15) TRENDS              ",
    "16) BANKING             ", "17) WEATHER             ", "18) BONUS               ",
    "19) ADVERTISING         ", "20) RETURN TO BBS       ",
};

void menu() {
  emptyLineInColour(white, black);
  clearScreen(white, black);
  output(white, black, "ZAQ Reader: today's news, one category at a time", true, 1, 23);
  const std::string blocks(60, static_cast<char>(219));
  emptyLineInColour(white, black);
  output(white, black, blocks, true, 2, 10);
  emptyLineInColour(white, black);
  output(white, black, blocks, true, 22, 10);
  for (int entry = 0; entry < 20; ++entry) {
    emptyLineInColour(black, green);
    output(black, green, menuLines[entry], true, entry + 3, 15);
  }
  for (int row = 8; row <= 11; ++row) {
    emptyLineInColour(red, green);
    output(red, green, "\xde", true, row, 40);
  }
  emptyLineInColour(white, red);
  output(white, red, "The VANTRELL Reader  ", true, 8, 42);
  emptyLineInColour(white, red);
  output(white, red, std::string(21, static_cast<char>(219)), true, 9, 42);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "      %m-%d-%Y     ", &local);
  emptyLineInColour(white, red);
  output(white, red, text, true, 10, 42);
  std::strftime(text, sizeof text, "       %H:%M:%S      ", &local);
  emptyLineInColour(white, red);
  output(white, red, text, true, 11, 42);
}

// The bulletin in pages: 20 lines on the first, 21 on every later one, as the door shows it.
void bulletin(const char* path) {
  clearScreen(white, blue);
  int file = open(path, O_RDONLY);
  if (file < 0) return;
  std::string data;
  char buffer[65536];
  int pageLines = 0;
  std::size_t from = 0;
  for (;;) {
    std::size_t end = data.find("\r\n", from);
    if (end == std::string::npos) {
      data.erase(0, from);
      from = 0;
      ssize_t got = read(file, buffer, sizeof buffer);
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (++pageLines > 20) {
      pagePrompt(blue);
      clearScreen(white, blue);
      pageLines = 0;
    }
    output(white, blue, std::string_view(data).substr(from, end - from), true);
    from = end + 2;
  }
  close(file);
  pagePrompt(blue);  // the last page stays until the caller answers
}

}  // namespace

int main(int argc, char** argv) {
  const bool waitInPoll = argc > 1 && std::string_view(argv[1]) == "--poll";
  if (waitInPoll) {
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: same_protocol [--poll] DEVICE BULLETIN BBS-NAME\n");
    return 2;
  }
  if (waitInPoll && pipe2(wake, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    return 1;
  }
  line = open(argv[1], O_RDWR | O_NOCTTY);
  if (line < 0) {
    std::perror(argv[1]);
    return 1;
  }
  termios mode{};
  tcgetattr(line, &mode);
  cfmakeraw(&mode);
  tcsetattr(line, TCSANOW, &mode);
  title();
  for (;;) {
    menu();
    std::string choice;
    do {
      emptyLineInColour(white, blue);
      output(white, blue, " SELECT A NUMBER ->", false, 13, 42);
      choice = readLine(white, blue);
    } while (choice != "1" && choice != "20");
    if (choice == "20") break;
    bulletin(argv[2]);
  }
  clearScreen(white, blue);
  output(white, blue, std::string("Returning to ") + argv[3], true);
  return 0;
}
