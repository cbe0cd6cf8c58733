// Fuzzes the ".fil" stencil reader and the weather drawn through whatever it loaded: the input is the stencil
// file, and its bytes also serve as the weather record and the stage records a save file would bring back,
// so that no record, however odd, makes the weather read or write outside a buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/slots.h"
#include "stage/stage.h"
#include "stage/weather.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/headless.h"
#include "tools/lib/wipwrite.h"

namespace {

WipFrameData Frame(uint32_t w, uint32_t h, int mask) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.assign((size_t)w * h * (mask ? 1 : 3), 0xC0);
  if (mask) f.palette = GreyWipPalette();
  return f;
}

std::vector<unsigned char> Wip(uint32_t w, uint32_t h, int mask) {
  std::vector<unsigned char> out;
  std::string error;
  if (!BuildWipFile(mask ? 8 : 24, {Frame(w, h, mask)}, &out, &error)) abort();
  return out;
}

// The game folder with the weather's sheets, a display and the stage's surfaces, made once.
const std::string& Setup() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = HeadlessGameFolder();
  std::string error;
  if (!WriteArchiveFile((dir + "/CHIP.ARC").c_str(),
                        {{"snow.wip", Wip(112, 42, 0)}, {"snow.msk", Wip(112, 42, 1)},
                         {"rain.wip", Wip(4, 88, 0)}, {"rain.msk", Wip(4, 88, 1)}},
                        &error) ||
      !SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1) || !CreateStageSurfaces() ||
      !CreateSlotSurface(kSlotBgPicture, 800, 600) || !LoadWeatherSheets())
    abort();
  // A sprite with a 50 x 50 mask, kept for the whole run; its rectangle comes from the input.
  uint8_t* mask = (uint8_t*)malloc(50 * 50);
  memset(mask, 0x80, 50 * 50);
  StageLayerMasks[1] = StageLayerMask{mask, mask, 50, 50};
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = Setup();
  FILE* f = fopen((dir + "/f.fil").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  if (LoadFilMask(nullptr, (dir + "/f").c_str())) {
    const WeatherStencilBlock& s = WeatherStencil;
    if (!s.bits || s.pitch != (s.width + 7) / 8 || s.height <= 0) abort();
  }
  // The same bytes as the weather record (its stencil pointers never read) and as layer rectangles.
  WeatherEffectRecord w;
  memset(&w, 0, sizeof w);
  memcpy(&w, data, size < sizeof w ? size : sizeof w);
  w.on = 1;
  WeatherEffectState = w;
  if (size >= 64) {
    memcpy(&StageLayer[0].src, data + size - 16, 16);
    memcpy(&PictureLayer.dst, data + size - 32, 16);
    PictureLayer.visible = data[size - 33] & 1;
    memcpy(&StageLayer[1].dst, data + size - 49, 16);
    StageLayer[1].visible = data[size - 50] & 1;
  }
  for (uint32_t t = 0; t < 3; t++) UpdateWeatherEffect(1 + (size + t) % 6, (uint32_t)(size * 97 + t * 500));
  ResetWeather();
  memset(StageLayer, 0, sizeof StageLayer);
  memset(&PictureLayer, 0, sizeof PictureLayer);
  return 0;
}
