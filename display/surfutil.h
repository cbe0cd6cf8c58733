// Surface utilities: the save thumbnail, a slot's size, inverting a rectangle and vertical colour gradients.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

// A planar 24-bit thumbnail (blue plane, green plane, red plane, each tw x th bytes without gaps) of the slot
// at 0.18 of its size (800 x 600 gives 144 x 108), made with the filtered stretch (smoothed as the UseFilt
// setting says); at depth 16 each channel is widened to 8 bits with its low bits 0. `*out` is null first
// and receives a buffer the caller frees with free() on success. 0, with `*out` null and nothing held, for
// an empty slot, a slot too small to give a pixel, or a failed surface, stretch, allocation or lock.
int CaptureSaveThumbnail(SlotId slot, uint8_t** out);

// The slot's surface size; 0 for an empty slot (outputs untouched).
int GetSurfaceSize(SlotId slot, int32_t* width, int32_t* height);

// Complements every byte of the rectangle's pixels (bits outside the channels too), the rectangle first
// clamped to the surface. 0 for an empty slot, a rectangle with nothing inside the surface, or a failed lock.
int InvertSurfaceRect(SlotId slot, const RectLTRB* rect);

// Fills the rectangle with a vertical gradient from `top` to `bottom` (0x00RRGGBB), one colour a row in
// 1/16384 steps: the first row is exactly `top`, the last one step short of `bottom`. Each row is filled on
// its own: a row outside the surface (above, below, or reaching past a side), or empty across, is left out
// and the rows inside are filled with the colours they have in the whole rectangle. 1 when the rows were
// walked, also when none lay inside and for a rectangle of negative height (nothing filled); 0 for an empty
// slot, a height of 0, or a busy (locked) surface.
int FillGradientRows(SlotId slot, const RectLTRB* rect, uint32_t top, uint32_t bottom);
