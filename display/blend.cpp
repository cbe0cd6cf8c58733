#include "display/blend.h"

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
// Plain bodies

namespace {

// One channel as the bodies use it: mask in the pixel's own width, shift, largest value.
struct Channel {
  uint32_t mask, shift, max;
};

struct Channels {
  Channel c[3];  // red, green, blue
};

Channels ChannelsOf(const BlendJob* job) {
  const PixelFormat* f = job->format;
  uint32_t low = job->depth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  Channels ch;
  ch.c[0] = {f->RMask & low, f->RShift, (f->RMask & low) >> f->RShift};
  ch.c[1] = {f->GMask & low, f->GShift, (f->GMask & low) >> f->GShift};
  ch.c[2] = {f->BMask & low, f->BShift, (f->BMask & low) >> f->BShift};
  return ch;
}

inline uint32_t Weight(const BlendJob* job, const uint8_t* mask, int32_t x) {
  if (!(job->flags & kBlendMask)) return job->alpha;
  uint32_t m = mask[x];
  return m ? m + 1 : 0;
}

inline uint32_t BlendPixel(uint32_t p1, uint32_t p2, uint32_t a, uint32_t flags, const Channels& ch) {
  uint32_t out = 0;
  for (const Channel& c : ch.c) {
    int32_t s1 = (int32_t)((p1 & c.mask) >> c.shift);
    int32_t s2 = (int32_t)((p2 & c.mask) >> c.shift);
    uint32_t v;
    if (flags & kBlendAdd) {
      v = (uint32_t)s1 + ((uint32_t)s2 * a >> 8);
      if (v > c.max) v = c.max;
    } else {
      v = (uint32_t)(s1 * 256 + (s2 - s1) * (int32_t)a) >> 8;
    }
    out |= (v << c.shift) & c.mask;
  }
  return out;
}

// `n` pixels of one row at depth 16.
void BlendRow16(unsigned char* d, const unsigned char* s1, const unsigned char* s2, const uint8_t* mask, int32_t n,
                const BlendJob* job, const Channels& ch) {
  uint32_t key = job->key & 0xFFFF;
  for (int32_t x = 0; x < n; x++) {
    uint32_t p1 = (uint32_t)s1[2 * x] | (uint32_t)s1[2 * x + 1] << 8;
    uint32_t p2 = (uint32_t)s2[2 * x] | (uint32_t)s2[2 * x + 1] << 8;
    uint32_t out = (job->flags & kBlendKey) && p2 == key ? p1 : BlendPixel(p1, p2, Weight(job, mask, x), job->flags, ch);
    d[2 * x] = (unsigned char)out;
    d[2 * x + 1] = (unsigned char)(out >> 8);
  }
}

// `n` pixels of one row at depth 24 or 32.
void BlendRow32(unsigned char* d, const unsigned char* s1, const unsigned char* s2, const uint8_t* mask, int32_t n,
                const BlendJob* job, const Channels& ch) {
  int32_t bpp = job->depth == 24 ? 3 : 4;
  for (int32_t x = 0; x < n; x++, d += bpp, s1 += bpp, s2 += bpp) {
    uint32_t p1 = (uint32_t)s1[0] | (uint32_t)s1[1] << 8 | (uint32_t)s1[2] << 16;
    uint32_t p2 = (uint32_t)s2[0] | (uint32_t)s2[1] << 8 | (uint32_t)s2[2] << 16;
    if (bpp == 4) {
      p1 |= (uint32_t)s1[3] << 24;
      p2 |= (uint32_t)s2[3] << 24;
    }
    uint32_t out = (job->flags & kBlendKey) && (p2 & 0xFFFFFF) == job->key
                       ? p1
                       : BlendPixel(p1, p2, Weight(job, mask, x), job->flags, ch);
    d[0] = (unsigned char)out;
    d[1] = (unsigned char)(out >> 8);
    d[2] = (unsigned char)(out >> 16);
    if (bpp == 4) d[3] = (unsigned char)(out >> 24);
  }
}

// Row y of each buffer of a job: destination, sources, mask (null without kBlendMask).
struct JobRow {
  unsigned char* d;
  const unsigned char *s1, *s2;
  const uint8_t* m;
};

inline JobRow RowOf(const BlendJob* job, int32_t y) {
  return JobRow{job->dst + (ptrdiff_t)y * job->dstPitch, job->src1 + (ptrdiff_t)y * job->src1Pitch,
                job->src2 + (ptrdiff_t)y * job->src2Pitch,
                job->flags & kBlendMask ? job->mask + (ptrdiff_t)y * job->maskPitch : nullptr};
}

// Every row of `job` through the plain row `row`.
template <class Row>
void PlainRows(const BlendJob* job, Row row) {
  Channels ch = ChannelsOf(job);
  for (int32_t y = 0; y < job->height; y++) {
    auto [d, s1, s2, m] = RowOf(job, y);
    row(d, s1, s2, m, job->width, job, ch);
  }
}

}  // namespace

