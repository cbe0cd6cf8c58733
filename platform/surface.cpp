/*
 * Allocates padded, 64-byte-aligned pixel buffers and copies or fills rectangles of them. Creation
 * fixes the pitch and a staggered start offset. A lock hands the pixels out, and every blit and
 * fill is refused until the surface is unlocked. Both blits check the pair with UsablePair and the
 * rectangles with RectInside, then share CopyScaled. CopyScaled snapshots an overlapping source
 * within one surface and picks a row scaler for the depth. Locks, copies and fills each bump the
 * surface's generation.
 */
#include "platform/surface.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

// Extra bytes added to the pitch of every surface created afterwards; it is never negative.
static int32_t extraPitch = 0;

void PlatformSetSurfacePitchPadding(int32_t bytes) { extraPitch = bytes < 0 ? 0 : bytes; }

int32_t PlatformBytesPerPixel(uint32_t depth) {
  switch (depth) {
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

PlatformSurface* PlatformCreateSurface(int32_t width, int32_t height, uint32_t depth, uint32_t rMask,
                                       uint32_t gMask, uint32_t bMask) {
  int32_t bpp = PlatformBytesPerPixel(depth);
  if (bpp == 0 || width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
  // Rows round up to a multiple of 4 bytes, then the padding is added: width 5 at 24 bits is 15
  // bytes, rounded to 16.
  int64_t pitch = ((int64_t)width * bpp + 3) / 4 * 4 + extraPitch;
  if (pitch > INT32_MAX) return nullptr;
  PlatformSurface* s = (PlatformSurface*)calloc(1, sizeof *s);
  if (!s) return nullptr;
  // Rows start on 64-byte boundaries where the pitch allows, so that wide vector steps do not straddle
  // cache lines.
  // Successive surfaces also start at different offsets within a page: pictures read and written together
  // would otherwise meet on the same cache sets and confuse loads with earlier stores to other surfaces.
  static std::atomic<uint32_t> stagger{0};
  // Sixteen offsets, 0 to 3840 bytes in steps of 256, cycled across surfaces. Each is a multiple
  // of 64, so the pixels stay 64-aligned.
  size_t offset = (size_t)(stagger++ % 16) * 256;
  // Rounded to 64 because aligned_alloc expects a size that is a multiple of the alignment:
  // 16-byte rows times 3 give 48, allocated as 64.
  size_t bytes = ((size_t)pitch * (size_t)height + 63) / 64 * 64;
  s->block = aligned_alloc(64, bytes + offset);
  if (!s->block) {
    free(s);
    return nullptr;
  }
  s->pixels = (unsigned char*)s->block + offset;
  // Clears only from the pixel start; the stagger bytes before it are never used.
  memset(s->pixels, 0, bytes);
  s->width = width;
  s->height = height;
  s->pitch = (int32_t)pitch;
  s->depth = depth;
  s->rMask = rMask;
  s->gMask = gMask;
  s->bMask = bMask;
  return s;
}

void PlatformReleaseSurface(PlatformSurface* s) {
  if (!s) return;
  free(s->block);
  free(s);
}

int PlatformLockSurface(PlatformSurface* s, unsigned char** pixels, int32_t* pitch) {
  if (!s || s->locked) return 0;
  s->locked = 1;
  // Counted at lock time because the caller may write the pixels directly; unlocking does not
  // count again.
  s->generation++;
  if (pixels) *pixels = s->pixels;
  if (pitch) *pitch = s->pitch;
  return 1;
}

void PlatformUnlockSurface(PlatformSurface* s) {
  if (s) s->locked = 0;
}

int PlatformGetSurfaceDesc(const PlatformSurface* s, int32_t* width, int32_t* height, uint32_t* depth,
                           uint32_t* rMask, uint32_t* gMask, uint32_t* bMask) {
  if (!s) return 0;
  if (width) *width = s->width;
  if (height) *height = s->height;
  if (depth) *depth = s->depth;
  if (rMask) *rMask = s->rMask;
  if (gMask) *gMask = s->gMask;
  if (bMask) *bMask = s->bMask;
  return 1;
}

int PlatformSetColourKey(PlatformSurface* s, uint32_t key) {
  if (!s) return 0;
  s->colourKey = key;
  return 1;
}

int PlatformGetColourKey(const PlatformSurface* s, uint32_t* key) {
  if (!s) return 0;
  *key = s->colourKey;
  return 1;
}

// A rectangle that is not empty, not inverted and wholly inside the surface.
static int RectInside(const PlatformRect& r, const PlatformSurface* s) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= s->width &&
         r.bottom <= s->height;
}

static uint32_t ReadPixel(const unsigned char* p, int32_t bpp) {
  switch (bpp) {
    // Bytes are assembled low first, the order in which PlatformFillRect writes them.
    case 2: return (uint32_t)p[0] | (uint32_t)p[1] << 8;
    case 3: return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    default: return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  }
}

static uint32_t KeyBits(uint32_t key, int32_t bpp) {
  // Masks the key to the pixel's width so that it can equal ReadPixel's result: key 0xFF00FF00 at
  // 2 bytes compares as 0xFF00.
  return bpp == 2 ? key & 0xFFFF : bpp == 3 ? key & 0xFFFFFF : key;
}

// One row of `dw` destination pixels point-sampled from a row of `sw` source pixels: pixel x takes source
// pixel x * sw / dw, stepped exactly (quotient and remainder) instead of dividing for every pixel.
template <int Bpp>
static void ScaleRow(unsigned char* drow, const unsigned char* srow, int32_t dw, int32_t sw, int keyed, uint32_t key) {
  int64_t idx = 0, acc = 0;
  const int64_t q = sw / dw, r = sw % dw;
  for (int32_t x = 0; x < dw; x++) {
    const unsigned char* sp = srow + (size_t)idx * Bpp;
    if (!keyed || ReadPixel(sp, Bpp) != key) memcpy(drow + (size_t)x * Bpp, sp, Bpp);
    idx += q;
    acc += r;
    // idx tracks x * sw / dw without dividing. With sw 2 and dw 5, q is 0 and r is 2, so the
    // source indices run 0, 0, 0, 1, 1.
    if (acc >= dw) acc -= dw, idx++;
  }
}

// The copy both blits share: `dr` and `sr` are valid rectangles of their surfaces. When the two overlap
// in one surface the source is taken from a copy first.
static int CopyScaled(PlatformSurface* dst, const PlatformRect& dr, PlatformSurface* src, const PlatformRect& sr,
                      uint32_t flags) {
  int32_t bpp = PlatformBytesPerPixel(dst->depth);
  int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const unsigned char* sbase = src->pixels + (size_t)sr.top * src->pitch + (size_t)sr.left * bpp;
  size_t spitch = (size_t)src->pitch;
  std::vector<unsigned char> copy;
  // True when the two rectangles intersect on both axes; only then is the source copied row by row
  // into a tightly packed buffer.
  if (src == dst && sr.left < dr.right && dr.left < sr.right && sr.top < dr.bottom && dr.top < sr.bottom) {
    copy.resize((size_t)sw * sh * bpp);
    for (int32_t y = 0; y < sh; y++) memcpy(&copy[(size_t)y * sw * bpp], sbase + y * spitch, (size_t)sw * bpp);
    sbase = copy.data();
    spitch = (size_t)sw * bpp;
  }
  dst->generation++;
  int keyed = (flags & kPlatformBltSrcKey) != 0;
  uint32_t key = KeyBits(src->colourKey, bpp);
  for (int32_t y = 0; y < dh; y++) {
    // Computed in 64 bits because y * sh can reach nearly 2^32.
    const unsigned char* srow = sbase + (size_t)((int64_t)y * sh / dh) * spitch;
    unsigned char* drow = dst->pixels + (size_t)(dr.top + y) * dst->pitch + (size_t)dr.left * bpp;
    // Equal widths need no horizontal sampling, so an unkeyed row is one memcpy; rows may still
    // repeat or be skipped vertically.
    if (!keyed && sw == dw) {
      memcpy(drow, srow, (size_t)dw * bpp);
      continue;
    }
    switch (bpp) {
      case 2: ScaleRow<2>(drow, srow, dw, sw, keyed, key); break;
      case 3: ScaleRow<3>(drow, srow, dw, sw, keyed, key); break;
      default: ScaleRow<4>(drow, srow, dw, sw, keyed, key); break;
    }
  }
  return 1;
}

static int UsablePair(const PlatformSurface* dst, const PlatformSurface* src) {
  // The same depth is required because CopyScaled uses the destination's bytes per pixel for both
  // surfaces.
  return dst && src && !dst->locked && !src->locked && dst->depth == src->depth;
}

int PlatformBltFast(PlatformSurface* dst, int32_t x, int32_t y, PlatformSurface* src, const PlatformRect* srcRect,
                    uint32_t flags) {
  if (!UsablePair(dst, src)) return 0;
  PlatformRect sr = srcRect ? *srcRect : PlatformRect{0, 0, src->width, src->height};
  if (!RectInside(sr, src)) return 0;
  PlatformRect dr = {x, y, (int32_t)((int64_t)x + sr.right - sr.left), (int32_t)((int64_t)y + sr.bottom - sr.top)};
  // Checked in 64 bits because the cast above can wrap for x or y near INT32_MAX; RectInside then
  // rejects a negative x or y.
  if ((int64_t)x + sr.right - sr.left > dst->width || (int64_t)y + sr.bottom - sr.top > dst->height) return 0;
  if (!RectInside(dr, dst)) return 0;
  return CopyScaled(dst, dr, src, sr, flags);
}

int PlatformBlt(PlatformSurface* dst, const PlatformRect* dstRect, PlatformSurface* src, const PlatformRect* srcRect,
                uint32_t flags) {
  if (!UsablePair(dst, src)) return 0;
  PlatformRect sr = srcRect ? *srcRect : PlatformRect{0, 0, src->width, src->height};
  PlatformRect dr = dstRect ? *dstRect : PlatformRect{0, 0, dst->width, dst->height};
  // Unlike BltFast, the two rectangles may differ in size, and the copy is scaled.
  if (!RectInside(sr, src) || !RectInside(dr, dst)) return 0;
  return CopyScaled(dst, dr, src, sr, flags);
}

int PlatformFillRect(PlatformSurface* dst, const PlatformRect* rect, uint32_t pixel) {
  if (!dst || dst->locked) return 0;
  PlatformRect r = rect ? *rect : PlatformRect{0, 0, dst->width, dst->height};
  if (!RectInside(r, dst)) return 0;
  dst->generation++;
  int32_t bpp = PlatformBytesPerPixel(dst->depth);
  // Little-endian order, so copying bpp bytes writes the low 16, 24 or 32 bits: 0x00AABBCC at 24
  // bits writes CC, BB, AA.
  unsigned char bytes[4] = {(unsigned char)pixel, (unsigned char)(pixel >> 8), (unsigned char)(pixel >> 16),
                            (unsigned char)(pixel >> 24)};
  for (int32_t y = r.top; y < r.bottom; y++) {
    unsigned char* p = dst->pixels + (size_t)y * dst->pitch + (size_t)r.left * bpp;
    for (int32_t x = r.left; x < r.right; x++, p += bpp) memcpy(p, bytes, (size_t)bpp);
  }
  return 1;
}
