// Speed of the surface blend at 32 bits on 800 x 600 surfaces, against pixman on the same buffers (one
// alpha: OVER through a solid alpha mask; 8-bit mask: OVER through an a8 mask; additive: ADD), and of each
// accelerated body against its plain body (blend at 16, 24 and 32 bits, planar upload). The blends work in
// place (destination = source 1), as pixman's do. The last lines print the ratios of the times.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/cpu.h"
#include "bench/benchutil.h"
#include "display/blend.h"
#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "tools/lib/headless.h"

namespace {

// Sets the surface size for every benchmark, for the pixman images and for the body jobs; kAlpha
// is the single alpha shared by our one-alpha runs, the key runs and the pixman solid mask.
const int W = 800, H = 600;
const uint32_t kAlpha = 160;

// Holds one mask byte per pixel with row stride W. Our mask blends and the pixman a8 image read
// the same bytes.
std::vector<uint8_t> maskBytes;
// Holds three W x H planes back to back, starting at offsets 0, W*H and 2*W*H, as RunUpload passes
// them.
std::vector<uint8_t> planar;
// Wraps the slot surfaces' own pixels, with no copy. The x8r8g8b8 views, used for OVER, treat
// source alpha as opaque, so only the mask sets coverage. The a8r8g8b8 views of the same bytes
// serve ADD.
pixman_image_t *pmDst, *pmSrc, *pmMask, *pmSolid, *pmDstA, *pmSrcA;

// Drops the slot surfaces and then sets the headless display depth and channel masks; Setup32
// creates its slots only after this call.
void SetDisplay(uint32_t depth, uint32_t r, uint32_t g, uint32_t b) {
  ReleaseSlotSurfaces();
  SetHeadlessDisplayFormat(depth, r, g, b, 1);
}

// Fills pitch * height bytes, row padding included. A fixed seed gives every run the same data.
void FillRandom(PlatformSurface* s, std::mt19937& rng) {
  for (int32_t i = 0; i < s->pitch * s->height; i++) s->pixels[i] = (unsigned char)rng();
}

// Slot 0 backs the pixman destination and slot 1 the pixman source. Each call returns the same
// bytes because the generator is seeded with 1.
void Setup32() {
  std::mt19937 rng(1);
  SetDisplay(32, 0xFF0000, 0xFF00, 0xFF);
  CreateSlotSurface(0, W, H);
  CreateSlotSurface(1, W, H);
  FillRandom(SlotSurface(0), rng);
  FillRandom(SlotSurface(1), rng);
  maskBytes.resize((size_t)W * H);
  for (auto& m : maskBytes) m = (uint8_t)rng();
  planar.resize((size_t)W * H * 3);
  for (auto& p : planar) p = (uint8_t)rng();
  PlatformSurface *d = SlotSurface(0), *s = SlotSurface(1);
  pmDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, (uint32_t*)d->pixels, d->pitch);
  pmSrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, (uint32_t*)s->pixels, s->pitch);
  pmDstA = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t*)d->pixels, d->pitch);
  pmSrcA = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, (uint32_t*)s->pixels, s->pitch);
  pmMask = pixman_image_create_bits(PIXMAN_a8, W, H, (uint32_t*)maskBytes.data(), W);
  // pixman colours use 16-bit channels, so only alpha is set, to 160 * 255 = 40800, with black
  // colour channels.
  pixman_color_t c = {0, 0, 0, (uint16_t)(kAlpha * 255)};
  pmSolid = pixman_image_create_solid_fill(&c);
}

// Each iteration blends the whole 800 x 600 area in place at alpha kAlpha, with no mask and no
// flags.
void BM_BlendAlpha(benchmark::State& st) {
  for (auto _ : st) BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, kAlpha, nullptr, 0);
}
void BM_PixmanOverSolid(benchmark::State& st) {
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, pmSrc, pmSolid, pmDst, 0, 0, 0, 0, 0, 0, W, H);
}
void BM_BlendMask(benchmark::State& st) {
  for (auto _ : st) BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, 0, maskBytes.data(), kBlendMask);
}
void BM_PixmanOverA8(benchmark::State& st) {
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_OVER, pmSrc, pmMask, pmDst, 0, 0, 0, 0, 0, 0, W, H);
}
void BM_BlendAdd(benchmark::State& st) {
  for (auto _ : st) BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, 256, nullptr, kBlendAdd);
}
void BM_PixmanAdd(benchmark::State& st) {
  for (auto _ : st) pixman_image_composite32(PIXMAN_OP_ADD, pmSrcA, nullptr, pmDstA, 0, 0, 0, 0, 0, 0, W, H);
}

// Body against body on prepared jobs (in place, 800 x 600).
PixelFormat fmt16, fmt24, fmt32;
// Holds an a and a b buffer per depth, sized by main to 2, 3 or 4 bytes per pixel.
std::vector<unsigned char> buf16a, buf16b, buf24a, buf24b, buf32a, buf32b;

