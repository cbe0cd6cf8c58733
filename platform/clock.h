// The millisecond clock and sleeping.
//
// Times are u32 milliseconds that wrap after about 49 days: every comparison is a wrapping difference,
// `(uint32_t)(now - start) >= duration`, never `end <= now`.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock (or of the source set for tests).
uint32_t PlatformTimeMs();

// Sleeps the calling thread for `ms` milliseconds (or hands the time to the test source).
void PlatformSleepMs(uint32_t ms);

// Tests replace the clock: `now` answers PlatformTimeMs and `sleep` receives PlatformSleepMs calls.
// Null restores the real clock. Not thread-safe: set before threads that read the clock start.
void PlatformSetTimeSource(uint32_t (*now)(), void (*sleep)(uint32_t ms));
