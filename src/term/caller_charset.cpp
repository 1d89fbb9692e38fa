// The caller's character set: code page 437 to UTF-8 on the way out, UTF-8 to code
// page 437 on the way in, and auto's question at the start of the call. Auto sends a
// cursor-position request, "é" (two bytes in UTF-8) and a second request: a UTF-8
// terminal moves one column, an 8-bit one two. The answers are taken out of the
// caller's keys while the door waits for them; one that comes a little later is
// dropped only when it is whole, so that the caller's own escape sequences (an arrow
// key, a lone ESC) stay keys.
#include "term/caller_charset.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "core/door_state.h"
#include "platform/end_signals.h"
#include "platform/platform.h"
#include "term/carrier.h"
#include "term/terminal_state.h"
#include "text/code_page_437.h"

namespace zaq {

CallerCharset callerCharset;

namespace {

constexpr unsigned char escape = 27;
constexpr unsigned char formFeed = 12;
constexpr std::string_view homeAndErase = "\x1b[H\x1b[2J";
constexpr std::string_view positionRequest = "\x1b[6n";
constexpr std::string_view probeCharacter = "\xc3\xa9";  // é: one column in UTF-8, two in 8 bits
constexpr int probeColumnsAtMost = 2;
constexpr double answerWaitSeconds = 1.0;
// How long after the wait a whole answer that comes late is still taken for one.
constexpr double lateAnswerSeconds = 3.0;
constexpr std::size_t answerDigitsAtMost = 9;  // "row;column", each fits an int

// The control bytes the door sends for the caller's terminal to act on: bell, the
// erase's backspace, line feed and line end. Every other byte is shown as the glyph
// the sysop's screen shows for it.
bool passesAsControl(unsigned char byte) {
  return byte == 7 || byte == 8 || byte == 10 || byte == 13;
}

// The length of the escape sequence starting at `at`: ESC [ parameters and one final
// byte, or ESC and one byte.
std::size_t escapeLength(std::string_view text, std::size_t at) {
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t end = at + 1;
  if (end < text.size() && text[end] == '[') {
    ++end;
    while (end < text.size() && byteAt(end) >= 0x20 && byteAt(end) <= 0x3F) ++end;
    if (end < text.size() && byteAt(end) >= 0x40 && byteAt(end) <= 0x7E) ++end;
  } else if (end < text.size() && byteAt(end) >= 0x20 && byteAt(end) <= 0x7E) {
    ++end;
  }
  return end - at;
}

// Takes a received byte that belongs to a cursor-position answer (true); a finished
// answer is added to callerCharset.answers. A byte that breaks the answer is not taken.
bool takeAnswerByte(unsigned char byte) {
  PositionAnswer& answer = callerCharset.answer;
  if (!answer.started) {
    answer.started = byte == escape;
    return answer.started;
  }
  if (!answer.bracket) {
    answer.bracket = byte == '[';
    if (!answer.bracket) answer = PositionAnswer{};
    return answer.bracket;
  }
  if ((std::isdigit(byte) || byte == ';') && answer.digits.size() < answerDigitsAtMost) {
    answer.digits += static_cast<char>(byte);
    return true;
  }
  if (byte != 'R') {
    answer = PositionAnswer{};
    return false;
  }
  // "row;column": two numbers and one semicolon between them; anything else ends the
  // answer without a position.
  const std::string& digits = answer.digits;
  std::size_t semicolon = digits.find(';');
  if (semicolon != std::string::npos && semicolon > 0 && semicolon + 1 < digits.size() &&
      digits.find(';', semicolon + 1) == std::string::npos)
    callerCharset.answers.push_back(
        {std::stoi(digits.substr(0, semicolon)), std::stoi(digits.substr(semicolon + 1))});
  answer = PositionAnswer{};
  --callerCharset.answersAwaited;
  return true;
}

// Holds a received byte that may belong to a late answer (true): ESC [ digits ; digits
// R as it arrives, dropped once whole. A byte that breaks it, and every byte held
// before it, are given back for replay as keys (also true); a byte that starts no
// answer is not taken (false).
bool takeLateAnswerByte(unsigned char byte) {
  CallerCharset& c = callerCharset;
  std::string& held = c.lateAnswer;
  if (held.empty()) {
    if (byte != escape || platform.clock->monotonicSeconds() > c.lateAnswersUntil) return false;
    held.push_back(static_cast<char>(byte));
    return true;
  }
  held.push_back(static_cast<char>(byte));
  const std::size_t semicolon = held.find(';');
  const bool digit = std::isdigit(byte) != 0;
  bool fits;
  if (held.size() == 2)
    fits = byte == '[';
  else if (byte == ';')
    fits = semicolon == held.size() - 1 && held.size() > 3;
  else if (byte == 'R')
    fits = semicolon != std::string::npos && semicolon + 2 < held.size();
  else
    fits = digit && held.size() <= 2 + answerDigitsAtMost;
  if (!fits) {
    c.replayed += held;
    held.clear();
  } else if (byte == 'R') {
    held.clear();
    --c.lateAnswers;
  }
  return true;
}

// Feeds one received byte to the UTF-8 character being received: the code page 437
// key once the character is whole ("?" when code page 437 has no such character);
// nothing while it is not, or when the byte breaks it (the broken bytes are dropped).
std::optional<unsigned char> decodeUtf8(unsigned char byte) {
  std::optional<char32_t> character = feedUtf8(callerCharset.received, byte);
  if (!character) return std::nullopt;
  return codePage437Byte(*character).value_or('?');
}

// How many columns the probe character moved the cursor; nothing without both answers
// on one row.
std::optional<int> probeColumns() {
  const auto& answers = callerCharset.answers;
  if (answers.size() < 2 || answers[0].first != answers[1].first) return std::nullopt;
  return answers[1].second - answers[0].second;
}

// Blanks what the probe character left on the screen and puts the cursor back where it
// was: from the first answer's position when there is one, else by backspaces over
// the most the character can have taken.
void eraseProbe() {
  if (callerCharset.answers.empty()) {
    platform.line->send(std::string(probeColumnsAtMost, '\b') +
                        std::string(probeColumnsAtMost, ' ') +
                        std::string(probeColumnsAtMost, '\b'));
    return;
  }
  int columns = probeColumns().value_or(probeColumnsAtMost);
  if (columns < 0 || columns > probeColumnsAtMost) columns = probeColumnsAtMost;
  const auto& [row, column] = callerCharset.answers[0];
  std::string position = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  platform.line->send(position + std::string(columns, ' ') + position);
}

}  // namespace

std::string callerBytes(std::string text) {
  if (callerCharset.ascii) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) > 127) c = asciiLookAlike(static_cast<unsigned char>(c));
    return text;
  }
  if (!callerCharset.utf8) return text;
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte == escape) {
      std::size_t length = escapeLength(text, at);
      bytes.append(text, at, length);
      at += length;
      continue;
    }
    if (byte == formFeed)
      bytes += homeAndErase;
    else if (passesAsControl(byte))
      bytes += static_cast<char>(byte);
    else
      bytes += codePage437Utf8(byte);
    ++at;
  }
  return bytes;
}

