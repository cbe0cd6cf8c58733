// The transition kernels of kinds 1 to 21 (blinds, cascades, soft wipes, zoom, tiles, interlace, dither,
// pinwheel, checker, mosaic), reached through one table by the transition driver.
//
// Kernel contract: kernel(destination slot, new-scene slot, shown slot, step) draws the complete frame of
// that step into the destination (the driver passes slot 0) and returns 1, or 0 when a surface is missing
// or cannot be locked. The driver calls it with 0 <= step < the kind's maximum; every kernel also clamps
// the step to its maximum. Step 0 shows the old picture only. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

typedef int (*TransitionKernel)(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step);

struct TransitionKernelEntry {
  TransitionKernel kernel;  // null for kind 0, or a kernel not built yet
  uint32_t maxStep;
};

enum { kKernelKindCount = 22 };  // kinds 0..21; kind 0 has no kernel

// Indexed by kind 0..21. Maxima: 0, 16, 16, 16, 16, 32, 40, 300, 16, 16, 128, 52, 52, 64, 64, 120, 400,
// 600, 600, 800, 800, 18.
extern const TransitionKernelEntry TransitionKernelTable[kKernelKindCount];
