// The filtered stretch: a rectangle of one surface scaled into a rectangle of another, with block averages
// for reductions, optional bilinear smoothing, optional 8-bit masks on both sides and colour-key protection.
//
// Stepping is fixed point with 14 fraction bits: destination column i takes source column
// (i * step) >> 14 with step = trunc(source width / destination width * 16384), rows alike. A reduction by
// 4 or more averages blocks of (step >> 15) source pixels a side instead of reading one.
//
// Smoothing has two bodies, chosen by DisplayCpuFlags.sseUsable: the SSE body interpolates in single
// precision and rounds to nearest (ties to even); the plain body interpolates exactly and truncates. They
// agree on copies, on whole-number results and on kept key pixels, and may differ by one elsewhere.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

struct PlatformSurface;

// Scales `srcRect` of `src` into `dstRect` of `dst`. `dstMask` (one byte per destination pixel, rows of the
// destination surface's width) receives the scaled `srcMask` (laid out like the source surface) when both
// are given. `filter` smooths bilinearly; `keyFlag` with the filter and no source mask keeps source pixels
// of the colour key exact and keeps the key from bleeding into their neighbours.
// 1 when drawn, and when the destination rectangle is empty. 0, drawing nothing and holding no lock, when a
// surface is missing or cannot be locked (the source and destination are then one surface), the surfaces
// are not both in the display's format, a rectangle is missing, or the source rectangle is empty,
// inverted, or either rectangle reaches outside its surface (nothing is clipped: callers clip).
int StretchBlitFiltered(PlatformSurface* dst, PlatformSurface* src, const RectLTRB* dstRect, uint8_t* dstMask,
                        const uint8_t* srcMask, int filter, int keyFlag, const RectLTRB* srcRect);

// The same with both surfaces taken from the slot table.
int StretchSurfaceById(SlotId dst, SlotId src, const RectLTRB* dstRect, const RectLTRB* srcRect,
                       uint8_t* dstMask, const uint8_t* srcMask, int filter, int keyFlag);

// ---------------------------------------------------------------------------------------------------------
// The stretch's building blocks, for tests. Pixels are read in the display's format (DisplayDepth,
// DisplayPixelFormat).

// Red, green and blue in the format's own range (0..31 or 0..63 at depth 16, 0..255 otherwise), then the
// mask value (0 without a mask).
struct StretchSample {
  int32_t c[4];
};

// Each channel's average over the blockWidth x blockHeight pixels from `first` (rows `pitch` bytes apart),
// rounded down; the fourth value 0.
StretchSample AverageBlockColor(const unsigned char* first, int32_t pitch, int32_t blockWidth,
                                int32_t blockHeight);

// The average of the blockWidth x blockHeight bytes from `first` (rows `rowLength` bytes apart), rounded
// down.
int32_t AverageBlockBytes(const uint8_t* first, int32_t rowLength, int32_t blockWidth, int32_t blockHeight);

// `s` is s00, s10, s01, s11. When s00 shows the key's colour all four become s00; else each other sample
// showing it becomes s00. The mask values take no part.
void ResolveKeyNeighbours(uint32_t key, StretchSample s[4]);

// The bilinear value of s00, s10, s01, s11 at (fx, fy), both in 0..1, per channel and mask value: with
// `sse`, top and bottom rows first in single precision, rounded to nearest (ties to even) and kept in
// 0..255; without, a + (b - a) fx + (c - a) fy + (d - b - c + a) fx fy in double precision, truncated.
StretchSample InterpolateBilinear(const StretchSample s[4], float fx, float fy, int sse);
