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

}  // namespace

void BlendSurfaces16(const BlendJob* job) {
  Channels ch = ChannelsOf(job);
  for (int32_t y = 0; y < job->height; y++)
    BlendRow16(job->dst + (ptrdiff_t)y * job->dstPitch, job->src1 + (ptrdiff_t)y * job->src1Pitch,
               job->src2 + (ptrdiff_t)y * job->src2Pitch, job->mask ? job->mask + (ptrdiff_t)y * job->maskPitch : nullptr,
               job->width, job, ch);
}

void BlendSurfaces32(const BlendJob* job) {
  Channels ch = ChannelsOf(job);
  for (int32_t y = 0; y < job->height; y++)
    BlendRow32(job->dst + (ptrdiff_t)y * job->dstPitch, job->src1 + (ptrdiff_t)y * job->src1Pitch,
               job->src2 + (ptrdiff_t)y * job->src2Pitch, job->mask ? job->mask + (ptrdiff_t)y * job->maskPitch : nullptr,
               job->width, job, ch);
}

// ---------------------------------------------------------------------------------------------------------
// Vector bodies (x86-64). Each row runs whole vector steps, then its last pixels through the plain row.

#if BRC_VECTOR_X86
namespace {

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

template <typename Step>
void RunByteStream(const BlendJob* job, int32_t chunk, Step step) {
  int32_t n = job->width * 3, body = n / chunk * chunk;
  int add = (job->flags & kBlendAdd) != 0;
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->dstPitch;
    const unsigned char* s1 = job->src1 + (ptrdiff_t)y * job->src1Pitch;
    const unsigned char* s2 = job->src2 + (ptrdiff_t)y * job->src2Pitch;
    for (int32_t i = 0; i < body; i += chunk) step(d + i, s1 + i, s2 + i);
    BlendBytes(d + body, s1 + body, s2 + body, n - body, job->alpha, add);
  }
}

// The 16-bit vector bodies keep channel values and products in 16-bit lanes: channels of at most 8 bits.
int SmallChannels16(const BlendJob* job, const Channels& ch) {
  if (job->depth != 16) return 0;
  for (const Channel& c : ch.c)
    if (c.max > 255 || c.mask == 0) return 0;
  return 1;
}

inline const uint8_t* MaskRow(const BlendJob* job, int32_t y) {
  return job->flags & kBlendMask ? job->mask + (ptrdiff_t)y * job->maskPitch : nullptr;
}

// Weights m ? m + 1 : 0 of eight mask bytes (in the low eight bytes of `m8`) as 16-bit lanes.
inline __m128i Weights8(__m128i m8) {
  __m128i zero = _mm_setzero_si128();
  __m128i m = _mm_unpacklo_epi8(m8, zero);
  __m128i one = _mm_set1_epi16(1);
  return _mm_sub_epi16(_mm_add_epi16(m, one), _mm_and_si128(_mm_cmpeq_epi16(m, zero), one));
}

// Mix or add of 8 byte lanes (16-bit lanes holding values 0..255) with weights w.
inline __m128i Mix16(__m128i a, __m128i b, __m128i w) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), w)), 8);
}

}  // namespace

