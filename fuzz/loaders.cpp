// Fuzzes the picture and mask loaders on a 32-bit display without a window: any bytes as a picture loaded
// into a slot with overlays (placed anywhere by their records) and as a mask.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/loaders.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "display/wip.h"
#include "platform/surface.h"
#include "tools/lib/headless.h"

static void SetUpDisplay32() {
  if (!SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1)) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/brc-fuzz-XXXXXX";
    path = std::string(mkdtemp(tmpl)) + "/fuzz.wip";
    SetUpDisplay32();
  }
  if (size < 4) return 0;
  uint32_t mask = data[0] | data[1] << 8 | data[2] << 16 | (uint32_t)data[3] << 24;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 4, 1, size - 4, f);
  fclose(f);
  // The loaders allocate what the records ask for; the fuzzer keeps memory small.
  for (uint32_t frame = 1; frame <= 33; frame++) {
    WipFrameRecord r;
    uint32_t depth;
    if (ReadWipFrameInfo(nullptr, path.c_str(), frame, &r, &depth) && (uint64_t)r.width * r.height > (1u << 18))
      return 0;
  }
  LoadWipWithOverlays(1, mask, nullptr, path.c_str());
  LoadWipWithOverlays(2, 0, nullptr, path.c_str());
  void* raw = nullptr;
  unsigned char* aligned = nullptr;
  if (LoadMaskImage(nullptr, path.c_str(), 1 + (mask & 1), &raw, &aligned)) free(raw);
  ReleaseSlotSurfaces();
  ClearSlotRecords();
  return 0;
}
