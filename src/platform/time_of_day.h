// The clock as the door reads it. secondsSinceMidnight is the time of day; door time
// adds 86400 for every midnight passed since start-up (counted on the monotonic clock,
// so a clock set back ends nothing), and every deadline is a door time.
#pragma once

#include <string>

namespace zaq {

int secondsSinceMidnight();
// secondsSinceMidnight() plus one day per midnight passed since startClockDays().
double doorTime();
// Notes the start of the run for doorTime.
void startClockDays();

std::string dateText();  // mm-dd-yyyy
std::string timeText();  // hh:mm:ss

}  // namespace zaq
