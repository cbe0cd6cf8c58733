// The filtered stretch: a rectangle of one surface scaled into a rectangle of another, with block averages
// for reductions, optional bilinear smoothing, optional 8-bit masks on both sides and colour-key protection.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

struct PlatformSurface;

// Scales `srcRect` of `src` into `dstRect` of `dst`. `dstMask` (one byte per destination pixel, rows of the
// destination surface's width) receives the scaled `srcMask` (laid out like the source surface) when both
// are given. `filter` smooths bilinearly; `keyFlag` with the filter keeps source pixels of the colour key
// exact. 1 when drawn, 0 when a surface is missing or cannot be locked.
int StretchBlitFiltered(PlatformSurface* dst, PlatformSurface* src, const RectLTRB* dstRect, uint8_t* dstMask,
                        const uint8_t* srcMask, int filter, int keyFlag, const RectLTRB* srcRect);

// The same with both surfaces taken from the slot table.
int StretchSurfaceById(SlotId dst, SlotId src, const RectLTRB* dstRect, const RectLTRB* srcRect,
                       uint8_t* dstMask, const uint8_t* srcMask, int filter, int keyFlag);
