// Picture and mask loaders: a WIP frame into a numbered surface in the display's format, a base frame with
// chosen overlay frames composed onto it, or an 8-bit frame into an aligned mask buffer in memory.
//
// An archive name that is null or empty makes `name` a plain path (see display/wip.h). Every loader frees
// its temporary buffers on every path and shows no message: the caller decides what a failure means. A
// missing file, a bad file, a frame outside the file and a slot outside 0..1023 all fail alike.
#pragma once
#include <cstdint>

#include "display/slots.h"

struct WipFrameRecord;

// Reads frame `frame` into `slot`, creating the slot's surface at the frame's size or keeping the one
// there when its size already matches. The slot's source record becomes kind frame with the frame number,
// size, archive and name. A failure after the surface was made leaves it made but not refilled (its old
// picture or black). A frame of no pixels loads as an empty picture: the slot is left empty and draws
// nothing. A stream that ends before filling its frame leaves the rest black. 1/0.
int LoadWipToSurface(SlotId slot, uint32_t frame, const char* archive, const char* name);

// LoadWipToSurface that also hands back, on success only, the frame's record (placement and transparent
// flag) and the picture's depth.
int LoadWipToSurfaceWithInfo(SlotId slot, uint32_t frame, WipFrameRecord* record, uint32_t* depth,
                             const char* archive, const char* name);

// Frame 1 into `slot`, then for each set bit k of `overlayMask` from the lowest, frame k + 2 written at
// its record's x and y (its pure green left out when the frame is transparent). With any bit set the
// source record becomes a composition with `overlayMask`, so that a re-created display rebuilds it by this
// same call; mask 0 is exactly LoadWipToSurface of frame 1. An empty overlay frame is passed over. A
// failed overlay leaves the frames written so far. 1/0.
int LoadWipWithOverlays(SlotId slot, uint32_t overlayMask, const char* archive, const char* name);

// Reads the palette indices of 8-bit frame `frame` into a new buffer of width x height bytes starting on an
// 8-byte boundary. On success `*raw` gets the block to free and `*aligned` the bytes to use; on failure
// (also for a picture of another depth) both are left as they were. 1/0.
int LoadMaskImage(const char* archive, const char* name, uint32_t frame, void** raw, unsigned char** aligned);

// LoadMaskImage of frame 1, only when that frame is exactly width x height: masks and hit maps that are read
// pixel by pixel alongside a picture (or indexed with its width) must have its size. 1/0; outputs only on
// success.
int LoadMaskImageOfSize(const char* archive, const char* name, uint32_t width, uint32_t height, void** raw,
                        uint8_t** aligned);
// What LoadMaskImageOfSize checks before it decodes: frame 1 of `name` is 8-bit and exactly width x height.
// 1/0; reads the headers only.
int MaskImageHasSize(const char* archive, const char* name, uint32_t width, uint32_t height);
