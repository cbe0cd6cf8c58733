// Drives the slot, blit-list, blend, stretch and surface-utility routines and the transition kernels with
// rectangles, positions, sizes, flags, kinds and steps taken from the input, at every depth, on small surfaces: whatever the numbers, nothing may be read or written outside a
// buffer (the sanitizers watch), and every lock taken must be released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/blend.h"
#include "display/blitlist.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "display/stretch.h"
#include "display/surfutil.h"
#include "platform/surface.h"
#include "stage/kernels.h"
#include "tools/lib/headless.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  int32_t I32() {
    int32_t v = 0;
    if (n >= 4) {
      memcpy(&v, p, 4);
      p += 4;
      n -= 4;
    } else {
      n = 0;
    }
    // Mostly small numbers near the surfaces, sometimes the extremes.
    switch (v & 7) {
      case 0: return v;
      default: return (v >> 3) % 48;
    }
  }
  uint8_t U8() {
    if (!n) return 0;
    n--;
    return *p++;
  }
};

const uint32_t kMasks[4][4] = {
    {16, 0xF800, 0x07E0, 0x001F}, {16, 0x7C00, 0x03E0, 0x001F}, {24, 0xFF0000, 0xFF00, 0xFF}, {32, 0xFF0000, 0xFF00, 0xFF}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r = {data, size};
  const uint32_t* m = kMasks[r.U8() % 4];
  if (!SetHeadlessDisplayFormat(m[0], m[1], m[2], m[3], r.U8() & 1)) abort();
  PlatformSurface* back = PlatformCreateSurface(1 + r.U8() % 40, 1 + r.U8() % 40, m[0], m[1], m[2], m[3]);
  SetBackBufferSurface(back);
  for (SlotId s = 0; s < 4; s++) CreateSlotSurface(s, 1 + r.U8() % 40, 1 + r.U8() % 40);
  CreateSlotSurface(1023, 1 + r.U8() % 70, 1 + r.U8() % 70);
  std::vector<uint8_t> mask(70 * 70, 0x80);

  while (r.n > 0) {
    switch (r.U8() % 11) {
      case 0: {
        SlotId d = r.I32() % 6 - 1, s1 = r.I32() % 6 - 1, s2 = r.I32() % 6 - 1;
        int32_t v[8];
        for (int32_t& x : v) x = r.I32();
        uint32_t alpha = (uint32_t)r.I32(), flags = r.U8() % 8;
        PlatformSurface* ms = SlotSurface(s2);
        // The mask covers source 2's surface, as the callers promise.
        BlendSurfaces(d, s1, s2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], alpha,
                      ms && (size_t)ms->width * ms->height <= mask.size() ? mask.data() : nullptr, flags);
        break;
      }
      case 1:
      case 2: {
        RectLTRB a = {r.I32(), r.I32(), r.I32(), r.I32()}, b = {r.I32(), r.I32(), r.I32(), r.I32()};
        BlitCommand list[] = {{r.I32() % 6 - 1, r.I32() % 6 - 1, &a, &b, r.U8() & 1u ? 0x2001u : 0u},
                              {kSlotListEnd, 0, nullptr, nullptr, 0}};
        if (r.U8() & 1)
          RunBltFastList(list);
        else
          RunStretchBltList(list);
        break;
      }
      case 3: {
        int32_t w = r.U8() % 20, h = r.U8() % 20;
        std::vector<uint8_t> img((size_t)w * h * 3 + 1, 0x40);
        if (r.U8() & 1)
          WritePlanarToSlot(img.data(), r.I32() % 6 - 1, w, h, r.I32(), r.I32(), 0, r.U8() & 1);
        else
          UploadImageToSlot(r.I32() % 6 - 1, w, h, img.data(), 1, "a.arc", "b.wip");
        break;
      }
      case 4:
        DrawCursorCell(r.I32(), r.I32(), r.I32(), r.I32(), r.I32(), 1023, r.I32(), mask.data());
        break;
      case 5: {
        RectLTRB a = {r.I32(), r.I32(), r.I32(), r.I32()};
        FillSlotRect(r.I32() % 6 - 1, (uint32_t)r.I32(), &a);
        break;
      }
      case 6: {
        // Any slots in the three roles (the same one in two roles too), any step.
        int kind = 1 + r.U8() % (kKernelKindCount - 1);
        SlotId d = r.I32() % 6 - 1, n = r.I32() % 6 - 1, o = r.I32() % 6 - 1;
        TransitionKernelTable[kind].kernel(d, n, o, r.I32());
        break;
      }
      case 7: {
        // Slots 1 to 3 take slot 0's size, so that the kernels draw instead of refusing.
        const PlatformSurface* s0 = SlotSurface(0);
        for (SlotId s = 1; s < 4 && s0; s++) CreateSlotSurface(s, s0->width, s0->height);
        break;
      }
      case 8: {
        // The masks cover their surfaces, as the callers promise.
        SlotId d = r.I32() % 6 - 1, s = r.I32() % 6 - 1;
        RectLTRB a = {r.I32(), r.I32(), r.I32(), r.I32()}, b = {r.I32(), r.I32(), r.I32(), r.I32()};
        uint8_t opts = r.U8();
        PlatformSurface *ds = SlotSurface(d), *ss = SlotSurface(s);
        std::vector<uint8_t> dm(ds ? (size_t)ds->width * ds->height : 0, 1), sm(ss ? (size_t)ss->width * ss->height : 0, 2);
        StretchSurfaceById(d, s, &a, &b, opts & 1 && ds ? dm.data() : nullptr, opts & 2 && ss ? sm.data() : nullptr,
                           opts & 4, opts & 8);
        break;
      }
      case 9: {
        RectLTRB a = {r.I32(), r.I32(), r.I32(), r.I32()};
        if (r.U8() & 1)
          InvertSurfaceRect(r.I32() % 6 - 1, &a);
        else
          FillGradientRows(r.I32() % 6 - 1, &a, (uint32_t)r.I32(), (uint32_t)r.I32());
        break;
      }
      case 10: {
        uint8_t* out = nullptr;
        if (CaptureSaveThumbnail(r.I32() % 6 - 1, &out)) free(out);
        break;
      }
    }
    for (SlotId s = -1; s < 4; s++)
      if (SlotSurface(s) && SlotSurface(s)->locked) abort();
  }
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(back);
  ReleaseSlotSurfaces();
  ClearSlotRecords();
  return 0;
}
