#include "display/stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/cpu.h"
#include "display/pixelformat.h"
#include "platform/surface.h"

#if BRC_VECTOR_X86
#include <immintrin.h>
#endif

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

}  // namespace

namespace {

template <int Bpp>
StretchSample AverageBlock(const Channels& ch, const unsigned char* first, int32_t pitch, int32_t blockWidth,
                           int32_t blockHeight) {
  StretchSample s = {{0, 0, 0, 0}};
  if (blockWidth <= 0 || blockHeight <= 0) return s;
  uint64_t sum[3] = {0, 0, 0};
  for (int32_t y = 0; y < blockHeight; y++) {
    const unsigned char* p = first + (ptrdiff_t)y * pitch;
    for (int32_t x = 0; x < blockWidth; x++, p += Bpp) {
      uint32_t v = LoadPixel<Bpp>(p);
      for (int k = 0; k < 3; k++) sum[k] += (v & ch.mask[k]) >> ch.shift[k];
    }
  }
  uint64_t n = (uint64_t)blockWidth * (uint64_t)blockHeight;
  if ((n & (n - 1)) == 0) {
    // The common blocks (2 x 2, 4 x 4) divide by a shift.
    int shift = __builtin_ctzll(n);
    for (int k = 0; k < 3; k++) s.c[k] = (int32_t)(sum[k] >> shift);
  } else {
    for (int k = 0; k < 3; k++) s.c[k] = (int32_t)(sum[k] / n);
  }
  return s;
}

StretchSample AverageBlock(const Channels& ch, int32_t bpp, const unsigned char* first, int32_t pitch,
                           int32_t blockWidth, int32_t blockHeight) {
  if (bpp == 2) return AverageBlock<2>(ch, first, pitch, blockWidth, blockHeight);
  if (bpp == 3) return AverageBlock<3>(ch, first, pitch, blockWidth, blockHeight);
  return AverageBlock<4>(ch, first, pitch, blockWidth, blockHeight);
}

}  // namespace

StretchSample AverageBlockColor(const unsigned char* first, int32_t pitch, int32_t blockWidth,
                                int32_t blockHeight) {
  return AverageBlock(FormatChannels(), PlatformBytesPerPixel(DisplayDepth), first, pitch, blockWidth, blockHeight);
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
    s = AverageBlock(j.ch, j.bpp, p, j.srcPitch, bw, bh);
    if (j.srcMask) s.c[3] = AverageBlockBytes(j.srcMask + (ptrdiff_t)y * j.srcMaskPitch + x, j.srcMaskPitch, bw, bh);
  }
  return s;
}

