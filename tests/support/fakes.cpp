/*
 * Plays scripted input and carrier against a clock that moves only when told to, so a test of a
 * long wait takes no real time. The typing and key-pressing functions queue input with a due time
 * on the monotonic clock and register that time with wakeAt; pause then jumps to the next such
 * time or to the end of its timeout, whichever is sooner. The polling functions compare due times
 * with the same clock, which both fakes hold by reference, so it must outlive them.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/failure.h"

namespace zaq::test {

namespace {
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

WallTime FakeClock::now() { return wall_; }

int FakeClock::millisecondsToNextSecond() {
  // At fraction 0.25 this gives 750. The 1e-6 keeps a rounding error such as 750.0000001 from
  // becoming 751, and the result is never below 1.
  int left = static_cast<int>(std::ceil((1 - fraction_) * 1000 - 1e-6));
  return left < 1 ? 1 : left;
}

void FakeClock::pause(const std::vector<int>& fds, int timeoutMs) {
  watchedFds.insert(fds.begin(), fds.end());
  if (++pauses > pauseLimit) throw std::runtime_error("FakeClock: the door waited without end");
  double seconds = timeoutMs > 0 ? timeoutMs / 1000.0 : 0.001;
  // upper_bound skips times at or before now, whose input is already due. With the clock at 1000
  // and a key due at 1000.3, a pause of 1000 ms ends after 0.3 s.
  auto next = wakeTimes_.upper_bound(monotonic_);
  if (next != wakeTimes_.end() && *next - monotonic_ < seconds) {
    double wake = *next;
    advance(wake - monotonic_);
    // Adding the difference can round to just below wake, and the input the pause stopped for
    // would then not be due yet.
    monotonic_ = std::max(monotonic_, wake);
    return;
  }
  advance(seconds);
}

void FakeClock::setTime(int hour, int minute, int second) {
  wall_.hour = hour;
  wall_.minute = minute;
  wall_.second = second;
  fraction_ = 0;
}

void FakeClock::setDate(int year, int month, int day) {
  wall_.year = year;
  wall_.month = month;
  wall_.day = day;
}

void FakeClock::setWallClockOnly(int hour, int minute, int second) {
  setTime(hour, minute, second);
}

void FakeClock::advance(double seconds) {
  monotonic_ += seconds;
  fraction_ += seconds;
  // The 1e-9 lets steps that add up to slightly under 1 count as a whole second; the fraction left
  // just below zero is then set to 0.
  long whole = static_cast<long>(std::floor(fraction_ + 1e-9));
  fraction_ -= whole;
  if (fraction_ < 0) fraction_ = 0;
  // From 23:59:59 on 30 June, 2 seconds give 86401: one day is taken off, day 31 becomes 1 July,
  // and the time is 00:00:01.
  long total = wall_.hour * 3600L + wall_.minute * 60L + wall_.second + whole;
  while (total >= 86400) {
    total -= 86400;
    if (++wall_.day > daysInMonth(wall_.year, wall_.month)) {
      wall_.day = 1;
      if (++wall_.month > 12) {
        wall_.month = 1;
        ++wall_.year;
      }
    }
  }
  wall_.hour = static_cast<int>(total / 3600);
  wall_.minute = static_cast<int>(total / 60 % 60);
  wall_.second = static_cast<int>(total % 60);
}

std::string FakeConsole::pollKey() {
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    // Keys come in the order scripted, not by due time: one not yet due holds back those queued
    // after it. Due hot keys are passed over and left for takeHotKeyPresses.
    if (it->availableAt > clock_.monotonicSeconds()) break;
    if (it->hotKey) continue;
    std::string bytes = it->bytes;
    keys_.erase(it);
    return bytes;
  }
  return "";
}

std::vector<HotKey> FakeConsole::takeHotKeyPresses() {
  std::vector<HotKey> presses;
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->availableAt > clock_.monotonicSeconds()) break;
    if (it->hotKey) {
      presses.push_back(it->key);
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
  return presses;
}

void FakeConsole::type(const std::string& text, double delay) {
  for (char c : text)
    keys_.push_back({std::string(1, c), false, HotKey::F8, clock_.monotonicSeconds() + delay});
  clock_.wakeAt(clock_.monotonicSeconds() + delay);
}

void FakeConsole::pressScanKey(unsigned char scanCode, double delay) {
  keys_.push_back({std::string{'\0', static_cast<char>(scanCode)}, false, HotKey::F8,
                   clock_.monotonicSeconds() + delay});
  clock_.wakeAt(clock_.monotonicSeconds() + delay);
}

void FakeConsole::pressHotKey(HotKey key, double delay) {
  keys_.push_back({"", true, key, clock_.monotonicSeconds() + delay});
  clock_.wakeAt(clock_.monotonicSeconds() + delay);
}

void FakeConsole::reset() {
  model_ = ScreenModel{};
  written.clear();
  keys_.clear();
}

void FakeLine::open(const std::string& spec) {
  openedWith = spec;
  if (!openFailure.empty() && spec == openFailure) throw DoorFailure(code::LineNotOpened);
  open_ = true;
}

void FakeLine::send(std::string_view bytes) {
  // Runs first, so when it throws nothing is recorded as sent.
  if (beforeSend) beforeSend(bytes);
  sent.append(bytes);
  writes.emplace_back(bytes);
}

int FakeLine::bytesWaiting() {
  int count = 0;
  for (const auto& [byte, at] : received_) {
    if (at > clock_.monotonicSeconds()) break;
    ++count;
  }
  return count;
}

unsigned char FakeLine::receiveByte() {
  if (bytesWaiting() == 0) throw std::logic_error("FakeLine: receiveByte with nothing waiting");
  unsigned char byte = received_.front().first;
  received_.pop_front();
  return byte;
}

bool FakeLine::carrierNow() {
  // A drop set for later takes effect when a register read asks for the carrier; no wake time is
  // registered for it, so it does not cut a pause short.
  if (carrierDropsAt_ >= 0 && clock_.monotonicSeconds() >= carrierDropsAt_) carrier = false;
  return carrier;
}

std::uint8_t FakeLine::readIoPort(std::uint16_t address) {
  registerReads.push_back(address);
  if (address == 1022 || address == 766) return carrierNow() ? 0xB0 : 0x30;
  if (address == 1020 || address == 764) return dtr ? 0x0B : 0x0A;
  return 0xFF;
}

void FakeLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  registerWrites.emplace_back(address, value);
  if (address == 1020 || address == 764) dtr = (value & 1) != 0;
}

void FakeLine::type(const std::string& bytes, double delay) {
  for (char c : bytes)
    received_.emplace_back(static_cast<unsigned char>(c), clock_.monotonicSeconds() + delay);
  clock_.wakeAt(clock_.monotonicSeconds() + delay);
}

void FakeLine::dropCarrier(double delay) {
  if (delay <= 0)
    carrier = false;
  else
    carrierDropsAt_ = clock_.monotonicSeconds() + delay;
}

void FakeLine::reset() {
  sent.clear();
  writes.clear();
  openedWith.clear();
  carrier = true;
  dtr = false;
  closes = 0;
  registerWrites.clear();
  registerReads.clear();
  beforeSend = nullptr;
  openFailure.clear();
  screen.reset();
  open_ = false;
  carrierDropsAt_ = -1;
  received_.clear();
}

}  // namespace zaq::test
