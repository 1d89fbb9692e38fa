// In-memory stand-ins for the platform: a settable clock, a console that keeps a
// screen model and plays scripted keys, and a line that records what was sent and
// plays scripted input and carrier. Scripted input carries the clock time (monotonic
// seconds) from which it is available, so tests can type "later".
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/model_console.h"
#include "platform/platform.h"

namespace zaq::test {

class FakeClock : public Clock {
 public:
  WallTime now() override;
  double monotonicSeconds() override { return monotonic_; }
  int millisecondsToNextSecond() override;
  // Advances the clock by the timeout, or less when a key or a byte typed for later
  // comes first (as it would end poll()); counts the pauses.
  void pause(const std::vector<int>& fds, int timeoutMs) override;
  // A scripted key or byte that becomes available at this monotonic time.
  void wakeAt(double monotonic) { wakeTimes_.insert(monotonic); }

  void setTime(int hour, int minute, int second);
  void setDate(int year, int month, int day);
  void advance(double seconds);  // wall and monotonic together, across midnight
  // Moves only the wall clock (the system clock being set), not the monotonic one.
  void setWallClockOnly(int hour, int minute, int second);

  long pauses = 0;
  std::set<int> watchedFds;     // every descriptor a pause has slept on
  long pauseLimit = 2'000'000;  // a test that waits forever fails instead of hanging

 private:
  WallTime wall_{2026, 6, 15, 12, 0, 0};
  double fraction_ = 0;  // sub-second part of the wall clock
  double monotonic_ = 1000;
  std::multiset<double> wakeTimes_;
};

struct ScriptedKey {
  std::string bytes;  // 1 byte, or 0 and a scan code; empty for a hot key
  bool hotKey = false;
  HotKey key = HotKey::F8;
  double availableAt = 0;
};

class FakeConsole : public ModelConsole {
 public:
  explicit FakeConsole(FakeClock& clock) : model(model_), clock_(clock) {}

  void write(std::string_view bytes) override {
    ModelConsole::write(bytes);
    written.append(bytes);
  }
  void newLine() override {
    ModelConsole::newLine();
    written.push_back('\n');
  }
  std::string pollKey() override;
  std::vector<HotKey> takeHotKeyPresses() override;

  // Each byte of text becomes one key, available after `delay` seconds from now.
  void type(const std::string& text, double delay = 0);
  void pressScanKey(unsigned char scanCode, double delay = 0);
  void pressHotKey(HotKey key, double delay = 0);
  bool keysLeft() const { return !keys_.empty(); }
  // As new: a blank screen, nothing written, no keys to come.
  void reset();

  ScreenModel& model;   // the screen, for tests to read and reset
  std::string written;  // every byte written to the screen, '\n' for each newLine()

 private:
  FakeClock& clock_;
  std::deque<ScriptedKey> keys_;
};

class FakeLine : public RemoteLink {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) {}

  void open(const std::string& spec) override;
  bool isOpen() const override { return open_; }
  void send(std::string_view bytes) override;
  int bytesWaiting() override;
  unsigned char receiveByte() override;
  void receiveFdWoke() override {}  // the script's bytes are there when their time comes
  void close() override {
    open_ = false;
    ++closes;
  }
  std::uint8_t readIoPort(std::uint16_t address) override;
  void writeIoPort(std::uint16_t address, std::uint8_t value) override;
  int carrierPollMs() const override { return carrierPoll; }
  std::optional<ScreenReport> reportedScreen() override { return screen; }

  // The caller types: each byte available after `delay` seconds from now.
  void type(const std::string& bytes, double delay = 0);
  // Carrier drops `delay` seconds from now (0: at once).
  void dropCarrier(double delay = 0);
  // As new: closed, nothing recorded or waiting, carrier up, no faults set.
  void reset();

  std::string sent;                 // every byte sent, in order
  std::vector<std::string> writes;  // each send() call
  std::string openedWith;           // the configuration text given to open()
  bool carrier = true;
  // How often a wait must wake to read the carrier: a modem line's once a second; -1
  // for a line whose hang-up wakes the wait by itself (a pseudo-terminal, a socket).
  int carrierPoll = 1000;
  bool dtr = false;
  int closes = 0;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> registerWrites;
  std::vector<std::uint16_t> registerReads;
  // Called before each send; may throw a DoorFailure to fake a line fault.
  std::function<void(std::string_view)> beforeSend;
  std::string openFailure;             // open() throws DoorFailure(64) for this configuration text
  std::optional<ScreenReport> screen;  // the caller's size as the line reports it

 private:
  bool carrierNow();
  FakeClock& clock_;
  bool open_ = false;
  double carrierDropsAt_ = -1;
  std::deque<std::pair<unsigned char, double>> received_;
};

}  // namespace zaq::test
