#include "app/interface.h"

#include <cstdlib>
#include <cstring>

#include "app/cpu.h"
#include "display/loaders.h"
#include "display/slots.h"

InterfacePicturesRecord InterfacePictures;

static const char kChip[] = "CHIP.ARC";

// Frame 1 of the 8-bit picture `name` into `m`, at its own size. 1/0 (`m` untouched on failure).
static int LoadHeapMask(const char* name, HeapMask* m) {
  WipFrameRecord rec;
  uint32_t depth;
  void* raw = nullptr;
  unsigned char* bytes = nullptr;
  if (!ReadWipFrameInfo(kChip, name, 1, &rec, &depth) || !LoadMaskImage(kChip, name, 1, &raw, &bytes)) return 0;
  *m = HeapMask{raw, bytes, (int32_t)rec.width, (int32_t)rec.height};
  return 1;
}

static void FreeHeapMask(HeapMask* m) {
  free(m->raw);
  *m = HeapMask{};
}

// A zero-filled work buffer of `size` bytes on an 8-byte boundary. 1/0.
static int AllocLayer(size_t size, void** raw, uint8_t** bytes) {
  void* aligned = nullptr;
  if (!AllocAligned8(size, raw, &aligned)) return 0;
  memset(aligned, 0, size);
  *bytes = (uint8_t*)aligned;
  return 1;
}

// Every frame of `name` into the slots from `firstSlot` on, their records into `frames`. 0 for a picture
// that is missing, has no frame or more than the table holds, or a frame that does not load.
static int LoadFrameSet(const char* name, SlotId firstSlot, WipFrameRecord* frames, uint32_t* count) {
  uint16_t n = GetWipFrameCount(kChip, name);
  if (n == 0 || n > kInterfaceFrameLimit) return 0;
  for (uint32_t k = 0; k < n; k++) {
    uint32_t depth;
    if (!LoadWipToSurfaceWithInfo((SlotId)(firstSlot + k), k + 1, &frames[k], &depth, kChip, name)) return 0;
  }
  *count = n;
  return 1;
}

int LoadInterfacePictures() {
  InterfacePicturesRecord& r = InterfacePictures;
  memset(&r, 0, sizeof r);
  int ok = AllocLayer(800 * 600, &r.fullScreenTextLayerRaw, &r.fullScreenTextLayer) &&
           LoadFrameSet("mailbase.wip", kSlotMailFirst, r.mailFrames, &r.mailFrameCount) &&
           LoadHeapMask("mailbase.msk", &r.mailMask) && LoadHeapMask("mailip.msk", &r.mailHitMap);
  if (!ok) FreeInterfacePictures();
  return ok;
}

void FreeInterfacePictures() {
  InterfacePicturesRecord& r = InterfacePictures;
  FreeHeapMask(&r.mailHitMap);
  FreeHeapMask(&r.mailMask);
  free(r.fullScreenTextLayerRaw);
  memset(&r, 0, sizeof r);
}
