// The two scales of a colour channel: the files write channels (and surface transparency) as
// 0..255, the drawing works in 0..1.
#pragma once

namespace vt {

// The top of a 0..255 channel.
constexpr double kChannelMax = 255.0;
// One step of a 0..255 channel on the 0..1 scale. Multiplying by it and dividing by kChannelMax
// differ in the last bit for some values: each reader keeps the one it has always used.
constexpr double kPerChannelStep = 1.0 / kChannelMax;

}  // namespace vt
