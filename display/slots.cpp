/*
 * Keeps the table of slot surfaces with the back buffer in front of it, creates, resizes, fills
 * and releases them, and converts planar images (blue, green and red byte planes, one after
 * another) into them through the display's pixel format. Each upload or composition is noted in
 * SlotSources and each creation in SlotSizes, both indexed by slot. The display format and
 * DisplayDepth must be set before CreateSlotSurface, and a slot must exist before anything is
 * written to it. DrawCursorCell copies a rectangle of slot 0 to the back buffer and blends a
 * 32-by-32 cell of a sheet slot over it.
 */
#include "display/slots.h"

#include <cstdio>
#include <cstring>

#include "app/cpu.h"
#include "display/blend.h"
#include "display/pixelformat.h"
#include "platform/surface.h"

#if BRC_VECTOR_X86
#include <emmintrin.h>
#endif

SlotSizeRecord SlotSizes[kSlotCount];
SlotSourceRecord SlotSources[kSlotCount];

// Index 0 is the back buffer, index slot + 1 the slot: the back buffer stands right in front of the table.
static PlatformSurface* slotTable[kSlotCount + 1];

// Admits only real slots, so the back buffer is refused where a slot record would be touched.
static int ValidSlot(SlotId slot) { return slot >= 0 && slot < kSlotCount; }

// kSlotBackBuffer is the one value below 0 that is accepted; it maps to index 0, the back buffer.
// An empty entry also gives nullptr.
PlatformSurface* SlotSurface(SlotId slot) {
  if (slot < kSlotBackBuffer || slot >= kSlotCount) return nullptr;
  return slotTable[slot + 1];
}

void SetBackBufferSurface(PlatformSurface* backBuffer) { slotTable[0] = backBuffer; }

void ClearSlotRecords() {
  memset(SlotSizes, 0, sizeof SlotSizes);
  memset(SlotSources, 0, sizeof SlotSources);
}

// The loop starts at index 1, so the back buffer is left alone; SlotSizes and SlotSources are not
// cleared here.
void ReleaseSlotSurfaces() {
  for (int i = 1; i <= kSlotCount; i++) {
    PlatformReleaseSurface(slotTable[i]);
    slotTable[i] = nullptr;
  }
}

// A surface of the same size is kept as it is, records included. Any other size releases the old
// one first, so if the platform then fails to create the new one the slot stays empty and 0 is
// returned.
int CreateSlotSurface(SlotId slot, int32_t width, int32_t height) {
  if (!ValidSlot(slot) || DisplayDepth == 0) return 0;
  PlatformSurface*& entry = slotTable[slot + 1];
  if (entry) {
    if (entry->width == width && entry->height == height) return 1;
    PlatformReleaseSurface(entry);
    entry = nullptr;
    // The recorded picture belonged to the old surface; reloading it into the new one would rebuild a
    // picture its owner no longer draws there.
    SlotSources[slot].file[0] = '\0';
    SlotSources[slot].archive[0] = '\0';
  }
  const PixelFormat& f = DisplayPixelFormat;
  // At depth 16 the masks are stored doubled; keeping the low half gives the surface its real
  // masks, e.g. 0xF800F800 becomes 0xF800.
  uint32_t low = DisplayDepth == 16 ? 0xFFFF : 0xFFFFFFFF;
  PlatformSurface* s =
      PlatformCreateSurface(width, height, DisplayDepth, f.RMask & low, f.GMask & low, f.BMask & low);
  if (!s) return 0;
  entry = s;
  SlotSizeRecord& size = SlotSizes[slot];
  size.inUse = 1;
  size.width = (uint32_t)width;
  size.height = (uint32_t)height;
  // Key 0 until an upload sets it from the image's first pixel.
  PlatformSetColourKey(s, 0);
  return 1;
}

