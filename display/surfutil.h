// Surface utilities: the save thumbnail, a slot's size, inverting a rectangle and vertical colour gradients.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"

// A planar 24-bit thumbnail (blue plane, green plane, red plane) of the slot at 0.18 of its size, made with
// the filtered stretch. `*out` is null first and receives a buffer the caller frees with free() on success.
int CaptureSaveThumbnail(SlotId slot, uint8_t** out);

// The slot's surface size; 0 for an empty slot (outputs untouched).
int GetSurfaceSize(SlotId slot, int32_t* width, int32_t* height);

// Complements every byte of the rectangle's pixels.
int InvertSurfaceRect(SlotId slot, const RectLTRB* rect);

// Fills the rectangle with a vertical gradient from `top` to `bottom` (0x00RRGGBB).
int FillGradientRows(SlotId slot, const RectLTRB* rect, uint32_t top, uint32_t bottom);
