// Speed of the LZSS decoder and of loading an 800 x 600 24-bit WIP picture.
//
// References, measured in the same run:
// - the decoder against a plain byte-at-a-time decoder of the same format (a 4096-byte ring, one byte of
//   output at a time, every byte checked against both bounds), on the packed data of a photographic-like
//   picture and of flat art; the goal is at least twice its throughput;
// - loading a WIP picture into a 32-bit BGRA pixel buffer (LoadWipFrame and a planar to BGRA conversion)
//   against reading the same picture from a PNG file with libpng into the same buffer; the goal is at most
//   half its time.
// The ratios, from the best of five repetitions of each, are printed on the last lines.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/lzss.h"
#include "display/wip.h"
#include "tools/lib/wipwrite.h"

namespace {

using Bytes = std::vector<unsigned char>;
const uint32_t kWidth = 800, kHeight = 600;
const size_t kPixels = (size_t)kWidth * kHeight;

// Smooth shading with sensor-like noise: few long matches, mostly literals and short pairs.
Bytes PhotoPlanes() {
  Bytes planes(kPixels * 3);
  std::mt19937 rng(42);
  for (uint32_t y = 0; y < kHeight; y++)
    for (uint32_t x = 0; x < kWidth; x++) {
      size_t i = (size_t)y * kWidth + x;
      double u = x / 800.0, v = y / 600.0;
      double base[3] = {120 + 80 * std::sin(6 * u + 2 * v), 110 + 90 * std::cos(4 * v - 3 * u),
                        128 + 60 * std::sin(9 * u * v + 1)};
      for (int c = 0; c < 3; c++) {
        int value = (int)base[c] + (int)(rng() % 7) - 3;
        planes[c * kPixels + i] = (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  return planes;
}

// Flat art: solid areas, a few shapes with hard edges, a two-tone pattern.
Bytes FlatPlanes() {
  Bytes planes(kPixels * 3);
  for (uint32_t y = 0; y < kHeight; y++)
    for (uint32_t x = 0; x < kWidth; x++) {
      size_t i = (size_t)y * kWidth + x;
      unsigned char rgb[3] = {230, 220, 200};
      if (y > 400) rgb[0] = 90, rgb[1] = 140, rgb[2] = 60;
      int dx = (int)x - 400, dy = (int)y - 250;
      if (dx * dx + dy * dy < 150 * 150) rgb[0] = 240, rgb[1] = 180, rgb[2] = 170;
      if (x > 600 && x < 700 && y > 100 && y < 500) rgb[0] = rgb[1] = rgb[2] = ((x / 8 + y / 8) & 1) ? 40 : 200;
      if (x % 200 == 0 || y % 150 == 0) rgb[0] = rgb[1] = rgb[2] = 20;
      planes[i] = rgb[2];
      planes[kPixels + i] = rgb[1];
      planes[2 * kPixels + i] = rgb[0];
    }
  return planes;
}

Bytes Pack(const Bytes& planes) {
  FILE* f = tmpfile();
  uint32_t n = LzssEncode(planes.data(), f, (uint32_t)planes.size());
  Bytes out(n);
  fseek(f, 0, SEEK_SET);
  if (n == 0 || fread(out.data(), 1, n, f) != n) abort();
  fclose(f);
  return out;
}

// The reference: the format as plainly as it reads.
size_t PlainDecode(const unsigned char* src, size_t srcSize, unsigned char* dst, size_t dstSize) {
  unsigned char ring[4096] = {};
  size_t w = 1, s = 0, o = 0;
  for (;;) {
    if (s >= srcSize) return o;
    unsigned flags = src[s++];
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        if (s >= srcSize || o >= dstSize) return o;
        dst[o++] = ring[w] = src[s++];
        w = (w + 1) & 4095;
        continue;
      }
      if (srcSize - s < 2) return o;
      size_t index = src[s] << 4 | src[s + 1] >> 4, length = (src[s + 1] & 15) + 2;
      s += 2;
      if (index == 0) return o;
      for (size_t k = 0; k < length; k++) {
        if (o >= dstSize) return o;
        dst[o++] = ring[w] = ring[index];
        w = (w + 1) & 4095;
        index = (index + 1) & 4095;
      }
    }
  }
}

struct Picture {
  Bytes planes, packed;
  std::string wipPath, pngPath;
};
std::map<std::string, Picture>& Pictures() {
  static std::map<std::string, Picture> pictures;
  return pictures;
}
std::string& WorkDir() {
  static std::string dir;
  return dir;
}

const Picture& Get(const std::string& name) {
  Picture& p = Pictures()[name];
  if (p.planes.empty()) {
    p.planes = name == "photo" ? PhotoPlanes() : FlatPlanes();
    p.packed = Pack(p.planes);
    WipFrameData frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pixels = p.planes;
    std::string error;
    p.wipPath = WorkDir() + "/" + name + ".wip";
    p.pngPath = WorkDir() + "/" + name + ".png";
    PngPicture png;
    png.width = kWidth;
    png.height = kHeight;
    png.pixels = PlanarToRgb(p.planes, kWidth, kHeight);
    if (!WriteWipFile(p.wipPath.c_str(), 24, {frame}, &error) || !WritePng(p.pngPath.c_str(), png, &error)) {
      fprintf(stderr, "%s\n", error.c_str());
      abort();
    }
  }
  return p;
}

void BM_LzssDecode(benchmark::State& state, const char* name) {
  const Picture& p = Get(name);
  Bytes out(p.planes.size());
  for (auto _ : state) {
    size_t produced = 0;
    int r = LzssDecode(p.packed.data(), p.packed.size(), out.data(), out.size(), &produced);
    if (r != LZSS_DECODE_OK || produced != out.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != p.planes) state.SkipWithError("decoded picture differs");
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
  state.counters["packed_bytes"] = (double)p.packed.size();
}

void BM_PlainDecode(benchmark::State& state, const char* name) {
  const Picture& p = Get(name);
  Bytes out(p.planes.size());
  for (auto _ : state) {
    size_t produced = PlainDecode(p.packed.data(), p.packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(produced);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != p.planes) state.SkipWithError("decoded picture differs");
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}

// Planar blue, green, red to 32-bit pixels 0xAARRGGBB (bytes B, G, R, A in memory).
void PlanarToBgra32(const unsigned char* planes, uint32_t* out, size_t pixels) {
  const unsigned char* b = planes;
  const unsigned char* g = planes + pixels;
  const unsigned char* r = planes + 2 * pixels;
  for (size_t i = 0; i < pixels; i++) out[i] = 0xFF000000u | (uint32_t)r[i] << 16 | (uint32_t)g[i] << 8 | b[i];
}

void BM_WipLoad(benchmark::State& state, const char* name) {
  const Picture& p = Get(name);
  Bytes planes(kPixels * 3);
  std::vector<uint32_t> pixels(kPixels);
  for (auto _ : state) {
    WipFrameRecord record;
    if (!LoadWipFrame(nullptr, p.wipPath.c_str(), &record, planes.data(), 1, planes.size()))
      state.SkipWithError("load failed");
    PlanarToBgra32(planes.data(), pixels.data(), kPixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kPixels * 4);
}

void BM_PngLoad(benchmark::State& state, const char* name) {
  const Picture& p = Get(name);
  std::vector<uint32_t> pixels(kPixels);
  for (auto _ : state) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.pngPath.c_str())) state.SkipWithError("png open failed");
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError("png read failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kPixels * 4);
}

BENCHMARK_CAPTURE(BM_LzssDecode, photo, "photo")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_PlainDecode, photo, "photo")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_LzssDecode, flat, "flat")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_PlainDecode, flat, "flat")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_WipLoad, photo, "photo")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_PngLoad, photo, "photo")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_WipLoad, flat, "flat")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_PngLoad, flat, "flat")->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Console output as usual, and each benchmark's best time per iteration over its repetitions kept for the
// ratios: the machine may be shared, and the best run is the one least disturbed.
struct RecordingReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0 || run.run_type != Run::RT_Iteration) continue;
      double t = run.real_accumulated_time / (double)run.iterations;
      std::string name = run.benchmark_name();
      name = name.substr(0, name.find("/repeats:"));
      if (!seconds.count(name) || t < seconds[name]) seconds[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/brc-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  WorkDir() = tmpl;
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(WorkDir(), ec);

  auto& t = reporter.seconds;
  for (const char* name : {"photo", "flat"}) {
    std::string n = name;
    double fast = t["BM_LzssDecode/" + n], plain = t["BM_PlainDecode/" + n];
    if (fast > 0 && plain > 0)
      printf("LzssDecode %s: %.2fx the plain decoder's throughput (goal >= 2)\n", name, plain / fast);
  }
  for (const char* name : {"photo", "flat"}) {
    std::string n = name;
    double wip = t["BM_WipLoad/" + n], png = t["BM_PngLoad/" + n];
    if (wip > 0 && png > 0)
      printf("WIP load %s: %.2f of the PNG load's time (goal <= 0.5)\n", name, wip / png);
  }
  return 0;
}
