#include "display/stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/cpu.h"
#include "display/pixelformat.h"
#include "platform/surface.h"

// ---------------------------------------------------------------------------------------------------------
// Pixels and samples

namespace {

// The display format's channels as the stretch reads and writes them: index 0 red, 1 green, 2 blue.
struct Channels {
  uint32_t mask[3];  // in the pixel's own width
  uint32_t shift[3];
  uint32_t keep;     // the three masks together: what a copied pixel keeps
};

Channels FormatChannels() {
  const PixelFormat& f = DisplayPixelFormat;
  uint32_t low = DisplayDepth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  Channels ch;
  ch.mask[0] = f.RMask & low;
  ch.mask[1] = f.GMask & low;
  ch.mask[2] = f.BMask & low;
  ch.shift[0] = f.RShift;
  ch.shift[1] = f.GShift;
  ch.shift[2] = f.BShift;
  ch.keep = ch.mask[0] | ch.mask[1] | ch.mask[2];
  return ch;
}

template <int Bpp>
inline uint32_t LoadPixel(const unsigned char* p) {
  if constexpr (Bpp == 2) return (uint32_t)p[0] | (uint32_t)p[1] << 8;
  if constexpr (Bpp == 3) return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline uint32_t LoadPixel(const unsigned char* p, int32_t bpp) {
  return bpp == 2 ? LoadPixel<2>(p) : bpp == 3 ? LoadPixel<3>(p) : LoadPixel<4>(p);
}

inline uint32_t Pack(const Channels& ch, int32_t r, int32_t g, int32_t b) {
  return (uint32_t)b << ch.shift[2] | (uint32_t)g << ch.shift[1] | (uint32_t)r << ch.shift[0];
}

inline uint32_t PackSample(const Channels& ch, const StretchSample& s) { return Pack(ch, s.c[0], s.c[1], s.c[2]); }

// Writes `n` packed pixels as a surface row of 2, 3 or 4 bytes a pixel.
void StoreRow(unsigned char* d, const uint32_t* px, int32_t n, int32_t bpp) {
  if (bpp == 4) {
    memcpy(d, px, (size_t)n * 4);
  } else if (bpp == 3) {
    for (int32_t i = 0; i < n; i++, d += 3) {
      d[0] = (unsigned char)px[i];
      d[1] = (unsigned char)(px[i] >> 8);
      d[2] = (unsigned char)(px[i] >> 16);
    }
  } else {
    for (int32_t i = 0; i < n; i++, d += 2) {
      d[0] = (unsigned char)px[i];
      d[1] = (unsigned char)(px[i] >> 8);
    }
  }
}

inline int MatchesKey(const int32_t key[3], const int32_t* const c[3], int32_t i) {
  return c[0][i] == key[0] && c[1][i] == key[1] && c[2][i] == key[2];
}

}  // namespace

StretchSample AverageBlockColor(const unsigned char* first, int32_t pitch, int32_t blockWidth,
                                int32_t blockHeight) {
  StretchSample s = {{0, 0, 0, 0}};
  if (blockWidth <= 0 || blockHeight <= 0) return s;
  Channels ch = FormatChannels();
  int32_t bpp = PlatformBytesPerPixel(DisplayDepth);
  uint64_t sum[3] = {0, 0, 0};
  for (int32_t y = 0; y < blockHeight; y++) {
    const unsigned char* p = first + (ptrdiff_t)y * pitch;
    for (int32_t x = 0; x < blockWidth; x++, p += bpp) {
      uint32_t v = LoadPixel(p, bpp);
      for (int k = 0; k < 3; k++) sum[k] += (v & ch.mask[k]) >> ch.shift[k];
    }
  }
  uint64_t n = (uint64_t)blockWidth * (uint64_t)blockHeight;
  for (int k = 0; k < 3; k++) s.c[k] = (int32_t)(sum[k] / n);
  return s;
}

int32_t AverageBlockBytes(const uint8_t* first, int32_t rowLength, int32_t blockWidth, int32_t blockHeight) {
  if (blockWidth <= 0 || blockHeight <= 0) return 0;
  uint64_t sum = 0;
  for (int32_t y = 0; y < blockHeight; y++)
    for (int32_t x = 0; x < blockWidth; x++) sum += first[(ptrdiff_t)y * rowLength + x];
  return (int32_t)(sum / ((uint64_t)blockWidth * (uint64_t)blockHeight));
}

void ResolveKeyNeighbours(uint32_t key, StretchSample s[4]) {
  Channels ch = FormatChannels();
  auto matches = [&](const StretchSample& q) {
    for (int k = 0; k < 3; k++)
      if ((uint32_t)q.c[k] != ((key & ch.mask[k]) >> ch.shift[k])) return false;
    return true;
  };
  if (matches(s[0])) {
    s[1] = s[2] = s[3] = s[0];
    return;
  }
  for (int q = 1; q < 4; q++)
    if (matches(s[q])) s[q] = s[0];
}

StretchSample InterpolateBilinear(const StretchSample s[4], float fx, float fy, int sse) {
  StretchSample out;
  for (int k = 0; k < 4; k++) {
    int32_t a = s[0].c[k], b = s[1].c[k], c = s[2].c[k], d = s[3].c[k];
    if (sse) {
      float top = (float)a * (1.0f - fx) + (float)b * fx;
      float bottom = (float)c * (1.0f - fx) + (float)d * fx;
      float v = top * (1.0f - fy) + bottom * fy;
      // Adding and taking away 2^23 rounds a value in 0..2^23 to a whole number, ties to even.
      int32_t r = (int32_t)((v + 8388608.0f) - 8388608.0f);
      out.c[k] = std::clamp(r, 0, 255);
    } else {
      double x = fx, y = fy;
      double v = a + (b - a) * x + (c - a) * y + (d - b - c + a) * x * y;
      out.c[k] = (int32_t)v;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// The bodies. Work is done a row at a time from tables of the destination's columns. With smoothing each
// source row's samples are interpolated horizontally once into a cached row, and every destination row
// combines two cached rows; consecutive destination rows of an enlargement share their source rows.
//
// Both interpolations are split into a horizontal and a vertical step that give exactly what
// InterpolateBilinear gives:
// - SSE: the horizontal step is InterpolateBilinear's own "top" and "bottom" expressions.
// - Plain: with fx = kx / 2^14 and fy = ky / 2^14, every term of the double expression is a multiple of
//   2^-28 below 2^11, so the double arithmetic is exact and its truncation is the floor of the exact value.
//   That value times 2^28 is top * 2^14 + (bottom - top) * ky with the whole numbers
//   top = a * 2^14 + (b - a) * kx and bottom = c * 2^14 + (d - c) * kx.

namespace {

struct StretchJob {
  const unsigned char* src;  // the source rectangle's first pixel
  int32_t srcPitch;
  unsigned char* dst;  // the destination rectangle's first pixel
  int32_t dstPitch;
  const uint8_t* srcMask;  // the source rectangle's first mask byte; null when no mask is scaled
  int32_t srcMaskPitch;
  uint8_t* dstMask;  // the destination rectangle's first mask byte; null when no mask is scaled
  int32_t dstMaskPitch;
  int32_t sw, sh, dw, dh;
  int64_t stepX, stepY;
  int32_t blockX, blockY;
  int32_t bpp;
  int keyProtect;
  uint32_t key;
  Channels ch;
};

// Per destination column: the source column of its sample, of its right neighbour, and the fraction.
struct Columns {
  std::vector<int32_t> sx, sx2, kx;
  std::vector<float> fx;
};

void MakeColumns(const StretchJob& j, Columns* c) {
  c->sx.resize(j.dw);
  c->sx2.resize(j.dw);
  c->kx.resize(j.dw);
  c->fx.resize(j.dw);
  int64_t f = 0;
  for (int32_t i = 0; i < j.dw; i++, f += j.stepX) {
    int32_t sx = (int32_t)(f >> 14);
    c->sx[i] = sx;
    c->sx2[i] = std::min(sx + j.blockX, j.sw - 1);
    c->kx[i] = (int32_t)(f - ((int64_t)sx << 14));
    c->fx[i] = (float)c->kx[i] * (1.0f / 16384);
  }
}

// The sample at (x, y) of the source rectangle; a block reaching past the rectangle is cut at its edge.
StretchSample SampleAt(const StretchJob& j, int32_t x, int32_t y) {
  StretchSample s;
  int32_t bw = std::min(j.blockX, j.sw - x), bh = std::min(j.blockY, j.sh - y);
  const unsigned char* p = j.src + (ptrdiff_t)y * j.srcPitch + (ptrdiff_t)x * j.bpp;
  if (j.blockX < 2 && j.blockY < 2) {
    uint32_t v = LoadPixel(p, j.bpp);
    for (int k = 0; k < 3; k++) s.c[k] = (int32_t)((v & j.ch.mask[k]) >> j.ch.shift[k]);
    s.c[3] = j.srcMask ? j.srcMask[(ptrdiff_t)y * j.srcMaskPitch + x] : 0;
  } else {
    s = AverageBlockColor(p, j.srcPitch, bw, bh);
    if (j.srcMask) s.c[3] = AverageBlockBytes(j.srcMask + (ptrdiff_t)y * j.srcMaskPitch + x, j.srcMaskPitch, bw, bh);
  }
  return s;
}

// The samples of source row y at the columns `xs` into channel arrays: out[k][i] for k = red, green, blue,
// mask (the mask only when one is scaled).
template <int Bpp>
void SampleRowAt(const StretchJob& j, int32_t y, const int32_t* xs, int32_t* const out[4]) {
  if (j.blockX < 2 && j.blockY < 2) {
    const unsigned char* row = j.src + (ptrdiff_t)y * j.srcPitch;
    const Channels ch = j.ch;
    for (int32_t i = 0; i < j.dw; i++) {
      uint32_t v = LoadPixel<Bpp>(row + (ptrdiff_t)xs[i] * Bpp);
      out[0][i] = (int32_t)((v & ch.mask[0]) >> ch.shift[0]);
      out[1][i] = (int32_t)((v & ch.mask[1]) >> ch.shift[1]);
      out[2][i] = (int32_t)((v & ch.mask[2]) >> ch.shift[2]);
    }
    if (j.srcMask) {
      const uint8_t* m = j.srcMask + (ptrdiff_t)y * j.srcMaskPitch;
      for (int32_t i = 0; i < j.dw; i++) out[3][i] = m[xs[i]];
    }
    return;
  }
  for (int32_t i = 0; i < j.dw; i++) {
    StretchSample s = SampleAt(j, xs[i], y);
    for (int k = 0; k < (j.srcMask ? 4 : 3); k++) out[k][i] = s.c[k];
  }
}

void SampleRow(const StretchJob& j, int32_t y, const int32_t* xs, int32_t* const out[4]) {
  if (j.bpp == 2)
    SampleRowAt<2>(j, y, xs, out);
  else if (j.bpp == 3)
    SampleRowAt<3>(j, y, xs, out);
  else
    SampleRowAt<4>(j, y, xs, out);
}

// Without smoothing: each destination pixel is its s00.
template <int Bpp>
void RunUnfiltered(const StretchJob& j, const Columns& cols) {
  std::vector<uint32_t> px(j.dw);
  std::vector<int32_t> planes[4];
  int32_t* out[4];
  for (int k = 0; k < 4; k++) {
    planes[k].resize(j.dw);
    out[k] = planes[k].data();
  }
  int64_t f = 0;
  for (int32_t y = 0; y < j.dh; y++, f += j.stepY) {
    int32_t sy = (int32_t)(f >> 14);
    if (j.blockX < 2 && j.blockY < 2) {
      // A copy keeps the channel bits of the source pixel as they are.
      const unsigned char* row = j.src + (ptrdiff_t)sy * j.srcPitch;
      for (int32_t i = 0; i < j.dw; i++) px[i] = LoadPixel<Bpp>(row + (ptrdiff_t)cols.sx[i] * Bpp) & j.ch.keep;
      if (j.srcMask) {
        const uint8_t* m = j.srcMask + (ptrdiff_t)sy * j.srcMaskPitch;
        for (int32_t i = 0; i < j.dw; i++) out[3][i] = m[cols.sx[i]];
      }
    } else {
      SampleRowAt<Bpp>(j, sy, cols.sx.data(), out);
      for (int32_t i = 0; i < j.dw; i++) px[i] = Pack(j.ch, out[0][i], out[1][i], out[2][i]);
    }
    StoreRow(j.dst + (ptrdiff_t)y * j.dstPitch, px.data(), j.dw, Bpp);
    if (j.srcMask) {
      uint8_t* m = j.dstMask + (ptrdiff_t)y * j.dstMaskPitch;
      for (int32_t i = 0; i < j.dw; i++) m[i] = (uint8_t)out[3][i];
    }
  }
}

// The two interpolations as a horizontal step (a row's value between its two samples) and a vertical step
// (between two rows' values).
struct SsePath {
  typedef float Value;
  static constexpr int kSse = 1;
  static inline Value Horizontal(int32_t a, int32_t b, int32_t kx, float fx) {
    (void)kx;
    return (float)a * (1.0f - fx) + (float)b * fx;
  }
  static inline int32_t Vertical(Value top, Value bottom, int32_t ky, float fy, float gy) {
    (void)ky;
    float v = top * gy + bottom * fy;
    int32_t r = (int32_t)((v + 8388608.0f) - 8388608.0f);
    return r < 0 ? 0 : r > 255 ? 255 : r;
  }
};

struct PlainPath {
  typedef int32_t Value;
  static constexpr int kSse = 0;
  static inline Value Horizontal(int32_t a, int32_t b, int32_t kx, float fx) {
    (void)fx;
    return a * 16384 + (b - a) * kx;
  }
  static inline int32_t Vertical(Value top, Value bottom, int32_t ky, float fy, float gy) {
    (void)fy, (void)gy;
    return (int32_t)(((int64_t)top * 16384 + (int64_t)(bottom - top) * ky) >> 28);
  }
};

// One source row's samples at both columns of every destination column and their horizontal values.
template <class Path>
struct CachedRow {
  int32_t y = -1;
  std::vector<int32_t> s0[4], s1[4];
  std::vector<typename Path::Value> h[4];
};

template <class Path>
void FillCachedRow(const StretchJob& j, const Columns& cols, int32_t y, CachedRow<Path>* row) {
  int n = j.srcMask ? 4 : 3;
  int32_t* a[4];
  int32_t* b[4];
  for (int k = 0; k < 4; k++) {
    row->s0[k].resize(j.dw);
    row->s1[k].resize(j.dw);
    row->h[k].resize(j.dw);
    a[k] = row->s0[k].data();
    b[k] = row->s1[k].data();
  }
  SampleRow(j, y, cols.sx.data(), a);
  SampleRow(j, y, cols.sx2.data(), b);
  const int32_t* kx = cols.kx.data();
  const float* fx = cols.fx.data();
  for (int k = 0; k < n; k++) {
    typename Path::Value* h = row->h[k].data();
    const int32_t *p = a[k], *q = b[k];
    for (int32_t i = 0; i < j.dw; i++) h[i] = Path::Horizontal(p[i], q[i], kx[i], fx[i]);
  }
  row->y = y;
}

// The row of `cache` holding source row y, filled when neither does; `keep` is a row that must stay.
template <class Path>
CachedRow<Path>* CachedRowFor(const StretchJob& j, const Columns& cols, CachedRow<Path> cache[2], int32_t y,
                              const CachedRow<Path>* keep) {
  for (int i = 0; i < 2; i++)
    if (cache[i].y == y) return &cache[i];
  CachedRow<Path>* r = &cache[0] == keep ? &cache[1] : &cache[0];
  FillCachedRow(j, cols, y, r);
  return r;
}

template <class Path>
void VerticalRow(const StretchJob& j, const CachedRow<Path>& top, const CachedRow<Path>& bottom, int32_t ky,
                 float fy, uint32_t* px, uint8_t* mask) {
  const float gy = 1.0f - fy;
  const typename Path::Value *tr = top.h[0].data(), *tg = top.h[1].data(), *tb = top.h[2].data();
  const typename Path::Value *br = bottom.h[0].data(), *bg = bottom.h[1].data(), *bb = bottom.h[2].data();
  const uint32_t rs = j.ch.shift[0], gs = j.ch.shift[1], bs = j.ch.shift[2];
  for (int32_t i = 0; i < j.dw; i++) {
    uint32_t r = (uint32_t)Path::Vertical(tr[i], br[i], ky, fy, gy);
    uint32_t g = (uint32_t)Path::Vertical(tg[i], bg[i], ky, fy, gy);
    uint32_t b = (uint32_t)Path::Vertical(tb[i], bb[i], ky, fy, gy);
    px[i] = b << bs | g << gs | r << rs;
  }
  if (mask) {
    const typename Path::Value *tm = top.h[3].data(), *bm = bottom.h[3].data();
    for (int32_t i = 0; i < j.dw; i++) mask[i] = (uint8_t)Path::Vertical(tm[i], bm[i], ky, fy, gy);
  }
}

// With key protection, the pixels whose four samples show the key colour are made again from the samples
// as ResolveKeyNeighbours leaves them.
template <class Path>
void ProtectKey(const StretchJob& j, const Columns& cols, const CachedRow<Path>& top,
                const CachedRow<Path>& bottom, float fy, uint32_t* px) {
  int32_t key[3];
  for (int k = 0; k < 3; k++) key[k] = (int32_t)((j.key & j.ch.mask[k]) >> j.ch.shift[k]);
  const int32_t* c00[3] = {top.s0[0].data(), top.s0[1].data(), top.s0[2].data()};
  const int32_t* c10[3] = {top.s1[0].data(), top.s1[1].data(), top.s1[2].data()};
  const int32_t* c01[3] = {bottom.s0[0].data(), bottom.s0[1].data(), bottom.s0[2].data()};
  const int32_t* c11[3] = {bottom.s1[0].data(), bottom.s1[1].data(), bottom.s1[2].data()};
  for (int32_t i = 0; i < j.dw; i++) {
    if (!MatchesKey(key, c00, i) && !MatchesKey(key, c10, i) && !MatchesKey(key, c01, i) &&
        !MatchesKey(key, c11, i))
      continue;
    StretchSample s[4];
    const int32_t* const* from[4] = {c00, c10, c01, c11};
    for (int q = 0; q < 4; q++) {
      for (int k = 0; k < 3; k++) s[q].c[k] = from[q][k][i];
      s[q].c[3] = 0;
    }
    ResolveKeyNeighbours(j.key, s);
    px[i] = PackSample(j.ch, InterpolateBilinear(s, cols.fx[i], fy, Path::kSse));
  }
}

template <class Path>
void RunFiltered(const StretchJob& j, const Columns& cols) {
  CachedRow<Path> cache[2];
  std::vector<uint32_t> px(j.dw);
  int64_t f = 0;
  for (int32_t y = 0; y < j.dh; y++, f += j.stepY) {
    int32_t sy = (int32_t)(f >> 14);
    int32_t ky = (int32_t)(f - ((int64_t)sy << 14));
    float fy = (float)ky * (1.0f / 16384);
    int32_t sy2 = std::min(sy + j.blockY, j.sh - 1);
    CachedRow<Path>* top = CachedRowFor<Path>(j, cols, cache, sy, nullptr);
    CachedRow<Path>* bottom = CachedRowFor<Path>(j, cols, cache, sy2, top);
    uint8_t* mask = j.srcMask ? j.dstMask + (ptrdiff_t)y * j.dstMaskPitch : nullptr;
    VerticalRow<Path>(j, *top, *bottom, ky, fy, px.data(), mask);
    if (j.keyProtect) ProtectKey<Path>(j, cols, *top, *bottom, fy, px.data());
    StoreRow(j.dst + (ptrdiff_t)y * j.dstPitch, px.data(), j.dw, j.bpp);
  }
}

int Inside(const RectLTRB* r, const PlatformSurface* s) {
  return r->left >= 0 && r->top >= 0 && r->right <= s->width && r->bottom <= s->height;
}

}  // namespace

int StretchBlitFiltered(PlatformSurface* dst, PlatformSurface* src, const RectLTRB* dstRect, uint8_t* dstMask,
                        const uint8_t* srcMask, int filter, int keyFlag, const RectLTRB* srcRect) {
  if (!dst || !src || !dstRect || !srcRect) return 0;
  int64_t dw = (int64_t)dstRect->right - dstRect->left, dh = (int64_t)dstRect->bottom - dstRect->top;
  if (dw <= 0 || dh <= 0) return 1;
  // Sizes are tested before they divide, and the rectangles before any pixel is read or written.
  int64_t sw = (int64_t)srcRect->right - srcRect->left, sh = (int64_t)srcRect->bottom - srcRect->top;
  if (sw <= 0 || sh <= 0) return 0;
  if (!Inside(srcRect, src) || !Inside(dstRect, dst)) return 0;
  if (DisplayDepth == 0 || src->depth != DisplayDepth || dst->depth != DisplayDepth) return 0;

  StretchJob j;
  j.keyProtect = filter && keyFlag && !srcMask;
  j.key = 0;
  if (j.keyProtect) PlatformGetColourKey(src, &j.key);

  unsigned char *sp, *dp;
  int32_t spitch, dpitch;
  if (!PlatformLockSurface(src, &sp, &spitch)) return 0;
  if (!PlatformLockSurface(dst, &dp, &dpitch)) {
    PlatformUnlockSurface(src);
    return 0;
  }

  j.bpp = PlatformBytesPerPixel(DisplayDepth);
  j.ch = FormatChannels();
  j.src = sp + (ptrdiff_t)srcRect->top * spitch + (ptrdiff_t)srcRect->left * j.bpp;
  j.srcPitch = spitch;
  j.dst = dp + (ptrdiff_t)dstRect->top * dpitch + (ptrdiff_t)dstRect->left * j.bpp;
  j.dstPitch = dpitch;
  // A mask is scaled only when there is one to read and one to write.
  int masks = srcMask && dstMask;
  j.srcMask = masks ? srcMask + (ptrdiff_t)srcRect->top * src->width + srcRect->left : nullptr;
  j.srcMaskPitch = src->width;
  j.dstMask = masks ? dstMask + (ptrdiff_t)dstRect->top * dst->width + dstRect->left : nullptr;
  j.dstMaskPitch = dst->width;
  j.sw = (int32_t)sw;
  j.sh = (int32_t)sh;
  j.dw = (int32_t)dw;
  j.dh = (int32_t)dh;
  j.stepX = (int64_t)((double)sw / (double)dw * 16384);
  j.stepY = (int64_t)((double)sh / (double)dh * 16384);
  j.blockX = j.stepX >= 32768 ? (int32_t)std::min<int64_t>(j.stepX >> 15, sw) : 1;
  j.blockY = j.stepY >= 32768 ? (int32_t)std::min<int64_t>(j.stepY >> 15, sh) : 1;

  Columns cols;
  MakeColumns(j, &cols);
  if (!filter) {
    if (j.bpp == 2)
      RunUnfiltered<2>(j, cols);
    else if (j.bpp == 3)
      RunUnfiltered<3>(j, cols);
    else
      RunUnfiltered<4>(j, cols);
  } else if (DisplayCpuFlags.sseUsable) {
    RunFiltered<SsePath>(j, cols);
  } else {
    RunFiltered<PlainPath>(j, cols);
  }

  PlatformUnlockSurface(dst);
  PlatformUnlockSurface(src);
  return 1;
}

int StretchSurfaceById(SlotId dst, SlotId src, const RectLTRB* dstRect, const RectLTRB* srcRect,
                       uint8_t* dstMask, const uint8_t* srcMask, int filter, int keyFlag) {
  return StretchBlitFiltered(SlotSurface(dst), SlotSurface(src), dstRect, dstMask, srcMask, filter, keyFlag,
                             srcRect);
}