void BlendSurfaces16(const BlendJob* job) { PlainRows(job, BlendRow16); }
void BlendSurfaces32(const BlendJob* job) { PlainRows(job, BlendRow32); }

// ---------------------------------------------------------------------------------------------------------
// Vector bodies (x86-64): one body per depth, written over vectors of N bytes in the compiler's vector
// types and built twice, as SSE2 (N = 16) and inside functions compiled for AVX2 (N = 32). The few steps
// those types do not express well (widening bytes, packing them back, saturating adds, spreading pixel
// weights) are functions by width. Each row runs whole vector steps, then its last pixels through the
// plain row. The templates are always inlined and only ever called directly: a body taken by its address
// would be built without AVX2.

#if BRC_VECTOR_X86
namespace {

// The vectors of one width: U8 the N bytes of a step; U16 and S16 the same bytes as 16-bit lanes (pixels at
// depth 16, or bytes widened); U32 as 32-bit lanes (pixels at depth 32).
template <int N>
struct Vec {
  typedef uint8_t U8 __attribute__((vector_size(N)));
  typedef uint16_t U16 __attribute__((vector_size(N)));
  typedef int16_t S16 __attribute__((vector_size(N)));
  typedef uint32_t U32 __attribute__((vector_size(N)));
};
typedef Vec<16> V16;
typedef Vec<32> V32;

// Every lane of *v set to x. (A function rather than the inline form V{} + x: with that form GCC may build
// the vector again lane by lane inside the loops.)
template <class V, class T>
__attribute__((always_inline)) inline void Splat(T x, V* v) {
  *v = V{} + x;
}

// Mask bytes widened to 16-bit lanes become their weights: m ? m + 1 : 0 (a true comparison is -1).
template <class W>
__attribute__((always_inline)) inline void MaskWeights(W* w) {
  *w -= (W)(*w != 0);
}

// The steps by width. The 32-byte forms work within each 16-byte half, as the AVX2 unpacks and packs do;
// Widen and Narrow undo each other, so the bytes keep their places.

// The low (bytes 0-7 of each half) and high (bytes 8-15) bytes of `a` widened to 16-bit lanes.
inline void Widen(const V16::U8& a, V16::U16* lo, V16::U16* hi) {
  *lo = (V16::U16)_mm_unpacklo_epi8((__m128i)a, _mm_setzero_si128());
  *hi = (V16::U16)_mm_unpackhi_epi8((__m128i)a, _mm_setzero_si128());
}
__attribute__((target("avx2"))) inline void Widen(const V32::U8& a, V32::U16* lo, V32::U16* hi) {
  *lo = (V32::U16)_mm256_unpacklo_epi8((__m256i)a, _mm256_setzero_si256());
  *hi = (V32::U16)_mm256_unpackhi_epi8((__m256i)a, _mm256_setzero_si256());
}

// 16-bit lanes back to bytes, saturated to 0..255.
inline void Narrow(const V16::U16& lo, const V16::U16& hi, V16::U8* out) {
  *out = (V16::U8)_mm_packus_epi16((__m128i)lo, (__m128i)hi);
}
__attribute__((target("avx2"))) inline void Narrow(const V32::U16& lo, const V32::U16& hi, V32::U8* out) {
  *out = (V32::U8)_mm256_packus_epi16((__m256i)lo, (__m256i)hi);
}

// Bytes added, saturated at 255.
inline void AddSaturated(const V16::U8& a, const V16::U8& b, V16::U8* out) {
  *out = (V16::U8)_mm_adds_epu8((__m128i)a, (__m128i)b);
}
__attribute__((target("avx2"))) inline void AddSaturated(const V32::U8& a, const V32::U8& b, V32::U8* out) {
  *out = (V32::U8)_mm256_adds_epu8((__m256i)a, (__m256i)b);
}

// The weights of the pixels of a step at depth 16 (8 or 16 mask bytes at `m`), one lane a pixel.
inline void PixelWeights(const uint8_t* m, V16::U16* w) {
  *w = (V16::U16)_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)m), _mm_setzero_si128());
  MaskWeights(w);
}
__attribute__((target("avx2"))) inline void PixelWeights(const uint8_t* m, V32::U16* w) {
  *w = (V32::U16)_mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)m));
  MaskWeights(w);
}