// Only inUse and the file name are reset; the size and the other source fields stay as they were.
void ReleaseSlot(SlotId slot) {
  if (!ValidSlot(slot) || !slotTable[slot + 1]) return;
  PlatformReleaseSurface(slotTable[slot + 1]);
  slotTable[slot + 1] = nullptr;
  SlotSizes[slot].inUse = 0;
  SlotSources[slot].file[0] = '\0';
}

// SlotSurface also admits the back buffer here. The colour is converted through the display
// format, so 0x00BBGGRR gives the same pixel as an upload of those components.
int FillSlotRect(SlotId slot, uint32_t fillColour, const RectLTRB* rect) {
  PlatformSurface* s = SlotSurface(slot);
  if (!s || !rect) return 0;
  PlatformRect r = {rect->left, rect->top, rect->right, rect->bottom};
  return PlatformFillRect(s, &r, FillColourToPixel(&DisplayPixelFormat, fillColour));
}

int FillSurface(PlatformSurface* surface, uint32_t fillColour) {
  if (!surface) return 0;
  return PlatformFillRect(surface, nullptr, FillColourToPixel(&DisplayPixelFormat, fillColour));
}

// Writes the packed value little-endian: 2 bytes at depth 16, 3 at 24, 4 at 32.
static void StorePixel(unsigned char* p, int32_t bpp, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  if (bpp >= 3) p[2] = (unsigned char)(v >> 16);
  if (bpp == 4) p[3] = (unsigned char)(v >> 24);
}

// Each row starts srcStride bytes further into every plane and dstPitch bytes further into the
// destination, so a job can cover a sub-rectangle of both.
void ConvertPlanarRows(const PlanarRows* job) {
  int32_t bpp = PlatformBytesPerPixel(job->depth);
  for (int32_t y = 0; y < job->height; y++) {
    const uint8_t* b = job->blue + (size_t)y * job->srcStride;
    const uint8_t* g = job->green + (size_t)y * job->srcStride;
    const uint8_t* r = job->red + (size_t)y * job->srcStride;
    unsigned char* d = job->dst + (size_t)y * job->dstPitch;
    for (int32_t x = 0; x < job->width; x++, d += bpp) {
      // With skipGreen, pure green (0, 255, 0) leaves the destination pixel as it was, so what is
      // already there shows through.
      if (job->skipGreen && b[x] == 0 && g[x] == 255 && r[x] == 0) continue;
      StorePixel(d, bpp, PackPixel(job->format, b[x], g[x], r[x]));
    }
  }
}

