#include "display/surfutil.h"

#include <cstddef>
#include <cstdlib>

#include "app/settings.h"
#include "display/pixelformat.h"
#include "display/stretch.h"
#include "platform/surface.h"

int CaptureSaveThumbnail(SlotId slot, uint8_t** out) {
  if (!out) return 0;
  *out = nullptr;
  PlatformSurface* s = SlotSurface(slot);
  if (!s || DisplayDepth == 0) return 0;
  int32_t w = s->width, h = s->height;
  int32_t tw = (int32_t)(w * 0.18), th = (int32_t)(h * 0.18);
  if (tw <= 0 || th <= 0) return 0;

  const PixelFormat& f = DisplayPixelFormat;
  uint32_t low = DisplayDepth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  PlatformSurface* t = PlatformCreateSurface(tw, th, DisplayDepth, f.RMask & low, f.GMask & low, f.BMask & low);
  if (!t) return 0;
  // A stretch that did not draw leaves a black picture: the capture fails rather than hand that out.
  RectLTRB from = {0, 0, w, h}, to = {0, 0, tw, th};
  if (!StretchBlitFiltered(t, s, &to, nullptr, nullptr, Settings.UseFilt != 0, 0, &from)) {
    PlatformReleaseSurface(t);
    return 0;
  }
  size_t plane = (size_t)tw * th;
  uint8_t* buf = (uint8_t*)malloc(plane * 3);
  if (!buf) {
    PlatformReleaseSurface(t);
    return 0;
  }
  unsigned char* px;
  int32_t pitch;
  if (!PlatformLockSurface(t, &px, &pitch)) {
    free(buf);
    PlatformReleaseSurface(t);
    return 0;
  }
  int32_t bpp = PlatformBytesPerPixel(DisplayDepth);
  const uint32_t mask[3] = {f.BMask & low, f.GMask & low, f.RMask & low};
  const uint32_t shift[3] = {f.BShift, f.GShift, f.RShift};
  const uint32_t lost[3] = {f.BLost, f.GLost, f.RLost};
  for (int32_t y = 0; y < th; y++) {
    const unsigned char* p = px + (ptrdiff_t)y * pitch;
    for (int32_t x = 0; x < tw; x++, p += bpp) {
      uint32_t v = 0;
      for (int32_t i = 0; i < bpp; i++) v |= (uint32_t)p[i] << (8 * i);
      // Planes blue, green, red; a 5- or 6-bit channel is widened to 8 bits with its low bits 0.
      for (int k = 0; k < 3; k++) buf[plane * k + (size_t)y * tw + x] = (uint8_t)((v & mask[k]) >> shift[k] << lost[k]);
    }
  }
  PlatformUnlockSurface(t);
  PlatformReleaseSurface(t);
  *out = buf;
  return 1;
}

int GetSurfaceSize(SlotId slot, int32_t* width, int32_t* height) {
  PlatformSurface* s = SlotSurface(slot);
  if (!s) return 0;
  uint32_t depth;
  return PlatformGetSurfaceDesc(s, width, height, &depth, nullptr, nullptr, nullptr);
}

int InvertSurfaceRect(SlotId slot, const RectLTRB* rect) {
  PlatformSurface* s = SlotSurface(slot);
  if (!s || !rect) return 0;
  // Clamped to the surface itself, whatever its size.
  int32_t left = rect->left < 0 ? 0 : rect->left, top = rect->top < 0 ? 0 : rect->top;
  int32_t right = rect->right > s->width ? s->width : rect->right;
  int32_t bottom = rect->bottom > s->height ? s->height : rect->bottom;
  if (right <= left || bottom <= top) return 0;
  unsigned char* px;
  int32_t pitch;
  if (!PlatformLockSurface(s, &px, &pitch)) return 0;
  int32_t bpp = PlatformBytesPerPixel(s->depth);
  for (int32_t y = top; y < bottom; y++) {
    unsigned char* p = px + (ptrdiff_t)y * pitch;
    for (int32_t i = left * bpp; i < right * bpp; i++) p[i] = (unsigned char)~p[i];
  }
  PlatformUnlockSurface(s);
  return 1;
}

int FillGradientRows(SlotId slot, const RectLTRB* rect, uint32_t top, uint32_t bottom) {
  PlatformSurface* s = SlotSurface(slot);
  if (!s || !rect) return 0;
  int64_t h = (int64_t)rect->bottom - rect->top;
  if (h == 0) return 0;
  if (h < 0) return 1;
  // A busy surface takes no fill at all.
  if (s->locked) return 0;
  // Channels in the order blue, green, red: bytes 0, 1, 2 of the colours. Values in 1/16384 units.
  int64_t v[3], d[3];
  for (int k = 0; k < 3; k++) {
    int32_t a = (int32_t)(top >> (8 * k) & 0xFF), b = (int32_t)(bottom >> (8 * k) & 0xFF);
    d[k] = (int64_t)((double)(b - a) / (double)h * 16384);
    v[k] = (int64_t)a * 16384;
  }
  // Each row is filled on its own: the fill refuses a row outside the surface (above, below, or reaching
  // past a side) and the others are drawn. Rows above and below are not even walked: the colours of the
  // first row drawn are those it has at its place in the whole rectangle.
  int64_t first = rect->top < 0 ? -(int64_t)rect->top : 0;
  int64_t end = (int64_t)s->height - rect->top < h ? (int64_t)s->height - rect->top : h;
  for (int k = 0; k < 3; k++) v[k] += first * d[k];
  for (int64_t y = first; y < end; y++) {
    uint32_t pixel = PackPixel(&DisplayPixelFormat, (uint32_t)(v[0] >> 14), (uint32_t)(v[1] >> 14),
                               (uint32_t)(v[2] >> 14));
    PlatformRect row = {rect->left, (int32_t)(rect->top + y), rect->right, (int32_t)(rect->top + y + 1)};
    PlatformFillRect(s, &row, pixel);
    for (int k = 0; k < 3; k++) v[k] += d[k];
  }
  return 1;
}
