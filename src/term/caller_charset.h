// The caller's character set. The door's text is code page 437 throughout; a caller on
// a UTF-8 terminal gets it translated on its way to the line and types UTF-8 that is
// turned back into code page 437 as it is received. "auto" asks the caller's terminal
// at the start of the call how far one two-byte character moves its cursor.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace zaq {

// A cursor-position answer (ESC [ row ; column R) being read from the caller.
struct PositionAnswer {
  bool started = false;  // ESC received
  bool bracket = false;  // ESC [ received
  std::string digits;    // "row;column" so far
};

struct CallerCharset {
  bool utf8 = false;     // the caller's terminal takes UTF-8: set, or found out by auto
  bool ascii = false;    // the caller's terminal takes 7-bit ASCII only
  bool probed = false;   // auto has asked the terminal (for the description)
  Utf8Decoder received;  // the UTF-8 character being received
  // Answers to auto's two questions still to come while it waits for them.
  int answersAwaited = 0;
  PositionAnswer answer;
  std::vector<std::pair<int, int>> answers;  // row and column of each answer
  // After the wait, answers that did not come, and until when one that comes late is
  // still dropped: only a whole answer, held back byte by byte while it arrives. The
  // bytes held are keys again when they turn out to be none (replayed in order).
  int lateAnswers = 0;
  double lateAnswersUntil = 0;
  std::string lateAnswer;
  std::string replayed;
};

extern CallerCharset callerCharset;

// The bytes that show the door's text on the caller's terminal: the text itself, its
// UTF-8 form with escape sequences unchanged and a form feed as home and erase, or for
// an ASCII terminal every byte above 127 as its ASCII look-alike.
std::string callerBytes(std::string text);
// Whether callerBytes changes anything: a code page 437 caller gets the text as it is.
inline bool callerBytesTranslate() { return callerCharset.utf8 || callerCharset.ascii; }

// The next key from the caller, in code page 437, taken from the bytes waiting on the
// line; nothing while no whole key has arrived.
std::optional<unsigned char> receiveCallerKey();

// At the start of a remote call: as DoorConfig.charset says, or, for auto, as the
// caller's terminal answers (code page 437 without an answer within a second). Without
// --charset, a DOOR.SYS that says the terminal is 7-bit ASCII chooses ascii.
void chooseCallerCharset();

// Whether DEL (127) from the caller erases as Backspace does: on a UTF-8 terminal it is
// the Backspace key; for other callers only with --del-erases.
bool delErases();

// The choice in words, for the call log: "cp437", "utf-8", or with auto the answer
// too, such as "utf-8 (auto: the terminal moved 1 column)".
std::string callerCharsetDescription();

}  // namespace zaq
