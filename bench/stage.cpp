// Speed of one full pass of the frame update drawing a composed scene at 32 bits, 800 x 600: a background
// and three masked characters composed into the new scene, the flip, the copy to the frame surface and the
// copy to the back buffer; against one full-frame pixman OVER composite in the same run. The last lines print
// the ratio of the times (the fastest repetition of each, and the median of an interleaved run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/framedraw.h"
#include "bench/benchutil.h"
#include "bench/pixmanref.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tools/lib/headless.h"

namespace {

const int32_t W = 800, H = 600;
PlatformSurface* backBuffer;
uint32_t clock;

void FillRandom(PlatformSurface* s, std::mt19937& rng) {
  for (int32_t i = 0; i < s->pitch * s->height; i++) s->pixels[i] = (unsigned char)rng();
}

// A display at 32 bits without a window, the stage with a background and three characters whose masks are
// soft-edged ellipses, and a scroll that never ends, so that every pass composes the scene.
void SetupStage() {
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  backBuffer = PlatformCreateSurface(W, H, 32, 0xFF0000, 0xFF00, 0xFF);
  SetBackBufferSurface(backBuffer);
  std::mt19937 rng(7);
  ResetStage();
  CreateStageSurfaces();
  CreateSlotSurface(kSlotBgPicture, 1200, H);
  FillRandom(SlotSurface(kSlotBgPicture), rng);
  StageLayer[0].visible = 1;
  StageLayer[0].src = RectLTRB{0, 0, W, H};
  StageLayer[0].dst = RectLTRB{0, 0, W, H};
  const int32_t cw = 240, ch = 420;
  for (int layer = 1; layer <= 3; layer++) {
    CreateSlotSurface(StageLayerPictureSlot(layer), cw, ch);
    FillRandom(SlotSurface(StageLayerPictureSlot(layer)), rng);
    CreateSlotSurface(918 + layer, cw, ch);
    uint8_t* mask = (uint8_t*)malloc((size_t)cw * ch);
    for (int32_t y = 0; y < ch; y++)
      for (int32_t x = 0; x < cw; x++) {
        double dx = (x - cw / 2.0) / (cw / 2.0), dy = (y - ch / 2.0) / (ch / 2.0), d = dx * dx + dy * dy;
        mask[y * cw + x] = d >= 1 ? 0 : d > 0.8 ? (uint8_t)((1 - d) / 0.2 * 255) : 255;
      }
    StageLayerMasks[layer] = StageLayerMask{mask, mask, cw, ch};
    StageLayer[layer].visible = 1;
    StageLayer[layer].src = RectLTRB{0, 0, cw, ch};
    int32_t x = 40 + (layer - 1) * 260;
    StageLayer[layer].dst = RectLTRB{x, 180, x + cw, 180 + ch};
  }
  StageLayer[0].scrollOn = 1;
  StageLayer[0].scrollDx = 400;
  StageLayer[0].scrollTime = 0xFFFFFFF0u;
  StageLayer[0].scrollStart = StageLayer[0].src;
  StageScroll.on = 1;
  StageScroll.start = 0;
  SetupPixmanOver(rng);
}

void FramePass() {
  clock += 16;
  UpdateFrame(16, 0, clock);
}
void BM_FramePass(benchmark::State& st) {
  for (auto _ : st) FramePass();
}


}  // namespace

int main(int argc, char** argv) {
  SetupStage();
  benchmark::RegisterBenchmark("stage/frame_pass", BM_FramePass);
  RegisterPixmanOver();
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  // Interleaved call by call, so that both sides meet the same load on a shared machine.
  auto [ours, theirs] = InterleavedMedians(FramePass, PixmanOverFrame);
  printf("\n");
  printf("ratio frame pass (background + 3 masked characters) against pixman OVER, fastest: %.2f (target <= 4)\n",
         fastest["stage/frame_pass"] / fastest["pixman/over_full_frame"]);
  printf("ratio frame pass against pixman OVER, interleaved medians: %.0f us / %.0f us = %.2f (target <= 4)\n",
         ours, theirs, ours / theirs);
  ResetStage();
  SetBackBufferSurface(nullptr);
  ReleaseSlotSurfaces();
  PlatformReleaseSurface(backBuffer);
  return 0;
}
