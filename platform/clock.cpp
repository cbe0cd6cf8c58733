/*
 * Answers the clock and sleep from the functions PlatformSetTimeSource stored, or else from the
 * monotonic clock and nanosleep.
 */
#include "platform/clock.h"

#include <time.h>

static uint32_t (*s_now)() = nullptr;
static void (*s_sleep)(uint32_t) = nullptr;

uint32_t PlatformTimeMs() {
  if (s_now) return s_now();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

void PlatformSleepMs(uint32_t ms) {
  if (s_sleep) {
    s_sleep(ms);
    return;
  }
  struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  // An interrupted sleep resumes for the remainder that nanosleep wrote back into ts.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void PlatformSetTimeSource(uint32_t (*now)(), void (*sleep)(uint32_t ms)) {
  s_now = now;
  s_sleep = sleep;
}
