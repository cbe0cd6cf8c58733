/*
 * Reads a surface's channel masks into a PixelFormat and uses it to pack 8-bit components into
 * pixels and to build the 64-bit vector masks. ReadPixelFormat picks the 16-bit rule or the
 * 24/32-bit rule from the surface's depth. InitMmxColorMasks reads DisplayPixelFormat and
 * DisplayDepth, so it must run after both are filled.
 */
#include "display/pixelformat.h"

#include "platform/surface.h"

PixelFormat DisplayPixelFormat;
uint32_t DisplayDepth;
CpuFlags DisplayCpuFlags;
MmxChannelMasks DisplayMmxMasks;

// Callers pass only masks that ReadMasks has found nonzero; the loop counts the zero bits below
// the lowest set bit.
static uint8_t TrailingZeros(uint32_t mask) {
  uint8_t n = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    n++;
  }
  return n;
}

static int ReadMasks(const PlatformSurface* surface, int wantSixteen, uint32_t m[3]) {
  uint32_t depth;
  if (!PlatformGetSurfaceDesc(surface, nullptr, nullptr, &depth, &m[0], &m[1], &m[2])) return 0;
  if (wantSixteen ? depth != 16 : depth != 24 && depth != 32) return 0;
  for (int i = 0; i < 3; i++) {
    if (m[i] == 0) return 0;
    if (wantSixteen && m[i] > 0xFFFF) return 0;
  }
  return 1;
}

int ReadPixelFormat32(const PlatformSurface* surface, PixelFormat* out) {
  uint32_t m[3];
  if (!ReadMasks(surface, 0, m)) return 0;
  out->RMask = m[0];
  out->GMask = m[1];
  out->BMask = m[2];
  out->RShift = TrailingZeros(m[0]);
  out->GShift = TrailingZeros(m[1]);
  out->BShift = TrailingZeros(m[2]);
  out->RLost = out->GLost = out->BLost = 0;
  return 1;
}

int ReadPixelFormat16(const PlatformSurface* surface, PixelFormat* out) {
  uint32_t m[3];
  if (!ReadMasks(surface, 1, m)) return 0;
  uint8_t shift[3], lost[3];
  for (int i = 0; i < 3; i++) {
    shift[i] = TrailingZeros(m[i]);
    // A channel whose shifted mask is 31 has 5 bits, so an 8-bit component drops 3; any other
    // drops 2. With 565 masks, red 0xF800 gives shift 11 and 31, so 3 lost; green 0x07E0 gives
    // shift 5 and 63, so 2 lost.
    lost[i] = (m[i] >> shift[i]) == 31 ? 3 : 2;
  }
  out->RMask = m[0] * 0x10001u;
  out->GMask = m[1] * 0x10001u;
  out->BMask = m[2] * 0x10001u;
  out->RShift = shift[0];
  out->GShift = shift[1];
  out->BShift = shift[2];
  out->RLost = lost[0];
  out->GLost = lost[1];
  out->BLost = lost[2];
  return 1;
}

void InitMmxColorMasks() {
  const PixelFormat& f = DisplayPixelFormat;
  // At depth 16 the masks are already doubled, so m | m << 32 covers four 16-bit pixels.
  int shift = DisplayDepth == 24 ? 24 : 32;
  DisplayMmxMasks.red = (uint64_t)f.RMask | (uint64_t)f.RMask << shift;
  DisplayMmxMasks.green = (uint64_t)f.GMask | (uint64_t)f.GMask << shift;
  DisplayMmxMasks.blue = (uint64_t)f.BMask | (uint64_t)f.BMask << shift;
}

uint32_t PackPixel(const PixelFormat* f, uint32_t blue, uint32_t green, uint32_t red) {
  uint32_t b = ((blue & 0xFF) >> f->BLost << f->BShift) & f->BMask;
  uint32_t g = ((green & 0xFF) >> f->GLost << f->GShift) & f->GMask;
  uint32_t r = ((red & 0xFF) >> f->RLost << f->RShift) & f->RMask;
  return b | g | r;
}

uint32_t FillColourToPixel(const PixelFormat* f, uint32_t fillColour) {
  return PackPixel(f, fillColour >> 16 & 0xFF, fillColour >> 8 & 0xFF, fillColour & 0xFF);
}

uint32_t ChannelMax(uint32_t depth, uint32_t mask, uint8_t shift) {
  // At depth 16 the low half undoes the doubling: green 0x07E007E0 gives 0x07E0 >> 5 = 63.
  return (depth == 16 ? mask & 0xFFFF : mask) >> shift;
}

int ReadPixelFormat(const PlatformSurface* surface, PixelFormat* out) {
  if (!surface) return 0;
  return surface->depth == 16 ? ReadPixelFormat16(surface, out) : ReadPixelFormat32(surface, out);
}