// The weights of the pixels of a step at depth 32 (4 or 8 mask bytes at `m`), each in the four lanes that
// Widen gives its bytes.
inline void PixelWeights(const uint8_t* m, V16::U16* lo, V16::U16* hi) {
  uint32_t bytes;
  memcpy(&bytes, m, 4);
  V16::U16 w = (V16::U16)_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)bytes), _mm_setzero_si128());
  MaskWeights(&w);
  __m128i t = _mm_unpacklo_epi16((__m128i)w, (__m128i)w);
  *lo = (V16::U16)_mm_unpacklo_epi32(t, t);
  *hi = (V16::U16)_mm_unpackhi_epi32(t, t);
}
__attribute__((target("avx2"))) inline void PixelWeights(const uint8_t* m, V32::U16* lo, V32::U16* hi) {
  uint64_t bytes;
  memcpy(&bytes, m, 8);
  V16::U16 w = (V16::U16)_mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)bytes), _mm_setzero_si128());
  MaskWeights(&w);
  __m256i t = _mm256_set_m128i(_mm_unpackhi_epi16((__m128i)w, (__m128i)w), _mm_unpacklo_epi16((__m128i)w, (__m128i)w));
  *lo = (V32::U16)_mm256_unpacklo_epi32(t, t);
  *hi = (V32::U16)_mm256_unpackhi_epi32(t, t);
}

// The vector bodies at depth 32 treat the pixel as four bytes: they serve formats whose three channels are
// distinct whole bytes.
int ByteChannels(const BlendJob* job) {
  const PixelFormat* f = job->format;
  uint32_t m[3] = {f->RMask, f->GMask, f->BMask};
  for (int i = 0; i < 3; i++) {
    if (m[i] != 0xFFu && m[i] != 0xFF00u && m[i] != 0xFF0000u && (job->depth == 24 || m[i] != 0xFF000000u)) return 0;
    for (int j = 0; j < i; j++)
      if (m[i] == m[j]) return 0;
  }
  return 1;
}

int ByteChannels32(const BlendJob* job) { return job->depth == 32 && ByteChannels(job); }

// At depth 24 every byte is a channel byte, so a blend with one weight and no key is the same operation on
// each byte of the row: the rows are run as byte streams.
int ByteStream24(const BlendJob* job) {
  return job->depth == 24 && !(job->flags & (kBlendKey | kBlendMask)) && ByteChannels(job);
}

