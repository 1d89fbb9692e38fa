// Output to both screens: every text the door shows goes through writeText, which
// colours it, writes the local copy (local mode or snoop), sends the caller's copy
// in one write, then runs the end-of-output checks (carrier, time limit, warning).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zaq {

void writeText(std::string_view text, bool lineEnd);
// The same output without the time checks (the time-limit message's own line).
void writeTextWithoutTimeChecks(std::string_view text, bool lineEnd);
// The same output without any end-of-output check.
void writeTextUnchecked(std::string_view text, bool lineEnd);
void printLine(std::string_view text);
void printText(std::string_view text);
// printLine of a text from outside given in both forms: a UTF-8 caller gets `utf8`
// as it is, the local screen and a code page 437 caller `codePage437`.
void printLineInScripts(std::string_view codePage437, std::string_view utf8);
void clearScreen();

// The text of the last output, or the key last typed into an answer (setLastText):
// what the sysop's chat shows the caller again as it ends.
std::string lastText();
void setLastText(std::string_view text);

struct OutputCheck {
  // now: the door time of this output, read once before its first time check (0 for
  // a check that is not a time check).
  void (*run)(double now);
  bool afterLineOutputOnly;  // the carrier check runs only for outputs sent to the line
  bool timeCheck = false;    // left out for the time-limit message's own line
  // For a check that is not a time check: whether it would pass at coarseMonotonicNs()
  // `now` without running (the carrier's last look still stands). Null: it always runs.
  bool (*passesAt)(std::int64_t now) = nullptr;
};
// Checks run in the order they were added; the call installs the door's own. Within
// one tick of the clock the time checks run again only after timeLimitChanged; with
// the real clock, while the tick has not moved and every other check passes by its
// passesAt, nothing runs.
void addOutputCheck(OutputCheck check);
void clearOutputChecks();
// The time limit has been set, moved, paused, resumed or its warning armed: the next
// output's time checks run, however soon it comes.
void timeLimitChanged();

}  // namespace zaq
