// Waiting out a device or socket that takes no more bytes for now, bounded by the
// lines' send time-out.
#pragma once

namespace zaq {

// Sleeps until fd can take bytes again, or an end signal comes. False when nothing
// has been taken for timeoutMs since lastProgress (a monotonicNow() reading): the
// device has stalled. Failure 25 (thrown) when the descriptor cannot be waited on.
bool waitUntilWritable(int fd, double lastProgress, int timeoutMs);

}  // namespace zaq
