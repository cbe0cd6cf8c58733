// The transition kernel table and what its kernels share: checking and locking the three surfaces of a
// frame, and copying rectangles and spans between them.
#include "stage/kernels.h"

#include <cstring>

#include "platform/surface.h"
#include "stage/kernelframe.h"

// Indexed by transition kind: kind 0 has a null kernel.
const TransitionKernelEntry TransitionKernelTable[kKernelKindCount] = {
    {nullptr, 0},
    {DrawTransBlindsDown, 16},
    {DrawTransBlindsUp, 16},
    {DrawTransBlindsRight, 16},
    {DrawTransBlindsLeft, 16},
    {DrawTransZoomIn, 32},
    {DrawTransTileFade, 40},
    {DrawTransInterlaceVertical, 300},
    {DrawTransDither, 16},
    {DrawTransSlantBlinds, 16},
    {DrawTransPinwheel, 128},
    {DrawTransCascadeBlindsDown, 52},
    {DrawTransCascadeBlindsUp, 52},
    {DrawTransCascadeBlindsRight, 64},
    {DrawTransCascadeBlindsLeft, 64},
    {DrawTransCheckerWipe, 120},
    {DrawTransInterlaceHorizontal, 400},
    {DrawTransSoftWipeDown, 600},
    {DrawTransSoftWipeUp, 600},
    {DrawTransSoftWipeRight, 800},
    {DrawTransSoftWipeLeft, 800},
    {DrawTransMosaic, 18},
};

// For example, a step of -3 with max 16 gives 0, and 20 gives 16.
int32_t ClampKernelStep(int32_t step, int32_t max) { return step < 0 ? 0 : step > max ? max : step; }

int OpenKernelFrame(KernelFrame* f, SlotId dst, SlotId newScene, SlotId oldScene, int needOld) {
  // Zeroing first clears lockedHere, so UnlockKernelFrame on a frame that was never locked does
  // nothing.
  memset(f, 0, sizeof *f);
  f->surface[kFrameDst] = SlotSurface(dst);
  f->surface[kFrameNew] = SlotSurface(newScene);
  f->surface[kFrameOld] = SlotSurface(oldScene);
  const PlatformSurface* d = f->surface[kFrameDst];
  if (!d || !f->surface[kFrameNew] || (needOld && !f->surface[kFrameOld])) return 0;
  // The copies read the pictures at the destination's coordinates: a picture of another size or depth
  // would be read outside its buffer.
  for (int i = kFrameNew; i <= kFrameOld; i++) {
    const PlatformSurface* s = f->surface[i];
    if (s && (s->width != d->width || s->height != d->height || s->depth != d->depth)) return 0;
  }
  f->width = d->width;
  f->height = d->height;
  // A depth with 0 bytes per pixel refuses the frame.
  f->bpp = PlatformBytesPerPixel(d->depth);
  return f->bpp != 0;
}

int LockKernelFrame(KernelFrame* f) {
  // The order new, destination, old; a surface seen in an earlier role shares that role's lock.
  static const int order[3] = {kFrameNew, kFrameDst, kFrameOld};
  for (int k = 0; k < 3; k++) {
    int i = order[k];
    PlatformSurface* s = f->surface[i];
    if (!s) continue;
    int shared = 0;
    // A surface already met in an earlier role takes that role's pixels and pitch, and its
    // lockedHere stays 0, so it is unlocked once.
    for (int j = 0; j < k; j++) {
      int o = order[j];
      if (f->surface[o] == s) {
        f->pixels[i] = f->pixels[o];
        f->pitch[i] = f->pitch[o];
        shared = 1;
        break;
      }
    }
    if (shared) continue;
    if (!PlatformLockSurface(s, &f->pixels[i], &f->pitch[i])) {
      // Locks already taken are released, so on 0 the caller holds none.
      UnlockKernelFrame(f);
      return 0;
    }
    f->lockedHere[i] = 1;
  }
  return 1;
}

void UnlockKernelFrame(KernelFrame* f) {
  for (int i = 0; i < 3; i++) {
    if (f->lockedHere[i]) PlatformUnlockSurface(f->surface[i]);
    // Cleared so that a second unlock does nothing.
    f->lockedHere[i] = 0;
  }
}

void CopyFrameRect(const KernelFrame* f, int from, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!f->surface[from] || f->surface[from] == f->surface[kFrameDst]) return;
  // Clipped in 64 bits so x + w cannot overflow: x = -5, w = 20 on a width of 10 copies columns
  // 0..9.
  int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int64_t x1 = (int64_t)x + w, y1 = (int64_t)y + h;
  if (x1 > f->width) x1 = f->width;
  if (y1 > f->height) y1 = f->height;
  if (x0 >= x1 || y0 >= y1) return;
  size_t bytes = (size_t)(x1 - x0) * f->bpp;
  const unsigned char* s = f->pixels[from] + (size_t)y0 * f->pitch[from] + (size_t)x0 * f->bpp;
  unsigned char* d = f->pixels[kFrameDst] + (size_t)y0 * f->pitch[kFrameDst] + (size_t)x0 * f->bpp;
  // Source and destination are different surfaces (checked above), so the rows cannot overlap.
  for (int64_t row = y0; row < y1; row++, s += f->pitch[from], d += f->pitch[kFrameDst]) memcpy(d, s, bytes);
}

void CopyOldPicture(const KernelFrame* f) { CopyFrameRect(f, kFrameOld, 0, 0, f->width, f->height); }

void CopyFrameSpans(const KernelFrame* f, int from, const KernelSpan* spans, int32_t count, int32_t y0, int32_t y1,
                    int32_t yStep) {
  // A step below 1 would never advance through the rows.
  if (!f->surface[from] || f->surface[from] == f->surface[kFrameDst] || yStep < 1) return;
  if (y0 < 0) y0 = 0;
  if (y1 > f->height) y1 = f->height;
  const int32_t bpp = f->bpp;
  for (int32_t y = y0; y < y1; y += yStep) {
    const unsigned char* s = f->pixels[from] + (size_t)y * f->pitch[from];
    unsigned char* d = f->pixels[kFrameDst] + (size_t)y * f->pitch[kFrameDst];
    // Spans are not clipped here; AddKernelSpan has already cut them to the width.
    for (int32_t i = 0; i < count; i++)
      memcpy(d + (size_t)spans[i].x * bpp, s + (size_t)spans[i].x * bpp, (size_t)spans[i].width * bpp);
  }
}

// For example, x = -4, w = 10 and limit 8 give the span {0, 6}, while x = 8 adds nothing; the
// caller's array must have room.
void AddKernelSpan(KernelSpan* spans, int32_t* count, int32_t x, int32_t w, int32_t limit) {
  int64_t x0 = x < 0 ? 0 : x, x1 = (int64_t)x + w;
  if (x1 > limit) x1 = limit;
  if (x0 >= x1) return;
  spans[(*count)++] = KernelSpan{(int32_t)x0, (int32_t)(x1 - x0)};
}
