// The frame's per-pass services: the clocks that belong to no screen (UpdateTimers), what is drawn into the
// frame surface and copied to the back buffer (UpdateFrame), and the shift of every running clock by the
// length of a pause (ShiftAnimationClocks).
//
// Lifetime: FrameClocks lives for the whole process; the cursor kind changes only by the script. Main thread.
#pragma once
#include <cstdint>

struct FrameClocksRecord {
  uint32_t tickClock;        // ms of the last 50 ms animation tick
  uint32_t cursorKind;       // drawn-cursor animation in use
  uint32_t cursorFrame;      // current frame of the drawn cursor
  uint32_t clickWaitFrame;   // current frame of the click-wait icon (0..3)
  uint32_t clickWaitDivider; // 0, 1, 2: the click-wait frame moves on the tick where it is 0
};
extern FrameClocksRecord FrameClocks;

enum { kClickWaitFrameCount = 4 };
// The longest automatic-advance wait, whatever the AutoMsg setting holds.
constexpr uint32_t kAutoMsgMaxSeconds = 60;

// The per-frame step count: dt / 16, at least 1 and at most 6.
uint32_t FrameTickSteps(uint32_t dt);

// Frames of a cursor kind; kinds the table does not hold count as kind 0.
uint32_t CursorFrameLimit(uint32_t kind);

// The full-frame copies are left out while neither side was written since the same copy; after the display
// re-made its surfaces every copy is made again.
void ForgetFrameCopies();

// The back buffer was drawn over after the frame copy by an overlay whose owner erases it again (the drawn
// cursor), and was `generationBefore` writes old before that. When the copy was current then, it stays
// current: a still frame is not copied again under a still cursor.
void KeepFrameCopyUnderOverlay(uint32_t generationBefore);

void UpdateTimers(uint32_t now);
void UpdateFrame(uint32_t dt, int mouseInUse, uint32_t now);
void ShiftAnimationClocks(uint32_t ms);