std::optional<unsigned char> receiveCallerKey() {
  CallerCharset& c = callerCharset;
  for (;;) {
    unsigned char byte;
    if (!c.replayed.empty()) {
      byte = static_cast<unsigned char>(c.replayed.front());
      c.replayed.erase(0, 1);
    } else if (platform.line->bytesWaiting() > 0) {
      byte = platform.line->receiveByte();
      if (c.answersAwaited > 0 && takeAnswerByte(byte)) continue;
      if (c.lateAnswers > 0 && takeLateAnswerByte(byte)) continue;
    } else if (!c.lateAnswer.empty()) {
      // A terminal sends its answer in one piece: what has stopped part-way is keys.
      c.replayed = std::exchange(c.lateAnswer, {});
      continue;
    } else {
      return std::nullopt;
    }
    if (!c.utf8) return byte;
    if (auto key = decodeUtf8(byte)) return key;
  }
}

void chooseCallerCharset() {
  const CharsetSetting setting = !doorConfig.charsetGiven && callerRecord.asciiTerminal
                                     ? CharsetSetting::Ascii
                                     : doorConfig.charset;
  callerCharset.utf8 = setting == CharsetSetting::Utf8;
  callerCharset.ascii = setting == CharsetSetting::Ascii;
  if (setting != CharsetSetting::Auto || !callerConnected()) return;
  callerCharset.probed = true;
  callerCharset.answersAwaited = 2;
  platform.line->send(std::string(positionRequest) + std::string(probeCharacter) +
                      std::string(positionRequest));
  double deadline = platform.clock->monotonicSeconds() + answerWaitSeconds;
  for (;;) {
    // Keys the caller types meanwhile are dropped: nobody has asked for them yet. A
    // caller who keeps sending holds the wait no longer than its second, nor an end
    // signal.
    while (callerCharset.answersAwaited > 0 && !endSignal &&
           platform.clock->monotonicSeconds() < deadline && receiveCallerKey().has_value())
      continue;
    if (endSignal) checkCarrier();
    double left = deadline - platform.clock->monotonicSeconds();
    if (callerCharset.answersAwaited == 0 || left <= 0) break;
    runHotKeys();
    waitForInput(static_cast<int>(std::ceil(left * 1000)));
  }
  callerCharset.lateAnswers = std::exchange(callerCharset.answersAwaited, 0);
  callerCharset.answer = PositionAnswer{};
  callerCharset.lateAnswersUntil = platform.clock->monotonicSeconds() + lateAnswerSeconds;
  callerCharset.utf8 = probeColumns() == 1;
  eraseProbe();
}

bool delErases() { return callerCharset.utf8 || doorConfig.delErases; }

std::string callerCharsetDescription() {
  if (callerCharset.ascii)
    return doorConfig.charsetGiven ? "ascii" : "ascii (DOOR.SYS line 20 says 7E)";
  std::string chosen = callerCharset.utf8 ? "utf-8" : "cp437";
  if (!callerCharset.probed) return chosen;
  std::optional<int> columns = probeColumns();
  if (!columns) return chosen + " (auto: no answer from the terminal)";
  return chosen + " (auto: the terminal moved " + std::to_string(*columns) + " column" +
         (*columns == 1 ? "" : "s") + ")";
}

}  // namespace zaq