// Builds an in-place job: dst and src1 are both buffer a and src2 is buffer b. The pitch is W
// times bytes per pixel, e.g. 2400 at 24 bits. The mask is passed only with kBlendMask, and 24
// bits uses the 32-bit format copy.
BlendJob Job(uint32_t depth, uint32_t flags, uint32_t alpha) {
  BlendJob j;
  int32_t bpp = (int32_t)depth / 8;
  std::vector<unsigned char>& a = depth == 16 ? buf16a : depth == 24 ? buf24a : buf32a;
  std::vector<unsigned char>& b = depth == 16 ? buf16b : depth == 24 ? buf24b : buf32b;
  j.dst = a.data();
  j.src1 = a.data();
  j.src2 = b.data();
  j.mask = flags & kBlendMask ? maskBytes.data() : nullptr;
  j.dstPitch = j.src1Pitch = j.src2Pitch = W * bpp;
  j.maskPitch = W;
  j.width = W;
  j.height = H;
  j.alpha = alpha;
  j.flags = flags;
  j.key = 0x123456;
  j.depth = depth;
  j.format = depth == 16 ? &fmt16 : depth == 24 ? &fmt24 : &fmt32;
  return j;
}

// The job is built before the timed loop, so only the body call is measured.
void RunBody(benchmark::State& st, void (*body)(const BlendJob*), uint32_t depth, uint32_t flags, uint32_t alpha) {
  BlendJob j = Job(depth, flags, alpha);
  for (auto _ : st) body(&j);
}

// Only 16 and 32 bits have an upload case. The destination is buffer a with a pitch of 1600 or
// 3200 bytes, and the source is the three planar planes.
void RunUpload(benchmark::State& st, void (*body)(const PlanarRows*), uint32_t depth) {
  std::vector<unsigned char>& a = depth == 16 ? buf16a : buf32a;
  PlanarRows job = {a.data(), W * (depth == 16 ? 2 : 4), planar.data(), planar.data() + W * H,
                    planar.data() + 2 * W * H, W, W, H, depth, depth == 16 ? &fmt16 : &fmt32, 0};
  for (auto _ : st) body(&job);
}


}  // namespace