#if BRC_VECTOR_X86
// 8 pixels a step at depth 16, 16 at depth 32; the rest of each row through the plain conversion.
static void ConvertPlanarRowsSse2(const PlanarRows* job) {
  const PixelFormat* f = job->format;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lostB = _mm_cvtsi32_si128(f->BLost), lostG = _mm_cvtsi32_si128(f->GLost),
                lostR = _mm_cvtsi32_si128(f->RLost);
  const __m128i shB = _mm_cvtsi32_si128(f->BShift), shG = _mm_cvtsi32_si128(f->GShift),
                shR = _mm_cvtsi32_si128(f->RShift);
  int sixteen = job->depth == 16;
  // Shift counts sit in the low lane, as _mm_sll and _mm_srl take them. At depth 16 the masks' low
  // halves are repeated in every 16-bit lane.
  const __m128i mB = sixteen ? _mm_set1_epi16((short)(f->BMask & 0xFFFF)) : _mm_set1_epi32((int)f->BMask);
  const __m128i mG = sixteen ? _mm_set1_epi16((short)(f->GMask & 0xFFFF)) : _mm_set1_epi32((int)f->GMask);
  const __m128i mR = sixteen ? _mm_set1_epi16((short)(f->RMask & 0xFFFF)) : _mm_set1_epi32((int)f->RMask);
  // With 0x00RRGGBB masks and nothing lost, a pixel is just its bytes blue, green, red, 0, so no
  // shifts or masks are needed.
  const int standard = !sixteen && f->RMask == 0xFF0000 && f->GMask == 0xFF00 && f->BMask == 0xFF &&
                       f->RLost == 0 && f->GLost == 0 && f->BLost == 0;
  int32_t step = sixteen ? 8 : 16;
  int32_t bpp = sixteen ? 2 : 4;
  // Width rounded down to whole steps: width 37 at depth 32 gives body 32 and a 5-pixel tail.
  int32_t body = job->width / step * step;
  for (int32_t y = 0; y < job->height; y++) {
    const uint8_t* b = job->blue + (size_t)y * job->srcStride;
    const uint8_t* g = job->green + (size_t)y * job->srcStride;
    const uint8_t* r = job->red + (size_t)y * job->srcStride;
    unsigned char* d = job->dst + (size_t)y * job->dstPitch;
    if (sixteen) {
      for (int32_t x = 0; x < body; x += 8) {
        __m128i vb = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(b + x)), zero);
        __m128i vg = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(g + x)), zero);
        __m128i vr = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(r + x)), zero);
        __m128i out = _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vb, lostB), shB), mB);
        out = _mm_or_si128(out, _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vg, lostG), shG), mG));
        out = _mm_or_si128(out, _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vr, lostR), shR), mR));
        _mm_storeu_si128((__m128i*)(d + (size_t)x * 2), out);
      }
    } else if (standard) {
      // Blue, green, red, 0 in memory: the planes interleave byte by byte.
      for (int32_t x = 0; x < body; x += 16) {
        __m128i vb = _mm_loadu_si128((const __m128i*)(b + x));
        __m128i vg = _mm_loadu_si128((const __m128i*)(g + x));
        __m128i vr = _mm_loadu_si128((const __m128i*)(r + x));
        // bgLo pairs blue and green for pixels 0 to 7, r0Lo pairs red with zero; unpacking those
        // as 16-bit words gives blue, green, red, 0 for four pixels per store.
        __m128i bgLo = _mm_unpacklo_epi8(vb, vg), bgHi = _mm_unpackhi_epi8(vb, vg);
        __m128i r0Lo = _mm_unpacklo_epi8(vr, zero), r0Hi = _mm_unpackhi_epi8(vr, zero);
        unsigned char* o = d + (size_t)x * 4;
        _mm_storeu_si128((__m128i*)o, _mm_unpacklo_epi16(bgLo, r0Lo));
        _mm_storeu_si128((__m128i*)(o + 16), _mm_unpackhi_epi16(bgLo, r0Lo));
        _mm_storeu_si128((__m128i*)(o + 32), _mm_unpacklo_epi16(bgHi, r0Hi));
        _mm_storeu_si128((__m128i*)(o + 48), _mm_unpackhi_epi16(bgHi, r0Hi));
      }
    } else {
      for (int32_t x = 0; x < body; x += 16) {
        __m128i vb = _mm_loadu_si128((const __m128i*)(b + x));
        __m128i vg = _mm_loadu_si128((const __m128i*)(g + x));
        __m128i vr = _mm_loadu_si128((const __m128i*)(r + x));
        // Each plane is widened to two registers of eight words; q >> 1 picks which of the two and
        // q & 1 which four words, widened again to 32-bit lanes, so q runs over pixels 0-3, 4-7,
        // 8-11, 12-15.
        __m128i words[3][2] = {{_mm_unpacklo_epi8(vb, zero), _mm_unpackhi_epi8(vb, zero)},
                               {_mm_unpacklo_epi8(vg, zero), _mm_unpackhi_epi8(vg, zero)},
                               {_mm_unpacklo_epi8(vr, zero), _mm_unpackhi_epi8(vr, zero)}};
        for (int q = 0; q < 4; q++) {
          __m128i c[3];
          for (int ch = 0; ch < 3; ch++)
            c[ch] = q & 1 ? _mm_unpackhi_epi16(words[ch][q >> 1], zero) : _mm_unpacklo_epi16(words[ch][q >> 1], zero);
          __m128i out = _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(c[0], lostB), shB), mB);
          out = _mm_or_si128(out, _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(c[1], lostG), shG), mG));
          out = _mm_or_si128(out, _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(c[2], lostR), shR), mR));
          _mm_storeu_si128((__m128i*)(d + (size_t)(x + q * 4) * 4), out);
        }
      }
    }
    // The tail reuses the job's format and flags and converts just this row, since the loop is
    // already per row.
    if (body < job->width) {
      PlanarRows tail = *job;
      tail.dst = d + (size_t)body * bpp;
      tail.blue = b + body;
      tail.green = g + body;
      tail.red = r + body;
      tail.width = job->width - body;
      tail.height = 1;
      ConvertPlanarRows(&tail);
    }
  }
}
#endif

