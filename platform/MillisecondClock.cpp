/*
 * Cuts the steady clock's milliseconds to 32 bits, wrapping about every 49.7 days.
 */
#include "platform/MillisecondClock.h"

#include <chrono>

namespace vt {

uint32_t MillisecondsNow() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace vt
