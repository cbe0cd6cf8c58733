// Surface blending: the one per-pixel compositing routine. A rectangle of source 1 and an equally large
// rectangle of source 2 are combined channel by channel into a rectangle of the destination:
//   mix       out = floor((s1 * (256 - a) + s2 * a) / 256)
//   additive  out = min(s1 + floor(s2 * a / 256), channel maximum)
// where a is the alpha argument (0..256), or with the mask flag the mask byte m as 0 for 0, else m + 1.
// With the key flag, where source 2's pixel equals its surface's colour key, source 1's pixel is written
// unchanged (all of its bytes). Bits outside the three channel masks are written as 0.
//
// The plain bodies define the result; the accelerated bodies give exactly the same bytes. Main thread only.
#pragma once
#include <cstdint>

#include "app/cpu.h"

#include "display/slots.h"

enum {
  kBlendKey = 1,   // keep source 1 where source 2 shows its colour key
  kBlendMask = 2,  // weight each pixel by the mask
  kBlendAdd = 4,   // additive instead of mix
};

// Blends (s1x, s1y) of src1 and (s2x, s2y) of src2, w x h, into (dx, dy) of dst (slots, -1 the back
// buffer; a slot may serve several roles). `mask` is laid out like source 2's surface (one byte per pixel,
// rows of source 2's width, as many rows as source 2) and is read only with kBlendMask. The rectangle is
// clipped against all three surfaces: an overhang on any side shortens the rectangle for all three alike.
// Returns 1 when the rectangle was processed or nothing of it is left after clipping; 0, drawing nothing,
// when a slot is empty, the depths differ, the mask flag comes without a mask, or a surface cannot be locked
// (every lock taken is released). Alpha above 256 counts as 256.
int BlendSurfaces(SlotId dst, SlotId src1, SlotId src2, int32_t dx, int32_t dy, int32_t s1x, int32_t s1y,
                  int32_t s2x, int32_t s2y, int32_t w, int32_t h, uint32_t alpha, const uint8_t* mask,
                  uint32_t flags);

// One blend over locked rows: the bodies' common argument. Source rows must not partly overlap the
// destination rows (the same pixels in place are fine).
struct BlendJob {
  unsigned char* dst;
  const unsigned char* src1;
  const unsigned char* src2;
  const uint8_t* mask;  // first mask byte, or null without kBlendMask
  int32_t dstPitch, src1Pitch, src2Pitch, maskPitch;
  int32_t width, height;
  uint32_t alpha;  // 0..256
  uint32_t flags;
  uint32_t key;    // source 2's colour key
  uint32_t depth;  // 16, 24 or 32
  const struct PixelFormat* format;
};

// Runs `job` by the body BlendSurfaces takes for it (the vector bodies when DisplayCpuFlags.mmxUsable is
// set): for callers that blend rows they hold themselves, with the same bytes as BlendSurfaces.
void BlendRows(const BlendJob* job);

// The plain bodies (depth 16; depth 24 and 32).
void BlendSurfaces16(const BlendJob* job);
void BlendSurfaces32(const BlendJob* job);
// The accelerated bodies, chosen when DisplayCpuFlags.mmxUsable is set: the widest vector code this
// processor runs; cases they do not serve (depth 24 with a mask or key, unusual masks) and other processors
// use the plain body.
void BlendSurfaces16Mmx(const BlendJob* job);
void BlendSurfaces32Mmx(const BlendJob* job);

#if BRC_VECTOR_X86
// The vector bodies by instruction set (AVX2 ones only where CpuHasAvx2()).
void BlendSurfaces16Sse2(const BlendJob* job);
void BlendSurfaces16Avx2(const BlendJob* job);
void BlendSurfaces32Sse2(const BlendJob* job);
void BlendSurfaces32Avx2(const BlendJob* job);
#endif
