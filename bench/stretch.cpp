// Speed of the filtered stretch at 32 bits: 400 x 300 enlarged to 800 x 600 with smoothing (SSE and plain
// bodies) against pixman's bilinear scale of the same picture into the same buffer, and without smoothing;
// and the save thumbnail of an 800 x 600 frame against one full-frame pixman OVER. The last lines print the
// ratios of the times.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/settings.h"
#include "bench/benchutil.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "display/stretch.h"
#include "display/surfutil.h"
#include "platform/surface.h"
#include "tools/lib/headless.h"

namespace {

const int W = 800, H = 600, SW = 400, SH = 300;
const RectLTRB kDst = {0, 0, W, H}, kSrc = {0, 0, SW, SH};
pixman_image_t *pmDst, *pmSrc, *pmFrame, *pmFrameDst;

// Slot 0: the 800 x 600 destination; slot 1: the 400 x 300 picture; slot 2: another full frame.
void Setup() {
  std::mt19937 rng(1);
  SetHeadlessDisplayFormat(32, 0xFF0000, 0xFF00, 0xFF, 1);
  CreateSlotSurface(0, W, H);
  CreateSlotSurface(1, SW, SH);
  CreateSlotSurface(2, W, H);
  for (SlotId s : {0, 1, 2}) {
    PlatformSurface* p = SlotSurface(s);
    for (int32_t i = 0; i < p->pitch * p->height; i++) p->pixels[i] = (unsigned char)rng();
  }
  PlatformSurface *d = SlotSurface(0), *s = SlotSurface(1), *f = SlotSurface(2);
  pmDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, (uint32_t*)d->pixels, d->pitch);
  pmSrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, SW, SH, (uint32_t*)s->pixels, s->pitch);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed((double)SW / W), pixman_double_to_fixed((double)SH / H));
  pixman_image_set_transform(pmSrc, &t);
  pixman_image_set_filter(pmSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(pmSrc, PIXMAN_REPEAT_PAD);
  pmFrame = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t*)f->pixels, f->pitch);
  pmFrameDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t*)d->pixels, d->pitch);
  Settings.UseFilt = 1;
}

void StretchSse() {
  DisplayCpuFlags.sseUsable = 1;
  StretchSurfaceById(0, 1, &kDst, &kSrc, nullptr, nullptr, 1, 0);
}
void StretchPlain() {
  DisplayCpuFlags.sseUsable = 0;
  StretchSurfaceById(0, 1, &kDst, &kSrc, nullptr, nullptr, 1, 0);
  DisplayCpuFlags.sseUsable = 1;
}
void StretchKeyed() { StretchSurfaceById(0, 1, &kDst, &kSrc, nullptr, nullptr, 1, 1); }
void StretchPoint() { StretchSurfaceById(0, 1, &kDst, &kSrc, nullptr, nullptr, 0, 0); }
void PixmanBilinear() { pixman_image_composite32(PIXMAN_OP_SRC, pmSrc, nullptr, pmDst, 0, 0, 0, 0, 0, 0, W, H); }
void Thumbnail() {
  uint8_t* out = nullptr;
  CaptureSaveThumbnail(2, &out);
  free(out);
}
void PixmanOver() { pixman_image_composite32(PIXMAN_OP_OVER, pmFrame, nullptr, pmFrameDst, 0, 0, 0, 0, 0, 0, W, H); }

void Run(benchmark::State& st, void (*f)()) {
  for (auto _ : st) f();
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  struct Entry {
    const char* name;
    void (*f)();
  } entries[] = {
      {"stretch32/bilinear/sse", StretchSse},   {"stretch32/bilinear/plain", StretchPlain},
      {"stretch32/bilinear/key", StretchKeyed}, {"stretch32/point", StretchPoint},
      {"pixman/bilinear_scale", PixmanBilinear}, {"thumbnail32/800x600", Thumbnail},
      {"pixman/over_full_frame", PixmanOver},
  };
  for (const Entry& e : entries) benchmark::RegisterBenchmark(e.name, Run, e.f);
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);

  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    if (fastest.count(a) && fastest.count(b) && fastest[b] > 0)
      printf("ratio %-52s %s / %s = %.2f\n", what, a.c_str(), b.c_str(), fastest[a] / fastest[b]);
  };
  printf("\n");
  ratio("plain body against pixman bilinear:", "stretch32/bilinear/plain", "pixman/bilinear_scale");
  ratio("key protection against pixman bilinear:", "stretch32/bilinear/key", "pixman/bilinear_scale");
  ratio("no smoothing against pixman bilinear:", "stretch32/point", "pixman/bilinear_scale");
  ratio("thumbnail against one full-frame pixman OVER:", "thumbnail32/800x600", "pixman/over_full_frame");
  ratio("SSE body against pixman bilinear (goal 1.0 at most):", "stretch32/bilinear/sse", "pixman/bilinear_scale");
  // The two figures the goals name once more, interleaved call by call so that both sides meet the same
  // load on a shared machine: the ratio of the median times.
  struct Pair {
    const char* what;
    void (*ours)();
    void (*theirs)();
  } pairs[] = {
      {"thumbnail against one full-frame pixman OVER, interleaved:", Thumbnail, PixmanOver},
      {"SSE body against pixman bilinear (goal 1.0 at most), interleaved:", StretchSse, PixmanBilinear},
  };
  for (const Pair& p : pairs) {
    auto [ours, theirs] = InterleavedMedians(p.ours, p.theirs);
    printf("ratio %-68s %.0f us / %.0f us = %.2f\n", p.what, ours, theirs, ours / theirs);
  }
  return 0;
}
