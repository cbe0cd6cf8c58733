// Speed of the stage effects over one frame at 32 bits, 800 x 600, each against one full-frame pixman OVER
// composite in the same run: the scene composed with the background zoomed 1.5x (also against pixman's
// bilinear scale of the same picture, the goal being at most twice its time), a row wave and a shake over
// the frame surface. The last lines print one ratio each, the worst last.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/settings.h"
#include "bench/benchutil.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/zoom.h"
#include "tools/lib/headless.h"

namespace {

const int32_t W = 800, H = 600;
std::vector<uint32_t> pmDstBits, pmSrcBits, pmPictureBits;
pixman_image_t *pmDst, *pmSrc, *pmPicture;

// A display at 32 bits without a window; a background of random pixels zoomed 1.5x about the middle, with
// the filtered stretch; the frame surface of random pixels; pixman's images for the references.
void Setup() {
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  std::mt19937 rng(11);
  ResetStage();
  CreateStageSurfaces();
  CreateSlotSurface(kSlotBgPicture, W, H);
  PlatformSurface* bg = SlotSurface(kSlotBgPicture);
  for (int32_t i = 0; i < bg->pitch * bg->height; i++) bg->pixels[i] = (unsigned char)rng();
  PlatformSurface* frame = SlotSurface(0);
  for (int32_t i = 0; i < frame->pitch * frame->height; i++) frame->pixels[i] = (unsigned char)rng();
  StageLayer[0].visible = 1;
  StageLayer[0].src = RectLTRB{0, 0, W, H};
  StageLayer[0].dst = RectLTRB{0, 0, W, H};
  Settings.UseFilt = 1;
  StageBgZoom(150, 400, 300);

  pmDstBits.resize((size_t)W * H);
  pmSrcBits.resize((size_t)W * H);
  pmPictureBits.resize((size_t)W * H);
  for (auto& v : pmDstBits) v = rng();
  for (auto& v : pmSrcBits) v = rng();
  for (auto& v : pmPictureBits) v = rng() | 0xFF000000u;
  pmDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, pmDstBits.data(), W * 4);
  pmSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pmSrcBits.data(), W * 4);
  pmPicture = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, pmPictureBits.data(), W * 4);
  // The same scale as the zoom: the source's 533 x 400 middle onto the whole frame, bilinear.
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / 1.5), pixman_double_to_fixed(1 / 1.5));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(134), pixman_int_to_fixed(100));
  pixman_image_set_transform(pmPicture, &t);
  pixman_image_set_filter(pmPicture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

void Zoom() {
  StageLayer[0].zoomDirty = 1;
  ComposeScene();
}
void Wave() {
  QuakeState = QuakeStateRecord{kQuakeRowWave, -1, 100, 16, 16};
  StepScreenEffects(1);
}
void Shake() {
  QuakeState = QuakeStateRecord{kQuakeShake, 0, 1, 0, 0};
  StepScreenEffects(1);
}
void PixmanOver() { pixman_image_composite32(PIXMAN_OP_OVER, pmSrc, nullptr, pmDst, 0, 0, 0, 0, 0, 0, W, H); }
void PixmanBilinear() {
  pixman_image_composite32(PIXMAN_OP_SRC, pmPicture, nullptr, pmDst, 0, 0, 0, 0, 0, 0, W, H);
}

template <void (*F)()>
void Run(benchmark::State& st) {
  for (auto _ : st) F();
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::RegisterBenchmark("effects/bg_zoom_1.5x", Run<Zoom>);
  benchmark::RegisterBenchmark("effects/row_wave", Run<Wave>);
  benchmark::RegisterBenchmark("effects/shake", Run<Shake>);
  benchmark::RegisterBenchmark("pixman/over_full_frame", Run<PixmanOver>);
  benchmark::RegisterBenchmark("pixman/bilinear_scale_1.5x", Run<PixmanBilinear>);
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  struct Line {
    double ratio;
    std::string text;
  };
  std::vector<Line> lines;
  auto add = [&](const char* what, void (*ours)(), const char* name, void (*theirs)(), const char* theirName,
                 const char* target) {
    auto [a, b] = InterleavedMedians(ours, theirs);
    double r = fastest[name] / fastest[theirName];
    char buf[320];
    snprintf(buf, sizeof buf, "ratio %s against %s: fastest %.2f, interleaved medians %.0f us / %.0f us = %.2f%s",
             what, theirName, r, a, b, a / b, target);
    lines.push_back({r, buf});
  };
  add("background zoom 1.5x (scene composed)", Zoom, "effects/bg_zoom_1.5x", PixmanOver, "pixman/over_full_frame", "");
  add("background zoom 1.5x (scene composed)", Zoom, "effects/bg_zoom_1.5x", PixmanBilinear,
      "pixman/bilinear_scale_1.5x", " (target <= 2)");
  add("row wave", Wave, "effects/row_wave", PixmanOver, "pixman/over_full_frame", "");
  add("shake", Shake, "effects/shake", PixmanOver, "pixman/over_full_frame", "");
  std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return x.ratio < y.ratio; });
  printf("\n");
  for (const Line& l : lines) printf("%s\n", l.text.c_str());
  ResetStage();
  ReleaseSlotSurfaces();
  return 0;
}
