// The line over the door's own standard input (the caller's bytes) and standard output
// (the door's bytes), as BBSes on Linux hand a native door the caller's connection:
// pipes, a socket or a terminal; or over another descriptor the door inherited. The
// descriptors stay open when the line closes: they are the host's.
#pragma once

#include "line/descriptor_line.h"

namespace zaq {

class StdioLine : public DescriptorLine {
 public:
  explicit StdioLine(int inFd = 0, int outFd = 1, int sendTimeoutMs = defaultSendTimeoutMs)
      : DescriptorLine(inFd, outFd, sendTimeoutMs) {}
  ~StdioLine() override { close(); }
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  // Makes both descriptors non-blocking, and a terminal on standard input raw at the
  // caller's speed and format. Failure 64 when either cannot be done.
  void open(const std::string& spec) override;
  // Gives the descriptors their flags and settings back.
  void close() override;

 private:
  void giveFlagsBack();

  int savedInFlags_ = -1, savedOutFlags_ = -1;
};

}  // namespace zaq
