/*
 * Paints glyph bitmaps onto slot surfaces in one solid text colour. DrawGlyphMask clips the glyph
 * against every edge, locks the slot and packs the table colour into the display's pixel format.
 * It then fills a GlyphMaskJob and hands it to a body chosen by depth and
 * DisplayCpuFlags.mmxUsable. The vector bodies work on 16-byte steps and pass each row's leftover
 * pixels to the plain row routine, so every path writes the same bytes.
 */
#include "display/glyphmask.h"

#include "app/cpu.h"
#include "display/pixelformat.h"
#include "platform/surface.h"

#if BRC_VECTOR_X86
#include <immintrin.h>
#endif

const uint32_t TextColourTable[32] = {
    0xFFFFFF, 0xFF8080, 0x009AEF, 0x00B98B, 0xFFFF80, 0x80FFFF, 0xFF80FF, 0x080808,
    0x9B0808, 0x404040, 0x9B9BFF, 0xFFFF40, 0x098B65, 0xFFA700, 0xEB90EB, 0x206F9B,
    0xFFFFFF, 0xFFC8C8, 0x00C8FF, 0x00FFC8, 0xFFFFC8, 0xC8FFFF, 0xFFC8FF, 0xE89BE8,
    0x907A7A, 0x909090, 0x08C8C8, 0x7AFFFF, 0x037964, 0xFFC800, 0xFFE1E1, 0x2D7ABC,
};

// ---------------------------------------------------------------------------------------------------------
// Plain bodies

// `n` pixels of one row from bitmap column `from` on.
static void GlyphRowPlain(unsigned char* d, const uint8_t* bits, int32_t from, int32_t n, uint32_t colour,
                          int32_t bpp) {
  // x indexes both the bitmap row and the pixel row, so a vector body can resume at its first
  // unhandled column; colour bytes are stored lowest first.
  for (int32_t x = from; x < n; x++) {
    if (!bits[x]) continue;
    unsigned char* p = d + (ptrdiff_t)x * bpp;
    p[0] = (unsigned char)colour;
    p[1] = (unsigned char)(colour >> 8);
    if (bpp >= 3) p[2] = (unsigned char)(colour >> 16);
    if (bpp == 4) p[3] = (unsigned char)(colour >> 24);
  }
}

void DrawGlyphMask16(const GlyphMaskJob* job) {
  for (int32_t y = 0; y < job->height; y++)
    GlyphRowPlain(job->dst + (ptrdiff_t)y * job->pitch, job->bitmap + (ptrdiff_t)y * job->stride, 0, job->width,
                  job->colour, 2);
}

void DrawGlyphMask24or32(const GlyphMaskJob* job, int32_t bytesPerPixel) {
  for (int32_t y = 0; y < job->height; y++)
    GlyphRowPlain(job->dst + (ptrdiff_t)y * job->pitch, job->bitmap + (ptrdiff_t)y * job->stride, 0, job->width,
                  job->colour, bytesPerPixel);
}

// ---------------------------------------------------------------------------------------------------------
// Vector bodies: one body for both pixel widths. A step takes 16 bytes of pixels (8 at depth 16, 4 at 32):
// the bitmap bytes widened to the pixel's width and compared with zero select the old pixel or the colour.
// The last pixels of a row run through the plain row.

