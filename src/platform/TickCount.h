#pragma once

#include <cstdint>

// Milliseconds on a clock that never jumps, truncated to 32 bits. Like any 32-bit tick count it
// wraps after about 49.7 days, so callers compare two readings by their difference.
uint32_t GetTickCount32() noexcept;
