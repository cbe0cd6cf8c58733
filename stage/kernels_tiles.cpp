// Transition kernels of kinds 5, 6, 7, 8, 10, 15, 16 and 21: zoom in, tile fade, the two interlaces, the
// ordered dither with its five row copiers, pinwheel, checker wipe and mosaic. Each call redraws the whole
// frame from the two pictures; copies run on locked memory, a row or a span at a time.
#include <cstring>
#include <type_traits>
#include <vector>

#include "display/blend.h"
#include "platform/surface.h"
#include "stage/kernelframe.h"
#include "stage/kernels.h"

namespace {

// One pixel of `Bytes` bytes, moved as a whole.
template <int Bytes>
struct Pixel {
  unsigned char b[Bytes];
};

template <int Bytes>
inline void CopyPixel(unsigned char* d, const unsigned char* s) {
  memcpy(d, s, Bytes);
}

// Calls `body` with the frame's pixel size as a compile-time constant.
template <typename Body>
void ByPixelSize(int32_t bpp, Body body) {
  switch (bpp) {
    case 2: body(std::integral_constant<int, 2>()); break;
    case 3: body(std::integral_constant<int, 3>()); break;
    default: body(std::integral_constant<int, 4>()); break;
  }
}

// The frame with the old picture whole in the destination, locked; 0 (nothing locked) when the frame
// cannot be opened or locked.
int OpenLockedOldFrame(KernelFrame* f, SlotId dst, SlotId newScene, SlotId oldScene, int needOld) {
  if (!OpenKernelFrame(f, dst, newScene, oldScene, needOld) || !LockKernelFrame(f)) return 0;
  CopyOldPicture(f);
  return 1;
}

}  // namespace

// The new picture grows out of its centre: at step s the rectangle (12d, 9.375d) .. (W - 12d, H - 9.375d),
// d = 32 - s (for 800 x 600), is stretched over the whole destination by point sampling: destination pixel
// (x, y) takes the rectangle's pixel (x * width / W, y * height / H). At step 0 that rectangle has no height:
// nothing is drawn and the result is 0, like a refused stretch. The destination then still holds the frame
// shown before the change (the old picture as it was presented), which is the right first frame.
int DrawTransZoomIn(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 32), d = 32 - s;
  KernelFrame f;
  if (!OpenKernelFrame(&f, dst, newScene, oldScene, 0)) return 0;
  const int32_t W = f.width, H = f.height;
  const int32_t left = (W >> 6) * d, top = (int32_t)((int64_t)H * d / 64);
  const int32_t sw = W - 2 * left, sh = H - 2 * top;
  // An empty rectangle, or a picture stretched onto itself (it would read pixels already written).
  if (sw <= 0 || sh <= 0 || f.surface[kFrameNew] == f.surface[kFrameDst]) return 0;
  if (!LockKernelFrame(&f)) return 0;
  std::vector<int32_t> column((size_t)W);
  for (int32_t x = 0; x < W; x++) column[(size_t)x] = (int32_t)(left + (int64_t)x * sw / W) * f.bpp;
  const size_t rowBytes = (size_t)W * f.bpp;
  ByPixelSize(f.bpp, [&](auto size) {
    constexpr int B = decltype(size)::value;
    int32_t previous = -1;
    for (int32_t y = 0; y < H; y++) {
      int32_t sy = top + (int32_t)((int64_t)y * sh / H);
      unsigned char* drow = f.pixels[kFrameDst] + (size_t)y * f.pitch[kFrameDst];
      if (sy == previous) {
        // Several destination rows sample the same source row: repeat the row just made.
        memcpy(drow, drow - f.pitch[kFrameDst], rowBytes);
        continue;
      }
      const unsigned char* srow = f.pixels[kFrameNew] + (size_t)sy * f.pitch[kFrameNew];
      for (int32_t x = 0; x < W; x++) CopyPixel<B>(drow + (size_t)x * B, srow + column[(size_t)x]);
      previous = sy;
    }
  });
  UnlockKernelFrame(&f);
  return 1;
}

// 40 x 40 tiles of the new picture grow from their top-left corners and fade in, the bottom-right tiles
// first: tile (i, j) shows an a x a square, a = min(s + i + j, 40), mixed new x trunc(6.4a) / 256 +
// old x (256 - trunc(6.4a)) / 256.
int DrawTransTileFade(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  enum { kTile = 40 };
  KernelFrame f;
  if (!OpenLockedOldFrame(&f, dst, newScene, oldScene, 1)) return 0;
  UnlockKernelFrame(&f);
  int32_t s = ClampKernelStep(step, kTile);
  for (int32_t j = 0; j < f.height / kTile; j++)
    for (int32_t i = 0; i < f.width / kTile; i++) {
      int32_t a = s + i + j < kTile ? s + i + j : kTile;
      if (a == 0) continue;
      int32_t x = kTile * i, y = kTile * j;
      uint32_t alpha = 256 - (uint32_t)((double)a * 6.4);
      BlendSurfaces(dst, newScene, oldScene, x, y, x, y, x, y, a, a, alpha, nullptr, 0);
    }
  return 1;
}

