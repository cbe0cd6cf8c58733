// In-memory surfaces: what the display and pixel code draw into.
//
// A surface is a pixel buffer of `height` rows, each `pitch` bytes apart (the pitch may be wider than the
// row), at 16, 24 or 32 bits per pixel with the channel masks it was made with, plus one source colour key.
// Like the surfaces they stand in for, the copies refuse instead of clipping: an empty, inverted or
// out-of-surface rectangle draws nothing and reports 0. No call ever reads or writes outside a buffer.
// A locked surface refuses copies and fills (it is busy) and a second lock.
#pragma once
#include <cstdint>

struct PlatformSurface {
  unsigned char* pixels;  // owned; pitch * height bytes
  int32_t width;
  int32_t height;
  int32_t pitch;          // bytes from one row to the next, at least width * bytes per pixel
  uint32_t depth;         // 16, 24 or 32
  uint32_t rMask, gMask, bMask;
  uint32_t colourKey;     // source colour key: pixels equal to it are left out of keyed copies
  int locked;
  void* block;  // the allocation that holds the pixels
  uint32_t generation;  // counts the writes: each lock, copy into the surface and fill adds one
};

// Right and bottom exclusive.
struct PlatformRect {
  int32_t left, top, right, bottom;
};

enum {
  kPlatformBltSrcKey = 1,  // leave out source pixels equal to the source's colour key
};

// Makes a surface of width x height (both 1 or more) at `depth` with the given channel masks. Its pixels,
// the row padding included, are 0 (black) and its colour key is 0. Null on bad arguments or no memory.
PlatformSurface* PlatformCreateSurface(int32_t width, int32_t height, uint32_t depth, uint32_t rMask,
                                       uint32_t gMask, uint32_t bMask);

// Frees the surface and its pixels; null is allowed.
void PlatformReleaseSurface(PlatformSurface* s);

// Bytes per pixel of a depth: 2, 3 or 4 (0 for any other depth).
int32_t PlatformBytesPerPixel(uint32_t depth);

// Locks the whole surface without waiting: hands out its pixels and pitch (and counts as a write, see
// `generation`: code that writes the pixels takes them from a lock). 0 when the surface is null or already
// locked.
int PlatformLockSurface(PlatformSurface* s, unsigned char** pixels, int32_t* pitch);
void PlatformUnlockSurface(PlatformSurface* s);

// The surface's size, depth and channel masks (any output may be null). 0 for a null surface.
int PlatformGetSurfaceDesc(const PlatformSurface* s, int32_t* width, int32_t* height, uint32_t* depth,
                           uint32_t* rMask, uint32_t* gMask, uint32_t* bMask);

int PlatformSetColourKey(PlatformSurface* s, uint32_t key);
int PlatformGetColourKey(const PlatformSurface* s, uint32_t* key);

// Copies `srcRect` of `src` (null: the whole surface) to `dst` with its top-left at x, y, unscaled; with
// kPlatformBltSrcKey, source pixels equal to the source's key are left out. Both surfaces must have the same
// depth. The source and destination rectangles must lie wholly inside their surfaces. Overlapping copies
// within one surface give the picture as it was before the copy. 1 when copied.
int PlatformBltFast(PlatformSurface* dst, int32_t x, int32_t y, PlatformSurface* src, const PlatformRect* srcRect,
                    uint32_t flags);

// Copies `srcRect` of `src` onto `dstRect` of `dst` (null: the whole surface), scaled by point sampling
// without smoothing: destination pixel (x, y) of the rectangle takes source pixel
// (x * source width / destination width, y * source height / destination height). Flags as for BltFast.
int PlatformBlt(PlatformSurface* dst, const PlatformRect* dstRect, PlatformSurface* src, const PlatformRect* srcRect,
                uint32_t flags);

// Fills `rect` (null: the whole surface) with the raw pixel value (its low 16, 24 or 32 bits).
int PlatformFillRect(PlatformSurface* dst, const PlatformRect* rect, uint32_t pixel);

// Tests: surfaces made afterwards get `bytes` of padding after each row beyond the usual rounding to 4 bytes.
void PlatformSetSurfacePitchPadding(int32_t bytes);
