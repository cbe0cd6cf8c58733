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
// `colourIndex` (0..31) at (x, y) of `slot`; x and y may be negative. 1 when drawn, 0 when nothing was.
int DrawGlyphMask(SlotId slot, uint32_t colourIndex, int32_t width, int32_t stride, const uint8_t* bitmap,
                  int32_t x, int32_t y, int32_t height);
