// A recording stand-in for the services the frame drives, with a clock the tests move by hand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame.h"

struct FrameHarness {
  std::vector<std::string> calls;      // every service call, in order
  std::vector<uint32_t> sleeps;        // PlatformSleepMs requests
  std::vector<uint32_t> dts;           // dt handed to UpdateFrame
  std::vector<uint32_t> shifts;        // ShiftAnimationClocks amounts
  uint32_t now = 1000;                 // the clock
  uint32_t workMs = 0;                 // time each UpdateFrame takes
  int settingsResult = 1, inputResult = 1, displayResult = 1, soundResult = 1, gameResult = 1, timerResult = 1;
  int presentResult = 1;
  int closeAfterPasses = -1;           // RunScript posts a close request on this pass (0-based); -1 never
  int passes = 0;
};

extern FrameHarness* H;

// Installs a fresh harness: the frame's state reset, the test window driver with a clean state, the clock
// and FrameCalls pointed at the harness. Uninstall restores the real clock and services.
void InstallHarness(FrameHarness* h);
void UninstallHarness();

// The number of calls named `name`.
int CountCalls(const std::string& name);

// The calls in `names` in the order they happened (others left out).
std::vector<std::string> CallsAmong(const std::vector<std::string>& names);