// The plain rule on single bytes, for the last bytes of a byte-stream row.
void BlendBytes(unsigned char* d, const unsigned char* s1, const unsigned char* s2, int32_t n, uint32_t a, int add) {
  for (int32_t i = 0; i < n; i++) {
    int32_t p = s1[i], q = s2[i];
    if (add) {
      uint32_t v = (uint32_t)p + ((uint32_t)q * a >> 8);
      d[i] = (unsigned char)(v > 255 ? 255 : v);
    } else {
      d[i] = (unsigned char)((uint32_t)(p * 256 + (q - p) * (int32_t)a) >> 8);
    }
  }
}

// The 16-bit vector bodies keep channel values and products in 16-bit lanes: channels of at most 8 bits.
int SmallChannels16(const BlendJob* job, const Channels& ch) {
  if (job->depth != 16) return 0;
  for (const Channel& c : ch.c)
    if (c.max > 255 || c.mask == 0) return 0;
  return 1;
}

// Mix or add, byte by byte, of `a` and `b` with the 16-bit weights `wl` and `wh` of the bytes Widen puts in
// its low and high lanes: the plain rule. The mix s1 * 256 + (s2 - s1) * w lies in 0..65280, so 16-bit lanes
// hold it.
template <int N>
__attribute__((always_inline)) inline void MixBytes(const typename Vec<N>::U8& a, const typename Vec<N>::U8& b,
                                                    const typename Vec<N>::U16& wl, const typename Vec<N>::U16& wh,
                                                    int add, typename Vec<N>::U8* out) {
  typedef typename Vec<N>::U16 U16;
  U16 bl, bh;
  Widen(b, &bl, &bh);
  if (add) {
    typename Vec<N>::U8 t;
    Narrow((U16)(bl * wl >> 8), (U16)(bh * wh >> 8), &t);
    AddSaturated(a, t, out);
    return;
  }
  U16 al, ah;
  Widen(a, &al, &ah);
  Narrow((U16)(((al << 8) + (bl - al) * wl) >> 8), (U16)(((ah << 8) + (bh - ah) * wh) >> 8), out);
}

// Depth 24 as byte streams (ByteStream24).
template <int N>
__attribute__((always_inline)) inline void BlendByteStream(const BlendJob* job) {
  typedef Vec<N> V;
  typename V::U16 w;
  Splat((uint16_t)job->alpha, &w);
  const int add = (job->flags & kBlendAdd) != 0;
  const int32_t n = job->width * 3, body = n / N * N;
  for (int32_t y = 0; y < job->height; y++) {
    auto [d, s1, s2, m] = RowOf(job, y);
    for (int32_t i = 0; i < body; i += N) {
      typename V::U8 p1, p2, out;
      memcpy(&p1, s1 + i, N);
      memcpy(&p2, s2 + i, N);
      MixBytes<N>(p1, p2, w, w, add, &out);
      memcpy(d + i, &out, N);
    }
    BlendBytes(d + body, s1 + body, s2 + body, n - body, job->alpha, add);
  }
}

// How the steps of a depth-32 blend make their bytes, fixed for a whole call: the whole-weight cases need
// no arithmetic (a mix at 0 or 256 takes one source, an addition at 256 adds with saturation).
enum Step32 { kTakeSource, kAddWhole, kWeighOne, kWeighByMask };