// Rows of the new picture come in from both edges: rows 2k and H - 1 - 2k for k < s.
int DrawTransInterlaceVertical(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 300);
  KernelFrame f;
  if (!OpenLockedOldFrame(&f, dst, newScene, oldScene, 0)) return 0;
  for (int32_t k = 0; k < s && 2 * k < f.height; k++) {
    CopyFrameRect(&f, kFrameNew, 0, 2 * k, f.width, 1);
    CopyFrameRect(&f, kFrameNew, 0, f.height - 1 - 2 * k, f.width, 1);
  }
  UnlockKernelFrame(&f);
  return 1;
}

// Columns of the new picture come in from both edges: in every row, pixels 2k and W - 1 - 2k for k < s.
int DrawTransInterlaceHorizontal(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 400);
  KernelFrame f;
  if (!OpenLockedOldFrame(&f, dst, newScene, oldScene, 0)) return 0;
  if (f.surface[kFrameNew] != f.surface[kFrameDst]) {
    const int32_t W = f.width, n = s < (W + 1) / 2 ? s : (W + 1) / 2;
    ByPixelSize(f.bpp, [&](auto size) {
      constexpr int B = decltype(size)::value;
      for (int32_t y = 0; y < f.height; y++) {
        unsigned char* d = f.pixels[kFrameDst] + (size_t)y * f.pitch[kFrameDst];
        const unsigned char* src = f.pixels[kFrameNew] + (size_t)y * f.pitch[kFrameNew];
        for (int32_t k = 0; k < n; k++) CopyPixel<B>(d + (size_t)(2 * k) * B, src + (size_t)(2 * k) * B);
        for (int32_t k = 0; k < n; k++) {
          size_t x = (size_t)(W - 1 - 2 * k);
          CopyPixel<B>(d + x * B, src + x * B);
        }
      }
    });
  }
  UnlockKernelFrame(&f);
  return 1;
}

namespace {

// The dither's row copiers: each copies, from `start` to the end of a row of `width` pixels of `bpp` bytes,
// the pixels of its pattern from the source row into the destination row.
typedef void (*RowCopier)(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp);

// Pixels start + period * m + o for every offset o below `run`: `run` pixels, then skip period - run.
void CopyRowPattern(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp,
                    int32_t period, int32_t run) {
  if (start < 0 || start >= width) return;
  ByPixelSize(bpp, [&](auto size) {
    constexpr int B = decltype(size)::value;
    for (int32_t x = start; x < width; x += period)
      for (int32_t o = 0; o < run && x + o < width; o++) CopyPixel<B>(dst + (size_t)(x + o) * B, src + (size_t)(x + o) * B);
  });
}

void CopyRowNone(unsigned char*, const unsigned char*, int32_t, int32_t, int32_t) {}
void CopyRowEvery4th(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp) {
  CopyRowPattern(dst, src, width, start, bpp, 4, 1);
}
void CopyRowEvery2nd(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp) {
  CopyRowPattern(dst, src, width, start, bpp, 2, 1);
}
void CopyRowThreeOf4(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp) {
  CopyRowPattern(dst, src, width, start, bpp, 4, 3);
}
void CopyRowAll(unsigned char* dst, const unsigned char* src, int32_t width, int32_t start, int32_t bpp) {
  if (start >= 0 && start < width) memcpy(dst + (size_t)start * bpp, src + (size_t)start * bpp, (size_t)(width - start) * bpp);
}

struct DitherRow {
  RowCopier copy;
  int32_t start;
};

// By stage 0..7 and row y mod 4: which pixels of the row the new picture gives.
const DitherRow kDitherStages[8][4] = {
    {{CopyRowNone, 0}, {CopyRowNone, 0}, {CopyRowNone, 0}, {CopyRowNone, 0}},
    {{CopyRowEvery4th, 0}, {CopyRowNone, 0}, {CopyRowEvery4th, 2}, {CopyRowNone, 0}},
    {{CopyRowEvery2nd, 0}, {CopyRowEvery4th, 0}, {CopyRowEvery2nd, 0}, {CopyRowEvery4th, 0}},
    {{CopyRowEvery2nd, 0}, {CopyRowEvery2nd, 1}, {CopyRowEvery2nd, 0}, {CopyRowEvery2nd, 3}},
    {{CopyRowThreeOf4, 0}, {CopyRowEvery2nd, 1}, {CopyRowThreeOf4, 0}, {CopyRowEvery2nd, 1}},
    {{CopyRowThreeOf4, 0}, {CopyRowThreeOf4, 1}, {CopyRowThreeOf4, 0}, {CopyRowThreeOf4, 1}},
    {{CopyRowAll, 0}, {CopyRowThreeOf4, 1}, {CopyRowAll, 0}, {CopyRowThreeOf4, 1}},
    {{CopyRowAll, 0}, {CopyRowAll, 1}, {CopyRowAll, 0}, {CopyRowAll, 1}},
};

}  // namespace

