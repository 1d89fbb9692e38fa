// zaqreader [node] [/C[=speed]] [--charset cp437|utf-8|auto]: the platform for one call (clock, sysop's console, end
// signals), then the call itself. Every way out unwinds here as DoorEnded; the exit
// status is 0.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "call/call.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "platform/console_factory.h"
#include "platform/end_signals.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/sysop_notes.h"
#include "platform/system_clock.h"
#include "platform/text_file.h"
#include "platform/time_of_day.h"

namespace {

std::string commandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

// "cp437", "utf-8" or "auto", in any letter case; nothing for another text.
std::optional<zaq::CharsetSetting> charsetSettingNamed(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "cp437") return zaq::CharsetSetting::Cp437;
  if (name == "utf-8") return zaq::CharsetSetting::Utf8;
  if (name == "auto") return zaq::CharsetSetting::Auto;
  return std::nullopt;
}

// Takes "--charset NAME" or "--charset=NAME" out of the arguments into DoorConfig;
// false, after saying why on standard error, when the name is missing or unknown.
bool takeCharsetOption(std::vector<std::string>& arguments) {
  const std::string option = "--charset";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name;
    std::size_t taken = 1;
    if (arguments[i] == option) {
      if (i + 1 == arguments.size()) {
        std::fprintf(stderr, "zaqreader: --charset needs a value: cp437, utf-8 or auto\n");
        return false;
      }
      name = arguments[i + 1];
      taken = 2;
    } else if (arguments[i].starts_with(option + "=")) {
      name = arguments[i].substr(option.size() + 1);
    } else {
      continue;
    }
    std::optional<zaq::CharsetSetting> setting = charsetSettingNamed(name);
    if (!setting) {
      std::fprintf(stderr, "zaqreader: --charset \"%s\" is not cp437, utf-8 or auto\n", name.c_str());
      return false;
    }
    zaq::doorConfig.charset = *setting;
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
    --i;
  }
  return true;
}

// The sysop's screen goes to the door's terminal unless the caller is on it: a
// DOOR.DEF whose line is STDIO. Start-up reads DOOR.DEF properly (and reports its
// failures); this look ahead only chooses the front end.
bool lineIsStdio() {
  try {
    auto doorDef = zaq::TextFile::openForReading("DOOR.DEF");
    for (int item = 1; item < 4; ++item) doorDef->readItem();
    return doorDef->readItem() == "STDIO";
  } catch (const zaq::DoorFailure&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!takeCharsetOption(arguments)) return 2;
  std::signal(SIGPIPE, SIG_IGN);
  zaq::installEndSignalHandlers();
  zaq::SystemClock clock;
  zaq::platform.clock = &clock;
  const bool callerOnStandardIo = lineIsStdio();
  zaq::setCallerOnStandardIo(callerOnStandardIo);
  auto console = zaq::makeLocalConsole(callerOnStandardIo);
  zaq::platform.console = console.get();
  zaq::installCallHooks();
  zaq::startClockDays();
  try {
    zaq::runCall(commandTail(arguments));
  } catch (const zaq::DoorEnded&) {
    // a way out has closed the line and the files
  } catch (const std::exception& fault) {
    zaq::closeEverything();
    console.reset();
    std::fprintf(stderr, "zaqreader: %s\n", fault.what());
  }
  return 0;
}
