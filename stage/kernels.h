// The transition kernels of kinds 1 to 21 (blinds, cascades, soft wipes, zoom, tiles, interlace, dither,
// pinwheel, checker, mosaic), reached through one table by the transition driver.
//
// Kernel contract: kernel(destination slot, new-scene slot, shown slot, step) draws the complete frame of
// that step into the destination (the driver passes slot 0) and returns 1, or 0 when a surface is missing
// or cannot be locked. The driver calls it with 0 <= step < the kind's maximum; every kernel also clamps
// the step to 0..its maximum. Step 0 shows the old picture only, but for the first soft lines of the soft
// wipes and the first small squares of the tile fade. The three surfaces share one size and depth (the scene pair and slot 0, 800 x 600); a kernel
// given surfaces of different sizes or depths returns 0 and draws nothing. A kernel that returns 0 leaves
// the destination as it was. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

typedef int (*TransitionKernel)(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);

struct TransitionKernelEntry {
  TransitionKernel kernel;  // null for kind 0
  uint32_t maxStep;
};

enum { kKernelKindCount = 22 };  // kinds 0..21; kind 0 has no kernel

// Indexed by kind 0..21. Maxima: 0, 16, 16, 16, 16, 32, 40, 300, 16, 16, 128, 52, 52, 64, 64, 120, 400,
// 600, 600, 800, 800, 18.
extern const TransitionKernelEntry TransitionKernelTable[kKernelKindCount];

// Band kernels: the old picture, then bands of the new one growing across it (kinds 1-4, 9, 11-14).
int DrawTransBlindsDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransBlindsUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransBlindsRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransBlindsLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransSlantBlinds(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransCascadeBlindsDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransCascadeBlindsUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransCascadeBlindsRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransCascadeBlindsLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
// Soft wipes: a straight front of the new picture with a 12-line soft edge ahead of it (kinds 17-20).
int DrawTransSoftWipeDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransSoftWipeUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransSoftWipeRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransSoftWipeLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
// Kinds 5, 6, 7, 8, 10, 15, 16, 21.
int DrawTransZoomIn(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransTileFade(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransInterlaceVertical(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransDither(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransPinwheel(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransCheckerWipe(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransInterlaceHorizontal(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
int DrawTransMosaic(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);