// An ordered dissolve in 8 stages of two steps each (steps 1-2 stage 0, ..., 15-16 stage 7).
int DrawTransDither(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16), stage = s == 0 ? 0 : (s - 1) / 2;
  KernelFrame f;
  if (!OpenLockedOldFrame(&f, dst, newScene, oldScene, 0)) return 0;
  if (f.surface[kFrameNew] != f.surface[kFrameDst])
    for (int32_t y = 0; y < f.height; y++) {
      const DitherRow& r = kDitherStages[stage][y % 4];
      r.copy(f.pixels[kFrameDst] + (size_t)y * f.pitch[kFrameDst], f.pixels[kFrameNew] + (size_t)y * f.pitch[kFrameNew],
             f.width, r.start, f.bpp);
    }
  UnlockKernelFrame(&f);
  return 1;
}

// The old picture's four quarters retreat over the new one, each toward another edge: the top-left one
// upward, the top-right one rightward, the bottom-left one leftward, the bottom-right one downward.
int DrawTransPinwheel(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 128);
  KernelFrame f;
  if (!OpenKernelFrame(&f, dst, newScene, oldScene, 1) || !LockKernelFrame(&f)) return 0;
  const int32_t W = f.width, H = f.height, dx = (W >> 8) * s, dy = (H >> 8) * s;
  CopyFrameRect(&f, kFrameNew, 0, 0, W, H);
  const RectLTRB quarters[4] = {
      {0, 0, W / 2, H / 2 - dy},
      {W / 2 + dx, 0, W, H / 2},
      {0, H / 2, W / 2 - dx, H},
      {W / 2, H / 2 + dy, W, H},
  };
  for (const RectLTRB& q : quarters) CopyFrameRect(&f, kFrameOld, q.left, q.top, q.right - q.left, q.bottom - q.top);
  UnlockKernelFrame(&f);
  return 1;
}

// Tiles of 80 x 60 in two alternating sets: during steps 1-60 the tiles with i + j even fill from their
// bottom row upward, during steps 61-119 the others from their top row downward.
int DrawTransCheckerWipe(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  enum { kTileW = 80, kTileH = 60 };
  int32_t s = ClampKernelStep(step, 120);
  KernelFrame f;
  if (!OpenLockedOldFrame(&f, dst, newScene, oldScene, 0)) return 0;
  const int32_t first = s < kTileH ? s : kTileH, second = s > kTileH ? s - kTileH : 0;
  for (int32_t j = 0; j < f.height / kTileH; j++)
    for (int32_t i = 0; i < f.width / kTileW; i++) {
      int32_t x = kTileW * i, y = kTileH * j;
      if ((i + j) % 2 == 0)
        CopyFrameRect(&f, kFrameNew, x, y + kTileH - first, kTileW, first);
      else
        CopyFrameRect(&f, kFrameNew, x, y, kTileW, second);
    }
  UnlockKernelFrame(&f);
  return 1;
}

// The old picture breaks into growing blocks (steps 1-8), then the new one resolves from large blocks
// (steps 9-17): each block of b x b takes the colour of its top-left pixel; blocks at the right and bottom
// edges are cut at the surface.
int DrawTransMosaic(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  static const int32_t kBlockSize[18] = {0, 12, 16, 20, 24, 28, 32, 40, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8};
  int32_t s = ClampKernelStep(step, 18);
  const int from = s <= 8 ? kFrameOld : kFrameNew;
  KernelFrame f;
  if (!OpenKernelFrame(&f, dst, newScene, oldScene, from == kFrameOld) || !LockKernelFrame(&f)) return 0;
  if (s == 0 || s == 18) {
    CopyFrameRect(&f, from, 0, 0, f.width, f.height);
    UnlockKernelFrame(&f);
    return 1;
  }
  const int32_t b = kBlockSize[s], W = f.width, H = f.height;
  const size_t rowBytes = (size_t)W * f.bpp;
  ByPixelSize(f.bpp, [&](auto size) {
    constexpr int B = decltype(size)::value;
    for (int32_t y0 = 0; y0 < H; y0 += b) {
      // The band's first row block by block, each block's colour read before anything of that block is
      // written (the source may be the destination itself), then that row repeated down the band.
      unsigned char* first = f.pixels[kFrameDst] + (size_t)y0 * f.pitch[kFrameDst];
      const unsigned char* src = f.pixels[from] + (size_t)y0 * f.pitch[from];
      for (int32_t x0 = 0; x0 < W; x0 += b) {
        Pixel<B> colour;
        memcpy(&colour, src + (size_t)x0 * B, B);
        int32_t x1 = x0 + b < W ? x0 + b : W;
        for (int32_t x = x0; x < x1; x++) memcpy(first + (size_t)x * B, &colour, B);
      }
      int32_t y1 = y0 + b < H ? y0 + b : H;
      for (int32_t y = y0 + 1; y < y1; y++) memcpy(first + (size_t)(y - y0) * f.pitch[kFrameDst], first, rowBytes);
    }
  });
  UnlockKernelFrame(&f);
  return 1;
}