// The depth-32 rows of `job` with whole-byte channels (N / 4 pixels a step) by the step `S`, mixing or (Add)
// adding.
template <int N, int S, int Add>
__attribute__((always_inline)) inline void Blend32Rows(const BlendJob* job) {
  typedef Vec<N> V;
  constexpr int32_t P = N / 4;
  Channels ch = ChannelsOf(job);
  const PixelFormat* f = job->format;
  typename V::U32 keep, low24, key;
  typename V::U16 alpha;
  Splat(f->RMask | f->GMask | f->BMask, &keep);
  Splat(0xFFFFFFu, &low24);
  Splat(job->key, &key);
  Splat((uint16_t)job->alpha, &alpha);
  const int keyed = (job->flags & kBlendKey) != 0, second = job->alpha != 0;
  const int32_t body = job->width / P * P;
  for (int32_t y = 0; y < job->height; y++) {
    auto [d, s1, s2, m] = RowOf(job, y);
    for (int32_t x = 0; x < body; x += P) {
      typename V::U8 p1, p2, out;
      memcpy(&p1, s1 + 4 * x, N);
      memcpy(&p2, s2 + 4 * x, N);
      if constexpr (S == kTakeSource) {
        out = second ? p2 : p1;
      } else if constexpr (S == kAddWhole) {
        AddSaturated(p1, p2, &out);
      } else {
        typename V::U16 wl = alpha, wh = alpha;
        if constexpr (S == kWeighByMask) PixelWeights(m + x, &wl, &wh);
        MixBytes<N>(p1, p2, wl, wh, Add, &out);
      }
      typename V::U32 px = (typename V::U32)out & keep;
      if (keyed) px = ((typename V::U32)p2 & low24) == key ? (typename V::U32)p1 : px;
      memcpy(d + 4 * x, &px, N);
    }
    if (body < job->width)
      BlendRow32(d + 4 * body, s1 + 4 * body, s2 + 4 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

// Depth 24 and 32: the byte streams at 24, the pixels of whole-byte channels at 32, every other case by the
// plain body.
template <int N>
__attribute__((always_inline)) inline void Blend32(const BlendJob* job) {
  const int useMask = (job->flags & kBlendMask) != 0, add = (job->flags & kBlendAdd) != 0;
  if (ByteStream24(job))
    BlendByteStream<N>(job);
  else if (!ByteChannels32(job))
    BlendSurfaces32(job);
  else if (useMask && add)
    Blend32Rows<N, kWeighByMask, 1>(job);
  else if (useMask)
    Blend32Rows<N, kWeighByMask, 0>(job);
  else if (!add && (job->alpha == 0 || job->alpha == 256))
    Blend32Rows<N, kTakeSource, 0>(job);
  else if (add && job->alpha == 256)
    Blend32Rows<N, kAddWhole, 1>(job);
  else if (add)
    Blend32Rows<N, kWeighOne, 1>(job);
  else
    Blend32Rows<N, kWeighOne, 0>(job);
}

// The depth-16 rows of `job` with channels of at most 8 bits (N / 2 pixels a step), mixing or (Add) adding.
template <int N, int Add>
__attribute__((always_inline)) inline void Blend16Rows(const BlendJob* job, const Channels& ch) {
  typedef Vec<N> V;
  typedef typename V::U16 P16;
  typedef typename V::S16 S16;
  constexpr int32_t P = N / 2;
  P16 cm[3];
  S16 cmax[3];
  int cs[3];
  for (int i = 0; i < 3; i++) {
    Splat((uint16_t)ch.c[i].mask, &cm[i]);
    cs[i] = (int)ch.c[i].shift;
    Splat((int16_t)ch.c[i].max, &cmax[i]);
  }
  P16 key, alpha;
  Splat((uint16_t)(job->key & 0xFFFF), &key);
  Splat((uint16_t)job->alpha, &alpha);
  const int useMask = (job->flags & kBlendMask) != 0, keyed = (job->flags & kBlendKey) != 0;
  const int32_t body = job->width / P * P;
  for (int32_t y = 0; y < job->height; y++) {
    auto [d, s1, s2, m] = RowOf(job, y);
    for (int32_t x = 0; x < body; x += P) {
      P16 p1, p2, w = alpha, out = P16{};
      memcpy(&p1, s1 + 2 * x, N);
      memcpy(&p2, s2 + 2 * x, N);
      if (useMask) PixelWeights(m + x, &w);
      for (int i = 0; i < 3; i++) {
        P16 c1 = (p1 & cm[i]) >> cs[i], c2 = (p2 & cm[i]) >> cs[i], r;
        if constexpr (Add) {
          S16 s = (S16)(c1 + (c2 * w >> 8));
          r = (P16)(s < cmax[i] ? s : cmax[i]);
        } else {
          r = ((c1 << 8) + (c2 - c1) * w) >> 8;
        }
        out |= (r << cs[i]) & cm[i];
      }
      if (keyed) out = p2 == key ? p1 : out;
      memcpy(d + 2 * x, &out, N);
    }
    if (body < job->width)
      BlendRow16(d + 2 * body, s1 + 2 * body, s2 + 2 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

// Depth 16 with channels of at most 8 bits; others by the plain body.
template <int N>
__attribute__((always_inline)) inline void Blend16(const BlendJob* job) {
  Channels ch = ChannelsOf(job);
  if (!SmallChannels16(job, ch))
    BlendSurfaces16(job);
  else if (job->flags & kBlendAdd)
    Blend16Rows<N, 1>(job, ch);
  else
    Blend16Rows<N, 0>(job, ch);
}

}  // namespace

void BlendSurfaces32Sse2(const BlendJob* job) { Blend32<16>(job); }
void BlendSurfaces16Sse2(const BlendJob* job) { Blend16<16>(job); }
__attribute__((target("avx2"))) void BlendSurfaces32Avx2(const BlendJob* job) { Blend32<32>(job); }
__attribute__((target("avx2"))) void BlendSurfaces16Avx2(const BlendJob* job) { Blend16<32>(job); }

static int Avx2Usable() {
  static int usable = -1;
  if (usable < 0) usable = CpuHasAvx2();
  return usable;
}
#endif

// The accelerated body of depth 16 (16) or 24 and 32 (else): the widest vector body this processor runs,
// or the plain body where there are none.
static void (*AcceleratedBody(uint32_t depth))(const BlendJob*) {
#if BRC_VECTOR_X86
  if (depth == 16) return Avx2Usable() ? BlendSurfaces16Avx2 : BlendSurfaces16Sse2;
  return Avx2Usable() ? BlendSurfaces32Avx2 : BlendSurfaces32Sse2;
#else
  return depth == 16 ? BlendSurfaces16 : BlendSurfaces32;
#endif
}

void BlendSurfaces16Mmx(const BlendJob* job) { AcceleratedBody(16)(job); }
void BlendSurfaces32Mmx(const BlendJob* job) { AcceleratedBody(32)(job); }

void BlendRows(const BlendJob* job) {
  int vector = DisplayCpuFlags.mmxUsable != 0;
  if (job->depth == 16)
    (vector ? BlendSurfaces16Mmx : BlendSurfaces16)(job);
  else
    (vector ? BlendSurfaces32Mmx : BlendSurfaces32)(job);
}

// ---------------------------------------------------------------------------------------------------------
// Clipping, locking and the choice of body

namespace {

struct Place {
  int64_t x, y;
  int32_t width, height;  // the surface's size
};

// Shortens the rectangle so that it lies inside every surface; an overhang of any one surface moves all
// positions alike. 0 when nothing is left.
int ClipAll(Place* p, int n, int64_t* w, int64_t* h) {
  int64_t over = 0;
  for (int i = 0; i < n; i++) over = std::max(over, std::max(-p[i].x, (int64_t)0));
  for (int i = 0; i < n; i++) p[i].x += over;
  *w -= over;
  over = 0;
  for (int i = 0; i < n; i++) over = std::max(over, std::max(-p[i].y, (int64_t)0));
  for (int i = 0; i < n; i++) p[i].y += over;
  *h -= over;
  for (int i = 0; i < n; i++) {
    *w = std::min(*w, (int64_t)p[i].width - p[i].x);
    *h = std::min(*h, (int64_t)p[i].height - p[i].y);
  }
  return *w > 0 && *h > 0;
}

}  // namespace

int BlendSurfaces(SlotId dst, SlotId src1, SlotId src2, int32_t dx, int32_t dy, int32_t s1x, int32_t s1y,
                  int32_t s2x, int32_t s2y, int32_t w, int32_t h, uint32_t alpha, const uint8_t* mask,
                  uint32_t flags) {
  PlatformSurface* D = SlotSurface(dst);
  PlatformSurface* S1 = SlotSurface(src1);
  PlatformSurface* S2 = SlotSurface(src2);
  if (!D || !S1 || !S2) return 0;
  if (D->depth != S1->depth || D->depth != S2->depth) return 0;
  if ((flags & kBlendMask) && !mask) return 0;
  if (alpha > 256) alpha = 256;

  Place p[3] = {{dx, dy, D->width, D->height}, {s1x, s1y, S1->width, S1->height}, {s2x, s2y, S2->width, S2->height}};
  int64_t cw = w, ch = h;
  if (!ClipAll(p, 3, &cw, &ch)) return 1;

  // Lock each surface once, in the order source 1, source 2, destination.
  unsigned char *b1, *b2, *bd;
  int32_t pitch1, pitch2, pitchD;
  if (!PlatformLockSurface(S1, &b1, &pitch1)) return 0;
  if (S2 == S1) {
    b2 = b1;
    pitch2 = pitch1;
  } else if (!PlatformLockSurface(S2, &b2, &pitch2)) {
    PlatformUnlockSurface(S1);
    return 0;
  }
  int ownD = D != S1 && D != S2;
  if (!ownD) {
    bd = D == S1 ? b1 : b2;
    pitchD = D == S1 ? pitch1 : pitch2;
  } else if (!PlatformLockSurface(D, &bd, &pitchD)) {
    PlatformUnlockSurface(S1);
    if (S2 != S1) PlatformUnlockSurface(S2);
    return 0;
  }

  int32_t bpp = PlatformBytesPerPixel(D->depth);
  int32_t width = (int32_t)cw, height = (int32_t)ch;
  BlendJob job;
  job.dst = bd + p[0].y * pitchD + p[0].x * bpp;
  job.src1 = b1 + p[1].y * pitch1 + p[1].x * bpp;
  job.src2 = b2 + p[2].y * pitch2 + p[2].x * bpp;
  job.mask = flags & kBlendMask ? mask + p[2].y * S2->width + p[2].x : nullptr;
  job.dstPitch = pitchD;
  job.src1Pitch = pitch1;
  job.src2Pitch = pitch2;
  job.maskPitch = S2->width;
  job.width = width;
  job.height = height;
  job.alpha = alpha;
  job.flags = flags;
  PlatformGetColourKey(S2, &job.key);
  job.depth = D->depth;
  job.format = &DisplayPixelFormat;

  // A source rectangle that partly overlaps the destination's in the same surface is read from a copy, so
  // that every body sees the picture as it was before the call.
  std::vector<unsigned char> copies[2];
  const unsigned char** srcs[2] = {&job.src1, &job.src2};
  int32_t* pitches[2] = {&job.src1Pitch, &job.src2Pitch};
  PlatformSurface* surfaces[2] = {S1, S2};
  for (int i = 0; i < 2; i++) {
    if (surfaces[i] != D || (p[i + 1].x == p[0].x && p[i + 1].y == p[0].y)) continue;
    if (p[i + 1].x >= p[0].x + width || p[0].x >= p[i + 1].x + width || p[i + 1].y >= p[0].y + height ||
        p[0].y >= p[i + 1].y + height)
      continue;
    size_t row = (size_t)width * bpp;
    copies[i].resize(row * height);
    for (int32_t y = 0; y < height; y++) memcpy(&copies[i][row * y], *srcs[i] + (ptrdiff_t)y * *pitches[i], row);
    *srcs[i] = copies[i].data();
    *pitches[i] = (int32_t)row;
  }

  BlendRows(&job);

  PlatformUnlockSurface(S1);
  if (S2 != S1) PlatformUnlockSurface(S2);
  if (ownD) PlatformUnlockSurface(D);
  return 1;
}
