// Glyph masks: a glyph's 8-bit bitmap painted in one solid text colour onto a slot, and the constant table
// of text colours (0x00RRGGBB; entries 0..15 the first set, entry i + 16 pairs with entry i and is the
// bottom colour of the gradient whose top colour is entry i).
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

extern const uint32_t TextColourTable[32];

// Paints every non-zero byte of `bitmap` (width x height bytes used, rows `stride` bytes apart) in colour
// `colourIndex` (0..31; an index outside the table paints colour 0) at (x, y) of `slot`; x and y may be
// negative, and the glyph is clipped on every side. Coverage levels are not blended: any non-zero byte gives
// the full colour. 1 when drawn, 0 when nothing was (empty slot, failed lock, origin at or beyond the right
// or bottom edge, nothing left after the top and left clip).
int DrawGlyphMask(SlotId slot, uint32_t colourIndex, int32_t width, int32_t stride, const uint8_t* bitmap,
                  int32_t x, int32_t y, int32_t height);

// One clipped glyph over locked rows: the bodies' common argument. `width` x `height` pixels lie inside
// the surface.
struct GlyphMaskJob {
  unsigned char* dst;     // the glyph's top-left pixel
  int32_t pitch;
  const uint8_t* bitmap;  // the glyph's first byte drawn
  int32_t stride;
  int32_t width, height;
  uint32_t colour;        // the pixel value, in the surface's format
};

// The plain bodies define the result (depth 16; depth 24 or 32 by `bytesPerPixel`).
void DrawGlyphMask16(const GlyphMaskJob* job);
void DrawGlyphMask24or32(const GlyphMaskJob* job, int32_t bytesPerPixel);
// The accelerated bodies, chosen when DisplayCpuFlags.mmxUsable is set; the same bytes as the plain ones.
void DrawGlyphMask16Mmx(const GlyphMaskJob* job);
void DrawGlyphMask32Mmx(const GlyphMaskJob* job);