// Without smoothing: each destination pixel is its s00.
template <int Bpp>
void RunUnfiltered(const StretchJob& j, const Columns& cols) {
  std::vector<uint32_t> px(j.dw);
  std::vector<uint8_t> masks(j.dw);
  int64_t f = 0;
  for (int32_t y = 0; y < j.dh; y++, f += j.stepY) {
    int32_t sy = (int32_t)(f >> 14);
    if (j.blockX < 2 && j.blockY < 2) {
      // A copy keeps the channel bits of the source pixel as they are.
      const unsigned char* row = j.src + (ptrdiff_t)sy * j.srcPitch;
      for (int32_t i = 0; i < j.dw; i++) px[i] = LoadPixel<Bpp>(row + (ptrdiff_t)cols.sx[i] * Bpp) & j.ch.keep;
      if (j.srcMask) {
        const uint8_t* m = j.srcMask + (ptrdiff_t)sy * j.srcMaskPitch;
        for (int32_t i = 0; i < j.dw; i++) masks[i] = m[cols.sx[i]];
      }
    } else {
      for (int32_t i = 0; i < j.dw; i++) {
        StretchSample s = SampleAt(j, cols.sx[i], sy);
        px[i] = PackSample(j.ch, s);
        masks[i] = (uint8_t)s.c[3];
      }
    }
    StoreRow(j.dst + (ptrdiff_t)y * j.dstPitch, px.data(), j.dw, Bpp);
    if (j.srcMask) memcpy(j.dstMask + (ptrdiff_t)y * j.dstMaskPitch, masks.data(), (size_t)j.dw);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Smoothing. A pixel is a vector of four single-precision lanes (the three channels and the mask), so each
// step is one vector operation for all four (one body for every processor: the vector type is the
// compiler's; x86-64 packs with SSE2, and takes two pixels a step where AVX2 runs). Both interpolations are
// split into a horizontal and a vertical step that give exactly what InterpolateBilinear gives:
// - SSE (kSse 1): the horizontal step is InterpolateBilinear's "top" and "bottom" expressions with weights
//   1 - fx and fx, the vertical one its last line, in single precision.
// - Plain (kSse 0): with fx = kx / 2^14 and fy = ky / 2^14, every term of the double expression is a
//   multiple of 2^-28 below 2^11, so the double arithmetic is exact and its truncation is the floor of the
//   exact value. That value times 2^28 is top * (2^14 - ky) + bottom * ky with the whole numbers
//   top = a * (2^14 - kx) + b * kx and bottom = c * (2^14 - kx) + d * kx, below 2^22 (exact as floats), so
//   the horizontal step runs with whole-number weights and the vertical one in double precision.

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Where each value sits in a pixel's lanes. In a format whose channels are whole distinct bytes (depth 24
// and 32) a channel takes the lane of its byte and the mask the remaining lane, so that a result's lanes
// are the pixel's bytes; otherwise red, green, blue, mask.
struct Lanes {
  int channel[3];  // red, green, blue
  int mask;
  int bytes;  // 1: lanes are the pixel's bytes
};

Lanes LanesOf(const StretchJob& j) {
  Lanes l = {{0, 1, 2}, 3, 0};
  if (j.bpp == 2) return l;
  int used = 0;
  for (int k = 0; k < 3; k++) {
    uint32_t m = j.ch.mask[k], sh = j.ch.shift[k];
    if (m != 0xFFu << sh || sh % 8 || sh / 8 >= (uint32_t)j.bpp || used & 1 << sh / 8) return l;
    l.channel[k] = (int)(sh / 8);
    used |= 1 << sh / 8;
  }
  for (int b = 0; b < 4; b++)
    if (!(used & 1 << b)) l.mask = b;
  l.bytes = 1;
  return l;
}

// The bytes of a pixel (the low `bpp` bytes of v) as lanes 0 to 3.
inline I4 BytesToInts(uint32_t v) {
#if BRC_VECTOR_X86
  __m128i z = _mm_setzero_si128();
  return (I4)_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)v), z), z);
#else
  return I4{(int32_t)(v & 0xFF), (int32_t)(v >> 8 & 0xFF), (int32_t)(v >> 16 & 0xFF), (int32_t)(v >> 24)};
#endif
}

inline F4 BytesToLanes(uint32_t v) { return __builtin_convertvector(BytesToInts(v), F4); }

typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

// Four vectors of whole-number lanes as bytes in lane order, each lane kept in 0..255 (the packs saturate),
// AND-ed with `keep` (a 32-bit pattern): 16 bytes from four-lane vectors, 32 from eight-lane ones.
inline void PackBytes(const I4 v[4], uint32_t keep, unsigned char* out) {
#if BRC_VECTOR_X86
  __m128i p = _mm_packus_epi16(_mm_packs_epi32((__m128i)v[0], (__m128i)v[1]),
                               _mm_packs_epi32((__m128i)v[2], (__m128i)v[3]));
  _mm_storeu_si128((__m128i*)out, _mm_and_si128(p, _mm_set1_epi32((int)keep)));
#else
  for (int n = 0; n < 4; n++)
    for (int k = 0; k < 4; k++)
      out[4 * n + k] = (unsigned char)(std::clamp(v[n][k], 0, 255) & keep >> (8 * k));
#endif
}