#if BRC_VECTOR_X86
template <int Bytes>
static void DrawGlyphMaskVector(const GlyphMaskJob* job) {
  // Pixels per 16-byte step: 8 at depth 16, 4 at depth 32.
  const int32_t per = 16 / Bytes;
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = Bytes == 2 ? _mm_set1_epi16((short)job->colour) : _mm_set1_epi32((int)job->colour);
  for (int32_t y = 0; y < job->height; y++) {
    unsigned char* d = job->dst + (ptrdiff_t)y * job->pitch;
    const uint8_t* bits = job->bitmap + (ptrdiff_t)y * job->stride;
    int32_t x = 0;
    // Example at depth 16 with width 20: steps cover x = 0 and 8, then the plain row finishes x =
    // 16..19.
    for (; x + per <= job->width; x += per) {
      __m128i m;
      if (Bytes == 2) {
        // Eight bitmap bytes are widened to 16-bit lanes; comparing with zero gives all-ones lanes
        // where the glyph is empty.
        m = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(bits + x)), zero);
        m = _mm_cmpeq_epi16(m, zero);
      } else {
        int32_t four;
        __builtin_memcpy(&four, bits + x, 4);
        // Four bitmap bytes are widened twice to reach 32-bit lanes.
        m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        m = _mm_cmpeq_epi32(m, zero);
      }
      __m128i* p = (__m128i*)(d + (ptrdiff_t)x * Bytes);
      __m128i old = _mm_loadu_si128(p);
      // Where the mask is set the old pixel is kept, elsewhere the colour is written.
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(m, old), _mm_andnot_si128(m, colour)));
    }
    GlyphRowPlain(d, bits, x, job->width, job->colour, Bytes);
  }
}

void DrawGlyphMask16Mmx(const GlyphMaskJob* job) { DrawGlyphMaskVector<2>(job); }
void DrawGlyphMask32Mmx(const GlyphMaskJob* job) { DrawGlyphMaskVector<4>(job); }
#else
// Without vector support the accelerated names run the plain bodies, so the dispatch below still
// works.
void DrawGlyphMask16Mmx(const GlyphMaskJob* job) { DrawGlyphMask16(job); }
void DrawGlyphMask32Mmx(const GlyphMaskJob* job) { DrawGlyphMask24or32(job, 4); }
#endif

// ---------------------------------------------------------------------------------------------------------

int DrawGlyphMask(SlotId slot, uint32_t colourIndex, int32_t width, int32_t stride, const uint8_t* bitmap,
                  int32_t x, int32_t y, int32_t height) {
  if (!bitmap) return 0;
  // Top and left clip: the bitmap's start moves by the overhang.
  int64_t offset = 0;
  // Example: x = -3 and width 10 give offset 3, width 7 and x = 0.
  if (x < 0) {
    offset = -(int64_t)x;
    width = (int32_t)((int64_t)width + x);
    x = 0;
  }
  // Example: y = -2 with stride 12 adds 24 bytes to the offset.
  if (y < 0) {
    height = (int32_t)((int64_t)height + y);
    offset += -(int64_t)y * stride;
    y = 0;
  }
  if (width <= 0 || height <= 0) return 0;

  PlatformSurface* s = SlotSurface(slot);
  if (!s) return 0;
  unsigned char* pixels;
  int32_t pitch;
  if (!PlatformLockSurface(s, &pixels, &pitch)) return 0;
  // This edge check runs after the lock, so this path must unlock too.
  if (x >= s->width || y >= s->height) {
    PlatformUnlockSurface(s);
    return 0;
  }
  // An index outside the table reads entry 0 (the text's colour bytes may hold any value).
  uint32_t rgb = TextColourTable[colourIndex < 32 ? colourIndex : 0];
  GlyphMaskJob job;
  // The table word is split into its three bytes before packing.
  job.colour = PackPixel(&DisplayPixelFormat, rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF);
  // Right and bottom clip.
  job.width = width > s->width - x ? s->width - x : width;
  job.height = height > s->height - y ? s->height - y : height;
  int32_t bpp = PlatformBytesPerPixel(s->depth);
  job.dst = pixels + (ptrdiff_t)y * pitch + (ptrdiff_t)x * bpp;
  job.pitch = pitch;
  job.bitmap = bitmap + offset;
  job.stride = stride;
  // Depth 24 always takes the plain body, even when the accelerated flag is set.
  if (s->depth == 16)
    DisplayCpuFlags.mmxUsable ? DrawGlyphMask16Mmx(&job) : DrawGlyphMask16(&job);
  else if (s->depth == 32 && DisplayCpuFlags.mmxUsable)
    DrawGlyphMask32Mmx(&job);
  else
    DrawGlyphMask24or32(&job, bpp);
  PlatformUnlockSurface(s);
  return 1;
}