// Depth 24 and skipGreen jobs always take the plain conversion; depths 16 and 32 without skipGreen
// take SSE2 when it is built in.
void ConvertPlanarRowsVector(const PlanarRows* job) {
#if BRC_VECTOR_X86
  if ((job->depth == 16 || job->depth == 32) && !job->skipGreen) {
    ConvertPlanarRowsSse2(job);
    return;
  }
#endif
  ConvertPlanarRows(job);
}

// Copies a name of at most 259 bytes into a record field through a local, so that a name that already
// lives in the record (a reload from the record itself) is copied correctly and a longer one is cut.
static void CopyName(char (&field)[260], const char* name) {
  char local[260];
  snprintf(local, sizeof local, "%s", name ? name : "");
  memcpy(field, local, sizeof local);
}

// The image is written at the surface's top-left and must fit; the surface is locked before the
// size check and unlocked on that failure. The three planes are width by height each, so the row
// stride is width.
int UploadImageToSlot(SlotId slot, int32_t width, int32_t height, const uint8_t* planar, uint32_t frame,
                      const char* archive, const char* file) {
  PlatformSurface* s = ValidSlot(slot) ? SlotSurface(slot) : nullptr;
  if (!s || !planar || width <= 0 || height <= 0) return 0;
  unsigned char* pixels;
  int32_t pitch;
  if (!PlatformLockSurface(s, &pixels, &pitch)) return 0;
  if (s->width < width || s->height < height) {
    PlatformUnlockSurface(s);
    return 0;
  }
  size_t plane = (size_t)width * height;
  // Fields in order: destination and pitch, blue, green and red planes, plane stride, width,
  // height, depth, format, skipGreen.
  PlanarRows job = {pixels, pitch, planar, planar + plane, planar + 2 * plane, width, width, height,
                    s->depth, &DisplayPixelFormat, 0};
  if (DisplayCpuFlags.mmxUsable)
    ConvertPlanarRowsVector(&job);
  else
    ConvertPlanarRows(&job);
  // The key is the first pixel as written, read with the pixel's own size.
  uint32_t key = pixels[0] | (uint32_t)pixels[1] << 8;
  if (s->depth >= 24) key |= (uint32_t)pixels[2] << 16;
  if (s->depth == 32) key |= (uint32_t)pixels[3] << 24;
  PlatformUnlockSurface(s);
  PlatformSetColourKey(s, key);
  SlotSourceRecord& source = SlotSources[slot];
  source.kind = kSlotSourceFrame;
  source.frame = frame;
  source.width = (uint32_t)width;
  source.height = (uint32_t)height;
  CopyName(source.archive, archive);
  CopyName(source.file, file);
  return 1;
}

