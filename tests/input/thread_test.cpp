// The poll on its own 16 ms thread against the main thread's latches, snapshots and clears (run under
// ThreadSanitizer by test.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/input/inputtest.h"

namespace {

class InputThreadTest : public InputFixture {
 protected:
  // Snapshots every 2 ms for `ms` milliseconds; counts presses and releases of `bit`.
  void SnapFor(int ms, uint32_t bit, int* pressed, int* released) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Snap();
      *pressed += (keyboard.pressed & bit) != 0;
      *released += (keyboard.released & bit) != 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

// Every press, however short, is reported once as pressed and once as released.
TEST_F(InputThreadTest, EveryShortPressIsSeenOnce) {
  Open();
  ASSERT_EQ(StartInputTimer(), 1);
  int pressed = 0, released = 0;
  const int presses = 12;
  for (int i = 0; i < presses; i++) {
    PlatformInputKey(kDikReturn, 1);
    PlatformInputKey(kDikReturn, 0);
    PlatformInputMouseMotion(1, 1);
    // Two presses that fall between the same two polls are one press to the game, so the next one waits
    // until this one was seen (a loaded machine may delay a poll well past 16 ms; up to two seconds).
    for (int waited = 0; waited < 2000 && (pressed <= i || released <= i); waited += 20)
      SnapFor(20, 1u << kKeyBitReturn, &pressed, &released);
  }
  SnapFor(45, 1u << kKeyBitReturn, &pressed, &released);  // at least two more polls: nothing is seen twice
  EXPECT_EQ(pressed, presses);
  EXPECT_EQ(released, presses);
  ShutdownDirectInput();
}

// Snapshots, clears and a shutdown while the poll runs.
TEST_F(InputThreadTest, ClearAndShutdownWhileThePollRuns) {
  PlatformInputTestAttachPad(1);
  Open();
  ASSERT_EQ(StartInputTimer(), 1);
  int pressed = 0, released = 0;
  for (int i = 0; i < 10; i++) {
    PlatformInputKey(kDikSpace, i & 1);
    PlatformInputPadAxis(0, (i & 1) ? 30000 : -30000);
    PlatformInputWheel(1);
    SnapFor(7, 1u << kKeyBitSpace, &pressed, &released);
    ClearInputBuffers();
  }
  // The poll still delivers after all that: a press now is seen (on a loaded machine the short windows
  // above may all have missed a poll, so this waits for one, up to two seconds).
  PlatformInputKey(kDikSpace, 0);
  PlatformInputKey(kDikSpace, 1);
  pressed = 0;
  for (int waited = 0; waited < 2000 && pressed == 0; waited += 20) SnapFor(20, 1u << kKeyBitSpace, &pressed, &released);
  ShutdownDirectInput();  // waits for a poll that runs; none starts afterwards
  PollInputDevices();
  Snap();
  EXPECT_GE(pressed, 1);
}

}  // namespace
