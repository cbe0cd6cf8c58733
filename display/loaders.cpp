// Picture and mask loaders over the WIP readers and the slot operations.
#include "display/loaders.h"

#include <cstdlib>

#include "app/cpu.h"
#include "display/wip.h"

// A frame of no pixels (0 x 0, or 0 wide or high): it loads, and draws nothing.
static int EmptyFrame(const WipFrameRecord& r) { return r.width == 0 || r.height == 0; }

// Reads frame `frame` as planes into a new aligned buffer sized from its own record, so that the decoder
// is always told the true capacity. 1/0; on success the caller frees `*raw`. An empty frame succeeds with
// a buffer of no planes.
static int DecodeFramePlanes(const char* archive, const char* name, uint32_t frame, WipFrameRecord* record,
                             uint32_t* depth, void** raw, unsigned char** planes) {
  WipFrameRecord info;
  uint32_t bits = 0;
  if (!ReadWipFrameInfo(archive, name, frame, &info, &bits)) return 0;
  size_t size = (size_t)info.width * info.height * 3;
  void* block = nullptr;
  void* aligned = nullptr;
  if (!AllocAligned8(size, &block, &aligned)) return 0;
  WipFrameRecord decoded;
  if (!LoadWipFrame(archive, name, &decoded, (unsigned char*)aligned, frame, size) ||
      decoded.width != info.width || decoded.height != info.height) {
    free(block);
    return 0;
  }
  *record = decoded;
  *depth = bits;
  *raw = block;
  *planes = (unsigned char*)aligned;
  return 1;
}

int LoadWipToSurfaceWithInfo(SlotId slot, uint32_t frame, WipFrameRecord* record, uint32_t* depth,
                             const char* archive, const char* name) {
  if (slot < 0 || slot >= kSlotCount || !name) return 0;
  WipFrameRecord info;
  uint32_t bits = 0;
  void* raw = nullptr;
  unsigned char* planes = nullptr;
  if (!DecodeFramePlanes(archive, name, frame, &info, &bits, &raw, &planes)) return 0;
  int ok;
  if (EmptyFrame(info)) {
    // An empty picture: no surface can hold it, and an empty slot is what draws nothing.
    ReleaseSlot(slot);
    ok = 1;
  } else {
    ok = CreateSlotSurface(slot, (int32_t)info.width, (int32_t)info.height) &&
         UploadImageToSlot(slot, (int32_t)info.width, (int32_t)info.height, planes, frame, archive, name);
  }
  free(raw);
  if (!ok) return 0;
  if (record) *record = info;
  if (depth) *depth = bits;
  return 1;
}

int LoadWipToSurface(SlotId slot, uint32_t frame, const char* archive, const char* name) {
  return LoadWipToSurfaceWithInfo(slot, frame, nullptr, nullptr, archive, name);
}

int LoadWipWithOverlays(SlotId slot, uint32_t overlayMask, const char* archive, const char* name) {
  if (!LoadWipToSurface(slot, 1, archive, name)) return 0;
  if (!SlotSurface(slot)) return 1;  // an empty first frame: nothing to draw the overlays onto
  uint32_t remaining = overlayMask;
  for (uint32_t k = 0; k < 32 && remaining != 0; k++) {
    uint32_t bit = 1u << k;
    if (!(remaining & bit)) continue;
    remaining &= ~bit;
    WipFrameRecord info;
    uint32_t bits = 0;
    void* raw = nullptr;
    unsigned char* planes = nullptr;
    if (!DecodeFramePlanes(archive, name, k + 2, &info, &bits, &raw, &planes)) return 0;
    // An empty overlay draws nothing and the sequence goes on.
    int ok = EmptyFrame(info) || WritePlanarToSlot(planes, slot, (int32_t)info.width, (int32_t)info.height, info.x, info.y,
                               overlayMask, info.transparent != 0);
    free(raw);
    if (!ok) return 0;
  }
  return 1;
}

int LoadMaskImage(const char* archive, const char* name, uint32_t frame, void** raw, unsigned char** aligned) {
  if (!name || !raw || !aligned) return 0;
  WipFrameRecord info;
  uint32_t bits = 0;
  if (!ReadWipFrameInfo(archive, name, frame, &info, &bits) || bits != 8) return 0;
  size_t size = (size_t)info.width * info.height;
  void* block = nullptr;
  void* start = nullptr;
  if (!AllocAligned8(size, &block, &start)) return 0;
  WipFrameRecord decoded;
  if (!LoadWipFramePalettized(archive, name, frame, &decoded, (unsigned char*)start, size) ||
      decoded.width != info.width || decoded.height != info.height) {
    free(block);
    return 0;
  }
  *raw = block;
  *aligned = (unsigned char*)start;
  return 1;
}

int MaskImageHasSize(const char* archive, const char* name, uint32_t width, uint32_t height) {
  WipFrameRecord r;
  uint32_t depth;
  return ReadWipFrameInfo(archive, name, 1, &r, &depth) && depth == 8 && r.width == width && r.height == height;
}

int LoadMaskImageOfSize(const char* archive, const char* name, uint32_t width, uint32_t height, void** raw,
                        uint8_t** aligned) {
  if (!MaskImageHasSize(archive, name, width, height)) return 0;
  unsigned char* a = nullptr;
  if (!LoadMaskImage(archive, name, 1, raw, &a)) return 0;
  *aligned = a;
  return 1;
}