void BlendSurfaces32Sse2(const BlendJob* job) {
  if (ByteStream24(job)) {
    const __m128i w = _mm_set1_epi16((short)job->alpha), zero = _mm_setzero_si128();
    const int add = (job->flags & kBlendAdd) != 0;
    RunByteStream(job, 16, [&](unsigned char* d, const unsigned char* s1, const unsigned char* s2) {
      __m128i p1 = _mm_loadu_si128((const __m128i*)s1), p2 = _mm_loadu_si128((const __m128i*)s2), out;
      if (add) {
        __m128i tl = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p2, zero), w), 8);
        __m128i th = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p2, zero), w), 8);
        out = _mm_adds_epu8(p1, _mm_packus_epi16(tl, th));
      } else {
        out = _mm_packus_epi16(Mix16(_mm_unpacklo_epi8(p1, zero), _mm_unpacklo_epi8(p2, zero), w),
                               Mix16(_mm_unpackhi_epi8(p1, zero), _mm_unpackhi_epi8(p2, zero), w));
      }
      _mm_storeu_si128((__m128i*)d, out);
    });
    return;
  }
  if (!ByteChannels32(job)) {
    BlendSurfaces32(job);
    return;
  }
  Channels ch = ChannelsOf(job);
  const PixelFormat* f = job->format;
  const __m128i keep = _mm_set1_epi32((int)(f->RMask | f->GMask | f->BMask));
  const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
  const __m128i key = _mm_set1_epi32((int)job->key);
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi16((short)job->alpha);
  const int useMask = (job->flags & kBlendMask) != 0, add = (job->flags & kBlendAdd) != 0,
            keyed = (job->flags & kBlendKey) != 0;
  const int32_t body = job->width & ~3;
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->dstPitch;
    const unsigned char* s1 = job->src1 + (ptrdiff_t)y * job->src1Pitch;
    const unsigned char* s2 = job->src2 + (ptrdiff_t)y * job->src2Pitch;
    const uint8_t* m = MaskRow(job, y);
    for (int32_t x = 0; x < body; x += 4) {
      __m128i p1 = _mm_loadu_si128((const __m128i*)(s1 + 4 * x));
      __m128i p2 = _mm_loadu_si128((const __m128i*)(s2 + 4 * x));
      __m128i wl = alpha, wh = alpha;
      if (useMask) {
        uint32_t bytes;
        memcpy(&bytes, m + x, 4);
        __m128i w = Weights8(_mm_cvtsi32_si128((int)bytes));
        __m128i t = _mm_unpacklo_epi16(w, w);
        wl = _mm_unpacklo_epi32(t, t);
        wh = _mm_unpackhi_epi32(t, t);
      }
      __m128i out;
      if (add) {
        __m128i tl = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p2, zero), wl), 8);
        __m128i th = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p2, zero), wh), 8);
        out = _mm_adds_epu8(p1, _mm_packus_epi16(tl, th));
      } else {
        __m128i rl = Mix16(_mm_unpacklo_epi8(p1, zero), _mm_unpacklo_epi8(p2, zero), wl);
        __m128i rh = Mix16(_mm_unpackhi_epi8(p1, zero), _mm_unpackhi_epi8(p2, zero), wh);
        out = _mm_packus_epi16(rl, rh);
      }
      out = _mm_and_si128(out, keep);
      if (keyed) {
        __m128i sel = _mm_cmpeq_epi32(_mm_and_si128(p2, low24), key);
        out = _mm_or_si128(_mm_and_si128(sel, p1), _mm_andnot_si128(sel, out));
      }
      _mm_storeu_si128((__m128i*)(d + 4 * x), out);
    }
    if (body < job->width)
      BlendRow32(d + 4 * body, s1 + 4 * body, s2 + 4 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

void BlendSurfaces16Sse2(const BlendJob* job) {
  Channels ch = ChannelsOf(job);
  if (!SmallChannels16(job, ch)) {
    BlendSurfaces16(job);
    return;
  }
  __m128i cm[3], cs[3], cmax[3];
  for (int i = 0; i < 3; i++) {
    cm[i] = _mm_set1_epi16((short)ch.c[i].mask);
    cs[i] = _mm_cvtsi32_si128((int)ch.c[i].shift);
    cmax[i] = _mm_set1_epi16((short)ch.c[i].max);
  }
  const __m128i key = _mm_set1_epi16((short)(job->key & 0xFFFF));
  const __m128i alpha = _mm_set1_epi16((short)job->alpha);
  const int useMask = (job->flags & kBlendMask) != 0, add = (job->flags & kBlendAdd) != 0,
            keyed = (job->flags & kBlendKey) != 0;
  const int32_t body = job->width & ~7;
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->dstPitch;
    const unsigned char* s1 = job->src1 + (ptrdiff_t)y * job->src1Pitch;
    const unsigned char* s2 = job->src2 + (ptrdiff_t)y * job->src2Pitch;
    const uint8_t* m = MaskRow(job, y);
    for (int32_t x = 0; x < body; x += 8) {
      __m128i p1 = _mm_loadu_si128((const __m128i*)(s1 + 2 * x));
      __m128i p2 = _mm_loadu_si128((const __m128i*)(s2 + 2 * x));
      __m128i w = useMask ? Weights8(_mm_loadl_epi64((const __m128i*)(m + x))) : alpha;
      __m128i out = _mm_setzero_si128();
      for (int i = 0; i < 3; i++) {
        __m128i c1 = _mm_srl_epi16(_mm_and_si128(p1, cm[i]), cs[i]);
        __m128i c2 = _mm_srl_epi16(_mm_and_si128(p2, cm[i]), cs[i]);
        __m128i r;
        if (add)
          r = _mm_min_epi16(_mm_add_epi16(c1, _mm_srli_epi16(_mm_mullo_epi16(c2, w), 8)), cmax[i]);
        else
          r = Mix16(c1, c2, w);
        out = _mm_or_si128(out, _mm_and_si128(_mm_sll_epi16(r, cs[i]), cm[i]));
      }
      if (keyed) {
        __m128i sel = _mm_cmpeq_epi16(p2, key);
        out = _mm_or_si128(_mm_and_si128(sel, p1), _mm_andnot_si128(sel, out));
      }
      _mm_storeu_si128((__m128i*)(d + 2 * x), out);
    }
    if (body < job->width)
      BlendRow16(d + 2 * body, s1 + 2 * body, s2 + 2 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

namespace {

__attribute__((target("avx2"))) inline __m256i Mix16Avx2(__m256i a, __m256i b, __m256i w) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w)), 8);
}

