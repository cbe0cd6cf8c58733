// What the transition kernels share: the three surfaces of one frame (destination, new picture, old
// picture) checked and locked together, and copies between them on the locked memory, row by row.
//
// A KernelFrame lives on the kernel's stack for one call. Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

struct PlatformSurface;

enum { kFrameDst = 0, kFrameNew = 1, kFrameOld = 2 };

struct KernelFrame {
  PlatformSurface* surface[3];  // by kFrameDst, kFrameNew, kFrameOld; the old one may be null
  unsigned char* pixels[3];     // while locked
  int32_t pitch[3];
  int lockedHere[3];  // 1 where this frame took the lock (a surface in two roles is locked once)
  int32_t width, height, bpp;  // shared by all three
};

// A run of pixels within a row: x and width, already inside the surface.
struct KernelSpan {
  int32_t x, width;
};

// Clamps a kernel's step to 0..max.
int32_t ClampKernelStep(int32_t step, int32_t max);

// Finds the surfaces of the slots and checks them. 0 when the destination or the new picture is missing,
// when `needOld` and the old one is missing, or when a present surface differs from the destination in
// width, height or depth. Takes no lock.
int OpenKernelFrame(KernelFrame* f, SlotId dst, SlotId newScene, SlotId oldScene, int needOld);

// Locks each distinct surface of the frame once, without waiting. 0, holding no lock, when one is busy.
int LockKernelFrame(KernelFrame* f);
void UnlockKernelFrame(KernelFrame* f);

// Locked frame: copies the rectangle (x, y, w, h) of picture `from` (kFrameNew or kFrameOld) into the same
// place of the destination, clipped to the surface. Nothing when that picture is missing or is the
// destination's own surface.
void CopyFrameRect(const KernelFrame* f, int from, int32_t x, int32_t y, int32_t w, int32_t h);

// Locked frame: the whole old picture into the destination (nothing without one).
void CopyOldPicture(const KernelFrame* f);

// Locked frame: in the rows y0, y0 + yStep, ... below y1 (clipped to the surface; yStep 1 or more),
// copies the spans of picture `from` into the destination. Nothing when that picture is missing or is the
// destination's own surface.
void CopyFrameSpans(const KernelFrame* f, int from, const KernelSpan* spans, int32_t count, int32_t y0, int32_t y1,
                    int32_t yStep);

// Appends the span x .. x + w - 1, cut to 0 .. limit - 1, to `spans` when anything of it is left.
void AddKernelSpan(KernelSpan* spans, int32_t* count, int32_t x, int32_t w, int32_t limit);
