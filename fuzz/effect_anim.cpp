// Fuzzes the effect-animation reader and the effects' save block: the input holds a mode, an effect slot and
// the split point of the rest into "fx.wip" and "fx.msk" of an "effect.arc"; the effect is loaded and all
// sixteen instances drawn at several times. The whole input is also read as a save block and applied.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/slots.h"
#include "stage/effects.h"
#include "stage/stage.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/headless.h"

static const std::string& Setup() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = HeadlessGameFolder();
  if (!SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1) || !CreateStageSurfaces()) abort();
  CreateEffectManager();
  if (!Effects) abort();
  return dir;
}

static void DrawAll(uint32_t base) {
  RectLTRB window{0, 460, 800, 600};
  for (uint32_t t = 0; t < 4; t++) DrawEffects(Effects, &window, base + t * 333);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = Setup();
  if (size < 4) return 0;
  uint32_t mode = data[0], slot = data[1] % 3;
  size_t split = 4 + ((size_t)data[2] << 8 | data[3]) % (size - 3);
  std::vector<ArcInputFile> files = {{"fx.wip", std::vector<unsigned char>(data + 4, data + split)},
                                     {"fx.msk", std::vector<unsigned char>(data + split, data + size)}};
  std::string error;
  if (!WriteArchiveFile((dir + "/effect.arc").c_str(), files, &error)) return 0;
  if (CreateEffect((int32_t)slot, Effects, "fx", mode)) {
    const EffectSlot* e = Effects->slots[slot];
    if (e->frameCount < 1 || e->frameCount > 30 || e->base + e->frameCount > 1005) abort();
    for (int i = 0; i < kEffectInstances; i++)
      StartEffectInstance(i, Effects, 1 + data[(4 + i) % size] * 7u, (int32_t)slot, (int8_t)data[(5 + i) % size] * 9,
                          (int8_t)data[(6 + i) % size] * 5, i & 1, 1000);
    DrawAll(1000);
  }
  EffectSaveBlock block;
  if (ReadEffectSaveBlock(data, size, &block)) {
    ApplyEffectSaveBlock(Effects, &block, 5000);
    DrawAll(5000);
  }
  FreeAllEffects(Effects);
  for (SlotId s = 926; s < 1005; s++)
    if (SlotSurface(s)) abort();  // every frame an effect loaded is released with it
  return 0;
}
