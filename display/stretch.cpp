#include "display/stretch.h"

#include "platform/surface.h"

// Placeholder until the filtered stretch is built: nothing is drawn.
int StretchBlitFiltered(PlatformSurface* dst, PlatformSurface* src, const RectLTRB* dstRect, uint8_t* dstMask,
                        const uint8_t* srcMask, int filter, int keyFlag, const RectLTRB* srcRect) {
  (void)dst, (void)src, (void)dstRect, (void)dstMask, (void)srcMask, (void)filter, (void)keyFlag, (void)srcRect;
  return 0;
}

int StretchSurfaceById(SlotId dst, SlotId src, const RectLTRB* dstRect, const RectLTRB* srcRect,
                       uint8_t* dstMask, const uint8_t* srcMask, int filter, int keyFlag) {
  return StretchBlitFiltered(SlotSurface(dst), SlotSurface(src), dstRect, dstMask, srcMask, filter, keyFlag,
                             srcRect);
}
