// Speed of one frame of every transition kind at a middle step, 32 bits, 800 x 600, drawn through the
// public driver (StartTransition, then DrawTransition at half the duration, with the clock in the
// benchmark's hands), against one full-frame pixman OVER composite in the same run. The kernels of kinds 1
// to 21 are also timed called directly through their table. One line per kind, the worst ratio last.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/settings.h"
#include "bench/benchutil.h"
#include "bench/pixmanref.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "script/records.h"
#include "stage/kernels.h"
#include "stage/special.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tools/lib/headless.h"

namespace {

const int32_t W = 800, H = 600;
const uint32_t kDuration = 1000;  // ms; every frame is drawn at 500 ms

const char* const kKindNames[kTransitionKindCount] = {
    "none", "blinds down", "blinds up", "blinds right", "blinds left", "zoom in", "tile fade",
    "interlace vertical", "dither", "slant blinds", "pinwheel", "cascade blinds down", "cascade blinds up",
    "cascade blinds right", "cascade blinds left", "checker wipe", "interlace horizontal", "soft wipe down",
    "soft wipe up", "soft wipe right", "soft wipe left", "mosaic", "zoom fade", "rule cut", "rule cut reversed",
    "cross-fade", "additive fade", "soft rule additive", "push vertical", "push vertical reversed",
    "push horizontal", "push horizontal reversed", "rotate out", "rotate out reversed", "zoom rule",
    "zoom rule reversed", "wave fade rows", "wave fade columns", "twist", "twist reversed", "twist flat",
    "twist flat reversed", "soft rule", "line noise"};

void FillRandom(PlatformSurface* s, std::mt19937& rng) {
  for (int32_t i = 0; i < s->pitch * s->height; i++) s->pixels[i] = (unsigned char)rng();
}

// A display at 32 bits without a window, both scenes random, no skip mode.
void Setup() {
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  memset(&Settings, 0, sizeof Settings);
  memset(&MessageState, 0, sizeof MessageState);
  ResetStage();
  CreateStageSurfaces();
  std::mt19937 rng(11);
  FillRandom(SlotSurface(kSceneSlotA), rng);
  FillRandom(SlotSurface(kSceneSlotB), rng);
  // A rule image, so that the kinds that read one (23, 24, 34, 35) draw their frames.
  std::vector<uint8_t> rule((size_t)kRuleImageWidth * kRuleImageHeight);
  for (auto& v : rule) v = (uint8_t)rng();
  SetRuleImageBytes(rule.data(), "bench");
  SetupPixmanOver(rng);
}

// The transition is started once; each iteration draws the frame at half its duration again (the step
// stays the same, so the transition never ends and the skip rule, tested at step 0 only, stays out).
void BM_Kind(benchmark::State& st) {
  uint32_t kind = (uint32_t)st.range(0);
  StartTransition(kind, kDuration, 0);
  for (auto _ : st) {
    DrawTransition(kDuration / 2);
    if (!TransitionRunning()) StartTransition(kind, kDuration, 0);  // kind 0 ends on its first frame
  }
  TransitionState.active = 0;
}

void BM_Kernel(benchmark::State& st) {
  int kind = (int)st.range(0);
  int32_t step = (int32_t)TransitionKernelTable[kind].maxStep / 2;
  for (auto _ : st)
    TransitionKernelTable[kind].kernel(0, (SlotId)TransitionState.newScene, (SlotId)TransitionState.shown, step);
}

std::string KindName(int kind) { return "transition/kind" + std::to_string(kind) + "/" + std::to_string(kind); }
std::string KernelName(int kind) { return "kernel/kind" + std::to_string(kind) + "/" + std::to_string(kind); }

}  // namespace

int main(int argc, char** argv) {
  Setup();
  RegisterPixmanOver();
  for (int k = 1; k < kKernelKindCount; k++)
    benchmark::RegisterBenchmark(("kernel/kind" + std::to_string(k)).c_str(), BM_Kernel)->Arg(k);
  for (int k = 0; k < kTransitionKindCount; k++)
    benchmark::RegisterBenchmark(("transition/kind" + std::to_string(k)).c_str(), BM_Kind)->Arg(k);
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);
  const double ref = fastest["pixman/over_full_frame"];
  printf("\npixman OVER, full frame 800 x 600: %.0f us\n", ref / 1000);
  printf("kernels of kinds 1-21 called directly, middle step:\n");
  for (int k = 1; k < kKernelKindCount; k++) {
    double t = fastest[KernelName(k)];
    printf("kernel %2d %-26s %7.0f us  ratio %.2f\n", k, kKindNames[k], t / 1000, t / ref);
  }
  printf("one frame through the driver at a middle step (target <= 3 each):\n");
  double worst = 0;
  int worstKind = 0;
  for (int k = 0; k < kTransitionKindCount; k++) {
    double t = fastest[KindName(k)];
    printf("kind %2d %-28s %7.0f us  ratio %.2f\n", k, kKindNames[k], t / 1000, t / ref);
    if (t / ref > worst) worst = t / ref, worstKind = k;
  }
  printf("worst ratio against pixman OVER: %.2f (kind %d, %s; target <= 3)\n", worst, worstKind,
         kKindNames[worstKind]);
  ResetStage();
  ReleaseSlotSurfaces();
  return 0;
}
