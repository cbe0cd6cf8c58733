// The reference the stage benchmarks are measured against in the same run: one full-frame pixman OVER
// composite, 800 x 600, a random a8r8g8b8 picture over a random x8r8g8b8 frame.
#pragma once
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

struct PixmanOverReference {
  std::vector<uint32_t> dstBits, srcBits;
  pixman_image_t* dst = nullptr;
  pixman_image_t* src = nullptr;
};

inline PixmanOverReference& PixmanOverState() {
  static PixmanOverReference r;
  return r;
}

inline void SetupPixmanOver(std::mt19937& rng) {
  PixmanOverReference& r = PixmanOverState();
  r.dstBits.resize(800 * 600);
  r.srcBits.resize(800 * 600);
  for (auto& v : r.dstBits) v = rng();
  for (auto& v : r.srcBits) v = rng();
  r.dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, r.dstBits.data(), 800 * 4);
  r.src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, r.srcBits.data(), 800 * 4);
}

inline void PixmanOverFrame() {
  PixmanOverReference& r = PixmanOverState();
  pixman_image_composite32(PIXMAN_OP_OVER, r.src, nullptr, r.dst, 0, 0, 0, 0, 0, 0, 800, 600);
}

// Registered as "pixman/over_full_frame".
inline void RegisterPixmanOver() {
  benchmark::RegisterBenchmark("pixman/over_full_frame", [](benchmark::State& st) {
    for (auto _ : st) PixmanOverFrame();
  });
}
