#include "display/surfutil.h"

#include <cstddef>

#include "platform/surface.h"

// Placeholders until the utilities are built.
int CaptureSaveThumbnail(SlotId slot, uint8_t** out) {
  (void)slot;
  *out = nullptr;
  return 0;
}

int GetSurfaceSize(SlotId slot, int32_t* width, int32_t* height) {
  PlatformSurface* s = SlotSurface(slot);
  if (!s) return 0;
  uint32_t depth;
  return PlatformGetSurfaceDesc(s, width, height, &depth, nullptr, nullptr, nullptr);
}

int InvertSurfaceRect(SlotId slot, const RectLTRB* rect) {
  (void)slot, (void)rect;
  return 0;
}

int FillGradientRows(SlotId slot, const RectLTRB* rect, uint32_t top, uint32_t bottom) {
  (void)slot, (void)rect, (void)top, (void)bottom;
  return 0;
}