// Writes the image with its top-left at (x, y), clipped to the surface. It returns 1 even when
// nothing is visible, and records the slot as a composition with `parameter` while keeping its
// names.
int WritePlanarToSlot(const uint8_t* planar, SlotId slot, int32_t width, int32_t height, int32_t x, int32_t y,
                      uint32_t parameter, int skipGreen) {
  PlatformSurface* s = ValidSlot(slot) ? SlotSurface(slot) : nullptr;
  if (!s || !planar) return 0;
  unsigned char* pixels;
  int32_t pitch;
  if (!PlatformLockSurface(s, &pixels, &pitch)) return 0;
  // Clip the image to the surface: the part outside is not written.
  int64_t left = x < 0 ? -(int64_t)x : 0, top = y < 0 ? -(int64_t)y : 0;
  int64_t right = width, bottom = height;
  if ((int64_t)x + right > s->width) right = (int64_t)s->width - x;
  if ((int64_t)y + bottom > s->height) bottom = (int64_t)s->height - y;
  if (width > 0 && height > 0 && left < right && top < bottom) {
    size_t plane = (size_t)width * height;
    // Offset of the first visible pixel in each plane; rows then advance by the full image width.
    size_t first = (size_t)top * width + (size_t)left;
    int32_t bpp = PlatformBytesPerPixel(s->depth);
    PlanarRows job = {pixels + (size_t)(y + top) * pitch + (size_t)(x + left) * bpp,
                      pitch,
                      planar + first,
                      planar + plane + first,
                      planar + 2 * plane + first,
                      width,
                      (int32_t)(right - left),
                      (int32_t)(bottom - top),
                      s->depth,
                      &DisplayPixelFormat,
                      skipGreen};
    if (DisplayCpuFlags.mmxUsable)
      ConvertPlanarRowsVector(&job);
    else
      ConvertPlanarRows(&job);
  }
  SlotSources[slot].kind = kSlotSourceComposition;
  SlotSources[slot].parameter = parameter;
  PlatformUnlockSurface(s);
  return 1;
}

// The cell at column, row of the sheet is placed so its hotspot lands on the pointer, and is
// clipped to the back buffer. Returns 0 when nothing of it is visible or when a copy or blend
// fails.
int DrawCursorCell(int32_t hotspotX, int32_t hotspotY, int32_t pointerX, int32_t pointerY, int32_t column,
                   SlotId sheetSlot, int32_t row, const uint8_t* cursorMask) {
  PlatformSurface* back = SlotSurface(kSlotBackBuffer);
  if (sheetSlot < 0 || !SlotSurface(sheetSlot) || !back || !cursorMask) return 0;
  int64_t dl = (int64_t)pointerX - hotspotX, dt = (int64_t)pointerY - hotspotY;
  int64_t sl = (int64_t)column * 32, st = (int64_t)row * 32, sr = sl + 32, sb = st + 32;
  // Past the left edge the source start moves right by the overhang: pointer 5 and hotspot 10 give
  // dl -5, so the cell starts 5 pixels in and is 27 wide.
  if (dl < 0) {
    sl -= dl;
    dl = 0;
  }
  if (dt < 0) {
    st -= dt;
    dt = 0;
  }
  // Past the right edge the cell is cut: at dl 620 on a 640-wide back buffer, 12 columns go and 20
  // remain.
  if (dl + (sr - sl) > back->width) sr -= dl + (sr - sl) - back->width;
  if (dt + (sb - st) > back->height) sb -= dt + (sb - st) - back->height;
  if (sr <= sl || sb <= st) return 0;
  int32_t w = (int32_t)(sr - sl), h = (int32_t)(sb - st);
  // The frame's rectangle goes to the back buffer and the cell is blended over it there: the back buffer
  // shows what blending over the frame would, and the frame surface itself stays as the update left it, so
  // a still frame need not be composed again for a cursor that moved.
  PlatformSurface* frame = SlotSurface(0);
  PlatformRect r = {(int32_t)dl, (int32_t)dt, (int32_t)dl + w, (int32_t)dt + h};
  if (!frame || !PlatformBltFast(back, r.left, r.top, frame, &r, 0)) return 0;
  // The back buffer is both destination and base at the same point, and the sheet cell at (sl, st)
  // is blended over it through cursorMask.
  return BlendSurfaces(kSlotBackBuffer, kSlotBackBuffer, sheetSlot, (int32_t)dl, (int32_t)dt, (int32_t)dl,
                       (int32_t)dt, (int32_t)sl, (int32_t)st, w, h, 0, cursorMask, kBlendMask);
}