#if BRC_VECTOR_X86
__attribute__((target("avx2"))) inline void PackBytes(const I8 v[4], uint32_t keep, unsigned char* out) {
  // Within each 128-bit half the packs give pixels 0 2 4 6 | 1 3 5 7; the permutation puts them in order.
  __m256i p = _mm256_packus_epi16(_mm256_packs_epi32((__m256i)v[0], (__m256i)v[1]),
                                  _mm256_packs_epi32((__m256i)v[2], (__m256i)v[3]));
  p = _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm256_storeu_si256((__m256i*)out, _mm256_and_si256(p, _mm256_set1_epi32((int)keep)));
}
#endif

// The vertical step of lanes with weights gy (top) and fy (bottom), as whole numbers: SSE, top * gy +
// bottom * fy rounded to even (adding and taking away 2^23 does it for values in 0..2^23, as
// InterpolateBilinear does); plain, (top * gy + bottom * fy) / 2^28 in double precision, truncated.
template <int kSse, class F, class I>
__attribute__((always_inline)) inline void VerticalStep(const F& t, const F& b, const F& gy, const F& fy, I* out) {
  if constexpr (kSse) {
    const F big = F{} + 8388608.0f;
    *out = __builtin_convertvector(((t * gy + b * fy) + big) - big, I);
  } else {
    typedef double D __attribute__((vector_size(2 * sizeof(F))));
    D v = __builtin_convertvector(t, D) * __builtin_convertvector(gy, D) +
          __builtin_convertvector(b, D) * __builtin_convertvector(fy, D);
    *out = __builtin_convertvector(v * (1.0 / 268435456.0), I);
  }
}

// The same when the bottom row's weight is 0: top * 1 + bottom * 0 is top exactly on the SSE path, and
// top * 2^14 / 2^28 is top / 2^14 exactly on the plain one, so the bottom row is not read.
template <int kSse, class F, class I>
__attribute__((always_inline)) inline void TopStep(const F& t, I* out) {
  if constexpr (kSse) {
    const F big = F{} + 8388608.0f;
    *out = __builtin_convertvector((t + big) - big, I);
  } else {
    *out = __builtin_convertvector(t * (F{} + 1.0f / 16384), I);
  }
}

// The vertical step over the lanes of a row as bytes. Runs whole groups of four vectors (4 or 8 pixels)
// and returns the lanes done.
template <int kSse, class F, class I>
__attribute__((always_inline)) inline int32_t VerticalBytes(const float* t, const float* b, float gy, float fy,
                                                            int32_t lanes, uint32_t keep, unsigned char* out) {
  constexpr int32_t N = sizeof(F) / 4;
  const F fyv = F{} + fy, gyv = F{} + gy;
  int32_t i = 0;
  if (fy == 0) {
    for (; i + 4 * N <= lanes; i += 4 * N) {
      I r[4];
      for (int q = 0; q < 4; q++) {
        F x;
        memcpy(&x, t + i + q * N, sizeof x);
        TopStep<kSse, F, I>(x, &r[q]);
      }
      PackBytes(r, keep, out + i);
    }
    return i;
  }
  for (; i + 4 * N <= lanes; i += 4 * N) {
    I r[4];
    for (int q = 0; q < 4; q++) {
      F x, y;
      memcpy(&x, t + i + q * N, sizeof x);
      memcpy(&y, b + i + q * N, sizeof y);
      VerticalStep<kSse, F, I>(x, y, gyv, fyv, &r[q]);
    }
    PackBytes(r, keep, out + i);
  }
  return i;
}

template <int kSse>
int32_t VerticalBytes4(const float* t, const float* b, float gy, float fy, int32_t lanes, uint32_t keep,
                       unsigned char* out) {
  return VerticalBytes<kSse, F4, I4>(t, b, gy, fy, lanes, keep, out);
}

