// Speed of the stage's overlays at 32 bits, 800 x 600, each against one full-frame pixman OVER composite in
// the same run: one frame of weather with every particle out (300 big flakes, through a stencil, behind three
// masked sprites), and one frame of sixteen effect instances (160 x 160 masked frames). The last lines print
// the ratios of the fastest repetitions, the worst last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchutil.h"
#include "bench/pixmanref.h"
#include "display/blend.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "stage/effects.h"
#include "stage/stage.h"
#include "stage/weather.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/headless.h"
#include "tools/lib/wipwrite.h"

namespace {

const int32_t W = 800, H = 600;
WeatherParticle particles[kWeatherPlanes][kWeatherParticles];
std::vector<uint8_t> stencil;
uint32_t clock;

void FillRandom(SlotId slot, std::mt19937& rng) {
  PlatformSurface* s = SlotSurface(slot);
  for (int32_t i = 0; i < s->pitch * s->height; i++) s->pixels[i] = (unsigned char)rng();
}

std::string folder;

// A sheet picture (random colours) or its mask (random levels) as a WIP file.
std::vector<unsigned char> SheetWip(uint32_t w, uint32_t h, int mask, std::mt19937& rng) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.resize((size_t)w * h * (mask ? 1 : 3));
  for (auto& b : f.pixels) b = (unsigned char)rng();
  if (mask) f.palette = GreyWipPalette();
  std::vector<unsigned char> out;
  std::string error;
  BuildWipFile(mask ? 8 : 24, {f}, &out, &error);
  return out;
}

uint8_t* SoftMask(int32_t w, int32_t h) {
  uint8_t* m = (uint8_t*)malloc((size_t)w * h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0), d = dx * dx + dy * dy;
      m[y * w + x] = d >= 1 ? 0 : (uint8_t)((1 - d) * 255);
    }
  return m;
}

// The stage: a background, three masked sprites; the weather's sheets made in place of the files; every
// particle of big snow out and spread over the screen; a stencil with a band set; sixteen effect instances.
void Setup() {
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  std::mt19937 rng(11);
  ResetStage();
  CreateStageSurfaces();
  CreateSlotSurface(kSlotBgPicture, W, H);
  FillRandom(0, rng);
  for (int layer = 1; layer <= 3; layer++) {
    const int32_t cw = 240, ch = 420, x = 40 + (layer - 1) * 260;
    StageLayerMasks[layer] = StageLayerMask{SoftMask(cw, ch), nullptr, cw, ch};
    StageLayerMasks[layer].bytes = StageLayerMasks[layer].raw;
    StageLayer[layer].visible = 1;
    StageLayer[layer].dst = RectLTRB{x, 180, x + cw, 180 + ch};
  }
  StageLayer[0].src = RectLTRB{0, 0, W, H};
  // The sheets, loaded from a "CHIP.ARC" made in a temporary folder: random pictures, soft masks.
  folder = HeadlessGameFolder();
  std::string error;
  if (!WriteArchiveFile((folder + "/CHIP.ARC").c_str(),
                        {{"snow.wip", SheetWip(112, 42, 0, rng)}, {"snow.msk", SheetWip(112, 42, 1, rng)},
                         {"rain.wip", SheetWip(4, 88, 0, rng)}, {"rain.msk", SheetWip(4, 88, 1, rng)}},
                        &error) ||
      !LoadWeatherSheets()) {
    fprintf(stderr, "weather sheets: %s\n", error.c_str());
    exit(1);
  }
  stencil = std::vector<uint8_t>((size_t)100 * H, 0);
  for (int32_t y = 300; y < 340; y++) memset(&stencil[(size_t)y * 100], 0xFF, 100);
  WeatherStencil = WeatherStencilBlock{nullptr, stencil.data(), W, H, 100};
  SetWeather(kWeatherBigSnow, 1);
  for (int p = 0; p < kWeatherPlanes; p++)
    for (int i = 0; i < kWeatherParticles; i++)
      particles[p][i] = WeatherParticle{1, (uint32_t)(rng() % 240), (uint32_t)(rng() % 5), (int32_t)(rng() % 800),
                                        (int32_t)(rng() % 560), 0};
  // Effects: one effect of ten 160 x 160 masked frames, sixteen instances over the screen.
  CreateEffectManager();
  EffectSlot* e = new EffectSlot{};
  e->base = kEffectSlotBase;
  e->frameCount = e->loadedFrames = 10;
  e->mode = kBlendMask | kBlendAdd;
  for (int k = 0; k < 10; k++) {
    CreateSlotSurface(kEffectSlotBase + k, 160, 160);
    FillRandom(kEffectSlotBase + k, rng);
    e->maskRaw[k] = e->mask[k] = SoftMask(160, 160);
    e->frames[k] = WipFrameRecord{160, 160, 0, 0, 0, 0};
  }
  Effects->slots[0] = e;
  for (int i = 0; i < kEffectInstances; i++)
    StartEffectInstance(i, Effects, 1000, 0, (i % 5) * 160, (i / 5) * 140, 1, (uint32_t)i * 60);
  SetupPixmanOver(rng);
}

void WeatherFrame() {
  // The same 300 particles every frame: none falls out, none is spawned.
  memcpy(WeatherEffectState.particles, particles, sizeof particles);
  clock += 16;
  for (auto& t : WeatherEffectState.lastSpawn) t = clock;
  UpdateWeatherEffect(1, clock);
}
void EffectsFrame() {
  clock += 16;
  RectLTRB window{0, 460, 800, 600};
  DrawEffects(Effects, &window, clock);
}
void BM_Weather(benchmark::State& st) {
  for (auto _ : st) WeatherFrame();
}
void BM_Effects(benchmark::State& st) {
  for (auto _ : st) EffectsFrame();
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::RegisterBenchmark("stage/weather_300_big_flakes", BM_Weather);
  benchmark::RegisterBenchmark("stage/effects_16_instances", BM_Effects);
  RegisterPixmanOver();
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  double over = fastest["pixman/over_full_frame"];
  std::vector<std::pair<double, std::string>> lines = {
      {fastest["stage/weather_300_big_flakes"] / over,
       "weather, 300 big flakes through a stencil behind 3 masked sprites"},
      {fastest["stage/effects_16_instances"] / over, "sixteen effect instances of 160 x 160 masked frames"},
  };
  std::sort(lines.begin(), lines.end());
  printf("\n");
  for (const auto& [ratio, what] : lines) printf("ratio %s against pixman OVER, fastest: %.2f\n", what.c_str(), ratio);
  WeatherStencil = WeatherStencilBlock{};
  FreeWeatherSheets();
  ReleaseEffectManager();
  ResetStage();
  ReleaseSlotSurfaces();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