int main(int argc, char** argv) {
  // Must come first: fmt32 below is read from DisplayPixelFormat, which the 32-bit display set
  // here fixes.
  Setup32();
  {
    // The 16-bit format is read from a 1 x 1 surface with 5-6-5 masks, and that surface is
    // released at once.
    PlatformSurface* p16 = PlatformCreateSurface(1, 1, 16, 0xF800, 0x07E0, 0x001F);
    ReadPixelFormat16(p16, &fmt16);
    PlatformReleaseSurface(p16);
    fmt32 = DisplayPixelFormat;
    fmt24 = fmt32;
    std::mt19937 rng(2);
    // A separate seed, 2, keeps the body buffers different from the slot data while staying
    // repeatable.
    for (auto* v : {&buf16a, &buf16b, &buf24a, &buf24b, &buf32a, &buf32b}) {
      v->resize((size_t)W * H * (v == &buf16a || v == &buf16b ? 2 : v == &buf24a || v == &buf24b ? 3 : 4));
      for (auto& x : *v) x = (unsigned char)rng();
    }
  }
  benchmark::RegisterBenchmark("blend32/alpha", BM_BlendAlpha);
  benchmark::RegisterBenchmark("pixman/over_solid_mask", BM_PixmanOverSolid);
  benchmark::RegisterBenchmark("blend32/mask", BM_BlendMask);
  benchmark::RegisterBenchmark("pixman/over_a8_mask", BM_PixmanOverA8);
  benchmark::RegisterBenchmark("blend32/add", BM_BlendAdd);
  benchmark::RegisterBenchmark("pixman/add", BM_PixmanAdd);

  struct Kind {
    const char* name;
    uint32_t flags, alpha;
  } kinds[] = {{"alpha", 0, kAlpha}, {"mask", kBlendMask, 0}, {"add", kBlendAdd, 256}, {"key", kBlendKey, kAlpha}};
  struct Body {
    const char* name;
    uint32_t depth;
    void (*run)(const BlendJob*);
  };
  // At 24 bits every body, plain or vector, is the 32-bit routine running on 3-byte pixels.
  std::vector<Body> bodies = {{"plain", 16, BlendSurfaces16}, {"plain", 24, BlendSurfaces32}, {"plain", 32, BlendSurfaces32}};
#if BRC_VECTOR_X86
  bodies.push_back({"sse2", 16, BlendSurfaces16Sse2});
  bodies.push_back({"sse2", 24, BlendSurfaces32Sse2});
  bodies.push_back({"sse2", 32, BlendSurfaces32Sse2});
  if (CpuHasAvx2()) {
    bodies.push_back({"avx2", 16, BlendSurfaces16Avx2});
    bodies.push_back({"avx2", 24, BlendSurfaces32Avx2});
    bodies.push_back({"avx2", 32, BlendSurfaces32Avx2});
  }
#endif
  for (const Body& b : bodies)
    for (const Kind& k : kinds) {
      // Gives names such as body16/mask/sse2. The ratio loop below rebuilds these names, so both
      // must change together.
      std::string name = "body" + std::to_string(b.depth) + "/" + k.name + "/" + b.name;
      benchmark::RegisterBenchmark(name.c_str(), RunBody, b.run, b.depth, k.flags, k.alpha);
    }
  for (uint32_t depth : {16u, 32u}) {
    // Registers upload16/plain, upload16/vector, upload32/plain and upload32/vector, the names the
    // upload ratios look up.
    benchmark::RegisterBenchmark(("upload" + std::to_string(depth) + "/plain").c_str(), RunUpload, ConvertPlanarRows, depth);
    benchmark::RegisterBenchmark(("upload" + std::to_string(depth) + "/vector").c_str(), RunUpload,
                                 ConvertPlanarRowsVector, depth);
  }

  // Unless told otherwise: several short repetitions, of which the ratios take the fastest.
  std::map<std::string, double> fastest = RunBenchmarksKeepingFastest(argc, argv);

  // The pixman comparisons once more, interleaved call by call, so that both sides meet the same load on a
  // shared machine: the ratio of the median times.
  struct Pair {
    const char* what;
    void (*ours)();
    void (*theirs)();
  } pairs[] = {
      {"one alpha against pixman OVER (solid mask), interleaved:",
       [] { BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, kAlpha, nullptr, 0); },
       [] { pixman_image_composite32(PIXMAN_OP_OVER, pmSrc, pmSolid, pmDst, 0, 0, 0, 0, 0, 0, W, H); }},
      {"8-bit mask against pixman OVER (a8 mask), interleaved:",
       [] { BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, 0, maskBytes.data(), kBlendMask); },
       [] { pixman_image_composite32(PIXMAN_OP_OVER, pmSrc, pmMask, pmDst, 0, 0, 0, 0, 0, 0, W, H); }},
      {"additive against pixman ADD, interleaved:",
       [] { BlendSurfaces(0, 0, 1, 0, 0, 0, 0, 0, 0, W, H, 256, nullptr, kBlendAdd); },
       [] { pixman_image_composite32(PIXMAN_OP_ADD, pmSrcA, nullptr, pmDstA, 0, 0, 0, 0, 0, 0, W, H); }},
  };
  // Filled before the ratio lines are printed, but printed last, after them.
  std::vector<std::string> pairedLines;
  for (const Pair& p : pairs) {
    // Runs 10 warm-up pairs, then 301 timed pairs, and returns the median of each side.
    auto [ours, theirs] = InterleavedMedians(p.ours, p.theirs);
    char line[200];
    // snprintf cuts a line longer than 199 characters; %-56s pads the label so the columns line
    // up.
    snprintf(line, sizeof line, "ratio %-56s %.0f us / %.0f us = %.2f", p.what, ours, theirs, ours / theirs);
    pairedLines.push_back(line);
  }

  // Prints only when both names ran and the denominator is positive, so runs left out by a filter
  // give no line.
  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    if (fastest.count(a) && fastest.count(b) && fastest[b] > 0)
      printf("ratio %-44s %s / %s = %.2f\n", what, a.c_str(), b.c_str(), fastest[a] / fastest[b]);
  };
  printf("\n");
  ratio("one alpha against pixman OVER (solid mask):", "blend32/alpha", "pixman/over_solid_mask");
  ratio("8-bit mask against pixman OVER (a8 mask):", "blend32/mask", "pixman/over_a8_mask");
  ratio("additive against pixman ADD:", "blend32/add", "pixman/add");
  for (const Body& b : bodies) {
    // Plain bodies are the denominators, so they get no ratio line of their own.
    if (std::string(b.name) == "plain") continue;
    for (const Kind& k : kinds) {
      std::string base = "body" + std::to_string(b.depth) + "/" + k.name + "/";
      ratio((std::string(b.name) + " against plain, " + std::to_string(b.depth) + " bits, " + k.name + ":").c_str(),
            base + b.name, base + "plain");
    }
  }
  for (uint32_t depth : {16u, 32u}) {
    std::string base = "upload" + std::to_string(depth) + "/";
    ratio(("upload vector against plain, " + std::to_string(depth) + " bits:").c_str(), base + "vector", base + "plain");
  }
  // Ends the output with the interleaved medians, one line per pixman pair.
  for (const std::string& l : pairedLines) printf("%s\n", l.c_str());
  return 0;
}