// Weights of sixteen mask bytes as 16-bit lanes in order.
__attribute__((target("avx2"))) inline __m256i Weights16Avx2(__m128i m16) {
  __m256i m = _mm256_cvtepu8_epi16(m16);
  __m256i one = _mm256_set1_epi16(1);
  return _mm256_sub_epi16(_mm256_add_epi16(m, one), _mm256_and_si256(_mm256_cmpeq_epi16(m, _mm256_setzero_si256()), one));
}

}  // namespace

__attribute__((target("avx2"))) void BlendSurfaces32Avx2(const BlendJob* job) {
  if (ByteStream24(job)) {
    const __m256i w = _mm256_set1_epi16((short)job->alpha), zero = _mm256_setzero_si256();
    const int add = (job->flags & kBlendAdd) != 0;
    RunByteStream(job, 32, [&](unsigned char* d, const unsigned char* s1, const unsigned char* s2)
                               __attribute__((target("avx2"))) {
      __m256i p1 = _mm256_loadu_si256((const __m256i*)s1), p2 = _mm256_loadu_si256((const __m256i*)s2), out;
      if (add) {
        __m256i tl = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p2, zero), w), 8);
        __m256i th = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p2, zero), w), 8);
        out = _mm256_adds_epu8(p1, _mm256_packus_epi16(tl, th));
      } else {
        out = _mm256_packus_epi16(Mix16Avx2(_mm256_unpacklo_epi8(p1, zero), _mm256_unpacklo_epi8(p2, zero), w),
                                  Mix16Avx2(_mm256_unpackhi_epi8(p1, zero), _mm256_unpackhi_epi8(p2, zero), w));
      }
      _mm256_storeu_si256((__m256i*)d, out);
    });
    return;
  }
  if (!ByteChannels32(job)) {
    BlendSurfaces32(job);
    return;
  }
  Channels ch = ChannelsOf(job);
  const PixelFormat* f = job->format;
  const __m256i keep = _mm256_set1_epi32((int)(f->RMask | f->GMask | f->BMask));
  const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
  const __m256i key = _mm256_set1_epi32((int)job->key);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi16((short)job->alpha);
  const int useMask = (job->flags & kBlendMask) != 0, add = (job->flags & kBlendAdd) != 0,
            keyed = (job->flags & kBlendKey) != 0;
  // Whole-weight cases need no arithmetic: mix at 0 or 256 selects a source, add at 256 adds with saturation.
  const int mixSelect = !useMask && !add && (job->alpha == 0 || job->alpha == 256);
  const int plainAdd = !useMask && add && job->alpha == 256;
  const int32_t body = job->width & ~7;
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->dstPitch;
    const unsigned char* s1 = job->src1 + (ptrdiff_t)y * job->src1Pitch;
    const unsigned char* s2 = job->src2 + (ptrdiff_t)y * job->src2Pitch;
    const uint8_t* m = MaskRow(job, y);
    int32_t x = 0;
    if (plainAdd && !keyed) {
      // The most common additive call (full weight, no key) is a saturating byte add.
      for (; x + 16 <= body; x += 16) {
        __m256i a0 = _mm256_loadu_si256((const __m256i*)(s1 + 4 * x));
        __m256i a1 = _mm256_loadu_si256((const __m256i*)(s1 + 4 * x + 32));
        __m256i b0 = _mm256_loadu_si256((const __m256i*)(s2 + 4 * x));
        __m256i b1 = _mm256_loadu_si256((const __m256i*)(s2 + 4 * x + 32));
        _mm256_storeu_si256((__m256i*)(d + 4 * x), _mm256_and_si256(_mm256_adds_epu8(a0, b0), keep));
        _mm256_storeu_si256((__m256i*)(d + 4 * x + 32), _mm256_and_si256(_mm256_adds_epu8(a1, b1), keep));
      }
    }
    for (; x < body; x += 8) {
      __m256i p1 = _mm256_loadu_si256((const __m256i*)(s1 + 4 * x));
      __m256i p2 = _mm256_loadu_si256((const __m256i*)(s2 + 4 * x));
      __m256i out;
      if (mixSelect) {
        out = job->alpha ? p2 : p1;
      } else if (plainAdd) {
        out = _mm256_adds_epu8(p1, p2);
      } else {
        __m256i wl = alpha, wh = alpha;
        if (useMask) {
          uint64_t bytes;
          memcpy(&bytes, m + x, 8);
          if (!add && bytes == 0) {
            wl = wh = zero;
          } else if (!add && bytes == ~(uint64_t)0) {
            wl = wh = _mm256_set1_epi16(256);
          } else {
            __m128i w = Weights8(_mm_cvtsi64_si128((long long)bytes));
            __m128i t = _mm_unpacklo_epi16(w, w), u = _mm_unpackhi_epi16(w, w);
            __m256i tu = _mm256_set_m128i(u, t);
            wl = _mm256_unpacklo_epi32(tu, tu);
            wh = _mm256_unpackhi_epi32(tu, tu);
          }
        }
        if (add) {
          __m256i tl = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p2, zero), wl), 8);
          __m256i th = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p2, zero), wh), 8);
          out = _mm256_adds_epu8(p1, _mm256_packus_epi16(tl, th));
        } else {
          __m256i rl = Mix16Avx2(_mm256_unpacklo_epi8(p1, zero), _mm256_unpacklo_epi8(p2, zero), wl);
          __m256i rh = Mix16Avx2(_mm256_unpackhi_epi8(p1, zero), _mm256_unpackhi_epi8(p2, zero), wh);
          out = _mm256_packus_epi16(rl, rh);
        }
      }
      out = _mm256_and_si256(out, keep);
      if (keyed) {
        __m256i sel = _mm256_cmpeq_epi32(_mm256_and_si256(p2, low24), key);
        out = _mm256_blendv_epi8(out, p1, sel);
      }
      _mm256_storeu_si256((__m256i*)(d + 4 * x), out);
    }
    if (body < job->width)
      BlendRow32(d + 4 * body, s1 + 4 * body, s2 + 4 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

__attribute__((target("avx2"))) void BlendSurfaces16Avx2(const BlendJob* job) {
  Channels ch = ChannelsOf(job);
  if (!SmallChannels16(job, ch)) {
    BlendSurfaces16(job);
    return;
  }
  __m256i cm[3], cmax[3];
  __m128i cs[3];
  for (int i = 0; i < 3; i++) {
    cm[i] = _mm256_set1_epi16((short)ch.c[i].mask);
    cs[i] = _mm_cvtsi32_si128((int)ch.c[i].shift);
    cmax[i] = _mm256_set1_epi16((short)ch.c[i].max);
  }
  const __m256i key = _mm256_set1_epi16((short)(job->key & 0xFFFF));
  const __m256i alpha = _mm256_set1_epi16((short)job->alpha);
  const int useMask = (job->flags & kBlendMask) != 0, add = (job->flags & kBlendAdd) != 0,
            keyed = (job->flags & kBlendKey) != 0;
  const int32_t body = job->width & ~15;
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->dstPitch;
    const unsigned char* s1 = job->src1 + (ptrdiff_t)y * job->src1Pitch;
    const unsigned char* s2 = job->src2 + (ptrdiff_t)y * job->src2Pitch;
    const uint8_t* m = MaskRow(job, y);
    for (int32_t x = 0; x < body; x += 16) {
      __m256i p1 = _mm256_loadu_si256((const __m256i*)(s1 + 2 * x));
      __m256i p2 = _mm256_loadu_si256((const __m256i*)(s2 + 2 * x));
      __m256i w = useMask ? Weights16Avx2(_mm_loadu_si128((const __m128i*)(m + x))) : alpha;
      __m256i out = _mm256_setzero_si256();
      for (int i = 0; i < 3; i++) {
        __m256i c1 = _mm256_srl_epi16(_mm256_and_si256(p1, cm[i]), cs[i]);
        __m256i c2 = _mm256_srl_epi16(_mm256_and_si256(p2, cm[i]), cs[i]);
        __m256i r;
        if (add)
          r = _mm256_min_epi16(_mm256_add_epi16(c1, _mm256_srli_epi16(_mm256_mullo_epi16(c2, w), 8)), cmax[i]);
        else
          r = Mix16Avx2(c1, c2, w);
        out = _mm256_or_si256(out, _mm256_and_si256(_mm256_sll_epi16(r, cs[i]), cm[i]));
      }
      if (keyed) out = _mm256_blendv_epi8(out, p1, _mm256_cmpeq_epi16(p2, key));
      _mm256_storeu_si256((__m256i*)(d + 2 * x), out);
    }
    if (body < job->width)
      BlendRow16(d + 2 * body, s1 + 2 * body, s2 + 2 * body, m ? m + body : nullptr, job->width - body, job, ch);
  }
}

static int Avx2Usable() {
  static int usable = -1;
  if (usable < 0) usable = CpuHasAvx2();
  return usable;
}
#endif

void BlendSurfaces16Mmx(const BlendJob* job) {
#if BRC_VECTOR_X86
  if (Avx2Usable())
    BlendSurfaces16Avx2(job);
  else
    BlendSurfaces16Sse2(job);
#else
  BlendSurfaces16(job);
#endif
}

void BlendSurfaces32Mmx(const BlendJob* job) {
#if BRC_VECTOR_X86
  if (Avx2Usable())
    BlendSurfaces32Avx2(job);
  else
    BlendSurfaces32Sse2(job);
#else
  BlendSurfaces32(job);
#endif
}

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