#if BRC_VECTOR_X86
template <int kSse>
__attribute__((target("avx2"))) int32_t VerticalBytes8(const float* t, const float* b, float gy, float fy,
                                                       int32_t lanes, uint32_t keep, unsigned char* out) {
  return VerticalBytes<kSse, F8, I8>(t, b, gy, fy, lanes, keep, out);
}

int Avx2Usable() {
  static int usable = -1;
  if (usable < 0) usable = CpuHasAvx2();
  return usable;
}
#endif

inline F4 SampleLanes(const StretchSample& s, const Lanes& l) {
  F4 v = {0, 0, 0, 0};
  for (int k = 0; k < 3; k++) v[l.channel[k]] = (float)s.c[k];
  v[l.mask] = (float)s.c[3];
  return v;
}

inline StretchSample LanesSample(F4 v, const Lanes& l) {
  StretchSample s;
  for (int k = 0; k < 3; k++) s.c[k] = (int32_t)v[l.channel[k]];
  s.c[3] = (int32_t)v[l.mask];
  return s;
}

// The horizontal step of a row, a * gx + b * fx per lane, for one (F4) or two (F8) destination
// columns a step; returns the columns done.
template <class F>
__attribute__((always_inline)) inline int32_t HorizontalLanes(const F4* u, const int32_t* a, const int32_t* b,
                                                              const F4* gx, const F4* fx, int32_t n, F4* h) {
  constexpr int32_t P = sizeof(F) / sizeof(F4);
  int32_t i = 0;
  for (; i + P <= n; i += P) {
    F x, y, g, f;
    if constexpr (P == 1) {
      x = u[a[i]];
      y = u[b[i]];
    } else {
      x = __builtin_shufflevector(u[a[i]], u[a[i + 1]], 0, 1, 2, 3, 4, 5, 6, 7);
      y = __builtin_shufflevector(u[b[i]], u[b[i + 1]], 0, 1, 2, 3, 4, 5, 6, 7);
    }
    memcpy(&g, gx + i, sizeof g);
    memcpy(&f, fx + i, sizeof f);
    F r = x * g + y * f;
    memcpy(h + i, &r, sizeof r);
  }
  return i;
}

#if BRC_VECTOR_X86
__attribute__((target("avx2"))) int32_t HorizontalLanes8(const F4* u, const int32_t* a, const int32_t* b,
                                                         const F4* gx, const F4* fx, int32_t n, F4* h) {
  return HorizontalLanes<F8>(u, a, b, gx, fx, n, h);
}
#endif

// One source row as the smoothing caches it: its samples `u` (one per source column, or with blocks two per
// destination column) and their horizontal values by destination column.
struct LaneRow {
  int32_t y = -1;
  std::vector<F4> u, h;
  std::vector<uint8_t> isKey;  // with key protection: 1 where a sample shows the key colour
};

// The key's colour as a sample's lanes (mask lane 0, as every sample has it without a mask).
F4 KeyLanes(const StretchJob& j, const Lanes& l) {
  StretchSample k;
  for (int c = 0; c < 3; c++) k.c[c] = (int32_t)((j.key & j.ch.mask[c]) >> j.ch.shift[c]);
  k.c[3] = 0;
  return SampleLanes(k, l);
}

struct LaneColumns {
  std::vector<int32_t> a, b;  // indices into a row's samples of s00 and s10
  std::vector<F4> gx, fx;     // the weights of s00 and s10 in every lane
};

template <int kSse>
void MakeLaneColumns(const StretchJob& j, const Columns& cols, LaneColumns* lc) {
  int blocks = j.blockX > 1 || j.blockY > 1;
  lc->a.resize(j.dw);
  lc->b.resize(j.dw);
  lc->gx.resize(j.dw);
  lc->fx.resize(j.dw);
  for (int32_t i = 0; i < j.dw; i++) {
    lc->a[i] = blocks ? 2 * i : cols.sx[i];
    lc->b[i] = blocks ? 2 * i + 1 : cols.sx2[i];
    float f = kSse ? cols.fx[i] : (float)cols.kx[i], g = kSse ? 1.0f - f : (float)(16384 - cols.kx[i]);
    lc->fx[i] = F4{} + f;
    lc->gx[i] = F4{} + g;
  }
}

// 1 in the mask's lane, 0 in the others: lanes multiplied by it or by its complement are exact, so a
// channel lane can be cleared and the mask value put in its place.
inline F4 MaskLane(const Lanes& l) {
  static const F4 kOne[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  return kOne[l.mask];
}

template <int Bpp>
void UnpackRow(const StretchJob& j, const Lanes& l, int32_t y, std::vector<F4>* u) {
  const unsigned char* row = j.src + (ptrdiff_t)y * j.srcPitch;
  const uint8_t* m = j.srcMask ? j.srcMask + (ptrdiff_t)y * j.srcMaskPitch : nullptr;
  u->resize(j.sw);
  F4* out = u->data();
  if (l.bytes) {
    // The mask lane's byte is replaced by the mask value.
    const F4 one = MaskLane(l), keep = F4{1, 1, 1, 1} - one;
    for (int32_t x = 0; x < j.sw; x++) {
      F4 v = BytesToLanes(LoadPixel<Bpp>(row + (ptrdiff_t)x * Bpp)) * keep;
      if (m) v += one * (float)m[x];
      out[x] = v;
    }
    return;
  }
  for (int32_t x = 0; x < j.sw; x++) {
    uint32_t v = LoadPixel<Bpp>(row + (ptrdiff_t)x * Bpp);
    out[x] = F4{(float)((v & j.ch.mask[0]) >> j.ch.shift[0]), (float)((v & j.ch.mask[1]) >> j.ch.shift[1]),
                (float)((v & j.ch.mask[2]) >> j.ch.shift[2]), m ? (float)m[x] : 0.0f};
  }
}

// A block sample (as SampleAt gives it) in a format whose lanes are bytes: the bytes are summed as lanes.
template <int Bpp>
F4 BlockLanes(const StretchJob& j, const Lanes& l, int32_t x, int32_t y) {
  int32_t bw = std::min(j.blockX, j.sw - x), bh = std::min(j.blockY, j.sh - y);
  I4 sum = {0, 0, 0, 0};
  for (int32_t v = 0; v < bh; v++) {
    const unsigned char* p = j.src + (ptrdiff_t)(y + v) * j.srcPitch + (ptrdiff_t)x * Bpp;
    for (int32_t u = 0; u < bw; u++, p += Bpp) sum += BytesToInts(LoadPixel<Bpp>(p));
  }
  // Sums stay below 2^31: the caller takes blocks of at most 2^23 pixels here.
  uint32_t n = (uint32_t)bw * (uint32_t)bh;
  I4 avg;
  if ((n & (n - 1)) == 0)
    avg = sum >> __builtin_ctz(n);
  else
    avg = sum / (int32_t)n;
  const F4 one = MaskLane(l), keep = F4{1, 1, 1, 1} - one;
  F4 r = __builtin_convertvector(avg, F4) * keep;
  if (j.srcMask)
    r += one * (float)AverageBlockBytes(j.srcMask + (ptrdiff_t)y * j.srcMaskPitch + x, j.srcMaskPitch, bw, bh);
  return r;
}

template <int Bpp>
void BlockRow(const StretchJob& j, const Columns& cols, const Lanes& l, int32_t y, std::vector<F4>* u) {
  u->resize(2 * (size_t)j.dw);
  for (int32_t i = 0; i < j.dw; i++) {
    (*u)[2 * i] = BlockLanes<Bpp>(j, l, cols.sx[i], y);
    (*u)[2 * i + 1] = BlockLanes<Bpp>(j, l, cols.sx2[i], y);
  }
}

void FillLaneRow(const StretchJob& j, const Columns& cols, const LaneColumns& lc, const Lanes& l, int32_t y,
                 LaneRow* row) {
  if ((j.blockX > 1 || j.blockY > 1) && l.bytes && (int64_t)j.blockX * j.blockY <= 1 << 23) {
    if (j.bpp == 3)
      BlockRow<3>(j, cols, l, y, &row->u);
    else
      BlockRow<4>(j, cols, l, y, &row->u);
  } else if (j.blockX > 1 || j.blockY > 1) {
    row->u.resize(2 * (size_t)j.dw);
    for (int32_t i = 0; i < j.dw; i++) {
      row->u[2 * i] = SampleLanes(SampleAt(j, cols.sx[i], y), l);
      row->u[2 * i + 1] = SampleLanes(SampleAt(j, cols.sx2[i], y), l);
    }
  } else if (j.bpp == 2) {
    UnpackRow<2>(j, l, y, &row->u);
  } else if (j.bpp == 3) {
    UnpackRow<3>(j, l, y, &row->u);
  } else {
    UnpackRow<4>(j, l, y, &row->u);
  }
  row->h.resize(j.dw);
  int32_t i = 0;
#if BRC_VECTOR_X86
  if (Avx2Usable()) i = HorizontalLanes8(row->u.data(), lc.a.data(), lc.b.data(), lc.gx.data(), lc.fx.data(), j.dw, row->h.data());
#endif
  HorizontalLanes<F4>(row->u.data(), lc.a.data() + i, lc.b.data() + i, lc.gx.data() + i, lc.fx.data() + i, j.dw - i,
                      row->h.data() + i);
  if (j.keyProtect) {
    const F4 key = KeyLanes(j, l);
    row->isKey.resize(row->u.size());
    for (size_t n = 0; n < row->u.size(); n++) {
      I4 e = row->u[n] == key;
      row->isKey[n] = (e[0] & e[1] & e[2] & e[3]) != 0;
    }
  }
  row->y = y;
}

// The vertical step of a row into packed pixels (and mask values); `gy` and `fy` are the weights of the top
// and bottom rows.
template <int kSse>
void VerticalLanes(const StretchJob& j, const Lanes& l, const LaneRow& top, const LaneRow& bottom, float gy,
                   float fy, uint32_t* px, uint8_t* mask) {
  const F4 fy4 = F4{} + fy, gy4 = F4{} + gy;
  const F4 *t = top.h.data(), *b = bottom.h.data();
  int32_t i = 0;
  if (l.bytes) {
    // Lanes are bytes: the packed results are the pixels, with the mask's lane taken out of them.
    const float* tf = (const float*)t;
    const float* bf = (const float*)b;
    unsigned char* out = (unsigned char*)px;
    if (mask) {
      // The mask values are taken from the packed bytes before the lane is cleared.
      i = VerticalBytes4<kSse>(tf, bf, gy, fy, 4 * j.dw, 0xFFFFFFFFu, out) / 4;
      for (int32_t n = 0; n < i; n++) {
        mask[n] = out[4 * n + l.mask];
        px[n] &= ~(0xFFu << (8 * l.mask));
      }
    } else {
#if BRC_VECTOR_X86
      if (Avx2Usable()) i = VerticalBytes8<kSse>(tf, bf, gy, fy, 4 * j.dw, ~(0xFFu << (8 * l.mask)), out) / 4;
#endif
      i += VerticalBytes4<kSse>(tf + 4 * i, bf + 4 * i, gy, fy, 4 * (j.dw - i), ~(0xFFu << (8 * l.mask)),
                                out + 4 * i) / 4;
    }
  }
  for (; i < j.dw; i++) {
    I4 r;
    VerticalStep<kSse, F4, I4>(t[i], b[i], gy4, fy4, &r);
    const I4 lo = {0, 0, 0, 0}, hi = {255, 255, 255, 255};
    r = r < lo ? lo : r;
    r = r > hi ? hi : r;
    px[i] = Pack(j.ch, r[l.channel[0]], r[l.channel[1]], r[l.channel[2]]);
    if (mask) mask[i] = (uint8_t)r[l.mask];
  }
}


// With key protection, the pixels any of whose four samples shows the key colour are made again from the
// samples as ResolveKeyNeighbours leaves them.
void ProtectKeyLanes(const StretchJob& j, const Columns& cols, const LaneColumns& lc, const Lanes& l,
                     const LaneRow& top, const LaneRow& bottom, float fy, int sse, uint32_t* px) {
  const uint8_t *kt = top.isKey.data(), *kb = bottom.isKey.data();
  const int32_t *a = lc.a.data(), *b = lc.b.data();
  for (int32_t i = 0; i < j.dw; i++) {
    if (!(kt[a[i]] | kt[b[i]] | kb[a[i]] | kb[b[i]])) continue;
    F4 q[4] = {top.u[a[i]], top.u[b[i]], bottom.u[a[i]], bottom.u[b[i]]};
    StretchSample s[4];
    for (int n = 0; n < 4; n++) s[n] = LanesSample(q[n], l);
    ResolveKeyNeighbours(j.key, s);
    px[i] = PackSample(j.ch, InterpolateBilinear(s, cols.fx[i], fy, sse));
  }
}

template <int kSse>
void RunFiltered(const StretchJob& j, const Columns& cols) {
  Lanes l = LanesOf(j);
  LaneColumns lc;
  MakeLaneColumns<kSse>(j, cols, &lc);
  LaneRow cache[2];
  std::vector<uint32_t> px(j.dw);
  int64_t f = 0;
  for (int32_t y = 0; y < j.dh; y++, f += j.stepY) {
    int32_t sy = (int32_t)(f >> 14);
    int32_t ky = (int32_t)(f - ((int64_t)sy << 14));
    float fy = (float)ky * (1.0f / 16384);
    int32_t sy2 = std::min(sy + j.blockY, j.sh - 1);
    LaneRow* rows[2] = {nullptr, nullptr};
    int32_t want[2] = {sy, sy2};
    for (int n = 0; n < 2; n++) {
      for (LaneRow& c : cache)
        if (c.y == want[n]) rows[n] = &c;
      if (!rows[n]) {
        rows[n] = n == 1 && rows[0] == &cache[0] ? &cache[1] : &cache[0];
        if (n == 0 && cache[0].y == sy2) rows[n] = &cache[1];
        FillLaneRow(j, cols, lc, l, want[n], rows[n]);
      }
    }
    uint8_t* mask = j.srcMask ? j.dstMask + (ptrdiff_t)y * j.dstMaskPitch : nullptr;
    // A 32-bit row is the packed pixels themselves: it is written in place.
    unsigned char* d = j.dst + (ptrdiff_t)y * j.dstPitch;
    int direct = j.bpp == 4 && ((uintptr_t)d & 3) == 0;
    uint32_t* out = direct ? (uint32_t*)(void*)d : px.data();
    if (kSse)
      VerticalLanes<kSse>(j, l, *rows[0], *rows[1], 1.0f - fy, fy, out, mask);
    else
      VerticalLanes<kSse>(j, l, *rows[0], *rows[1], (float)(16384 - ky), (float)ky, out, mask);
    if (j.keyProtect) ProtectKeyLanes(j, cols, lc, l, *rows[0], *rows[1], fy, kSse, out);
    if (!direct) StoreRow(d, px.data(), j.dw, j.bpp);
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
    RunFiltered<1>(j, cols);
  } else {
    RunFiltered<0>(j, cols);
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
