// Transition kernels whose pattern is made of bands: blinds, slanted blinds, cascading blinds (raw copies
// of the new picture's bands over the old picture) and the soft wipes (a straight front with a 12-line
// soft edge, blended). Each call redraws the whole frame from the two pictures.
#include <vector>

#include "display/blend.h"
#include "platform/surface.h"
#include "stage/kernelframe.h"
#include "stage/kernels.h"

namespace {

enum { kBand = 16 };

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rows of the new picture, band by band: `rows(k)` rows of band k. Bands are 16 rows counted from the top
// (`fromTop`, each band showing its first rows) or from the bottom (each showing its last rows); the
// band of H mod 16 rows at the far end shows `partialRows` of its rows, counted the same way.
template <typename Rows>
void CopyRowBands(const KernelFrame* f, int fromTop, Rows rows, int32_t partialRows) {
  const int32_t H = f->height, bands = H / kBand, rest = H % kBand;
  for (int32_t k = 0; k < bands; k++) {
    int32_t n = Clamp(rows(k), 0, kBand);
    if (fromTop)
      CopyFrameRect(f, kFrameNew, 0, k * kBand, f->width, n);
    else
      CopyFrameRect(f, kFrameNew, 0, H - k * kBand - n, f->width, n);
  }
  int32_t n = Clamp(partialRows, 0, rest);
  if (fromTop)
    CopyFrameRect(f, kFrameNew, 0, bands * kBand, f->width, n);
  else
    CopyFrameRect(f, kFrameNew, 0, rest - n, f->width, n);
}

// Columns of the new picture in every row: band k of 16 pixels from the left edge (`fromLeft`, showing its
// first `cols(k)` pixels) or from the right edge (showing its last ones), for the W / 16 whole bands.
template <typename Cols>
void CopyColumnBands(const KernelFrame* f, int fromLeft, Cols cols) {
  const int32_t W = f->width, bands = W / kBand;
  std::vector<KernelSpan> spans((size_t)bands);
  int32_t count = 0;
  for (int32_t k = 0; k < bands; k++) {
    int32_t n = Clamp(cols(k), 0, kBand);
    AddKernelSpan(spans.data(), &count, fromLeft ? k * kBand : W - k * kBand - n, n, W);
  }
  CopyFrameSpans(f, kFrameNew, spans.data(), count, 0, f->height, 1);
}

// The band kernels' frame: the old picture whole, then `draw` copies bands of the new one.
template <typename Draw>
int DrawBandFrame(SlotId dst, SlotId newScene, SlotId oldScene, Draw draw) {
  KernelFrame f;
  if (!OpenKernelFrame(&f, dst, newScene, oldScene, 0) || !LockKernelFrame(&f)) return 0;
  CopyOldPicture(&f);
  draw(&f);
  UnlockKernelFrame(&f);
  return 1;
}

}  // namespace

int DrawTransBlindsDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyRowBands(f, 1, [s](int32_t) { return s; }, s); });
}

int DrawTransBlindsUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyRowBands(f, 0, [s](int32_t) { return s; }, s); });
}

int DrawTransBlindsRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyColumnBands(f, 1, [s](int32_t) { return s; }); });
}

int DrawTransBlindsLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyColumnBands(f, 0, [s](int32_t) { return s; }); });
}

// Row y has phase p = y mod 16 and bands of s pixels starting at 16k - p: the pattern slants one pixel a
// row. Rows of one phase share their spans.
int DrawTransSlantBlinds(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 16);
  return DrawBandFrame(dst, newScene, oldScene, [s](const KernelFrame* f) {
    const int32_t W = f->width;
    std::vector<KernelSpan> spans((size_t)(W / kBand + 2));
    for (int32_t p = 0; p < kBand; p++) {
      int32_t count = 0, last = W / kBand + (p ? 1 : 0);
      for (int32_t k = 0; k < last; k++) AddKernelSpan(spans.data(), &count, kBand * k - p, s, W);
      CopyFrameSpans(f, kFrameNew, spans.data(), count, p, f->height, kBand);
    }
  });
}

// Band k starts k steps after band 0; the short band at the far end follows the last whole band one step
// later.
int DrawTransCascadeBlindsDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 52);
  return DrawBandFrame(dst, newScene, oldScene, [s](const KernelFrame* f) {
    CopyRowBands(f, 1, [s](int32_t k) { return s - k; }, s - f->height / kBand - 1);
  });
}

int DrawTransCascadeBlindsUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 52);
  return DrawBandFrame(dst, newScene, oldScene, [s](const KernelFrame* f) {
    CopyRowBands(f, 0, [s](int32_t k) { return s - k; }, s - f->height / kBand - 1);
  });
}

int DrawTransCascadeBlindsRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 64);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyColumnBands(f, 1, [s](int32_t k) { return s - k; }); });
}

int DrawTransCascadeBlindsLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 64);
  return DrawBandFrame(dst, newScene, oldScene,
                       [s](const KernelFrame* f) { CopyColumnBands(f, 0, [s](int32_t k) { return s - k; }); });
}

namespace {

enum { kSoftLines = 12, kSoftAlphaStep = 20 };

// A soft wipe's frame: the old picture, the uncovered rectangle (x, y, w, h) of the new one, then the 12
// lines of the soft edge, line i at `edge(i)` (a row when `rows`, else a column), blended new toward old
// at alpha 20 i. A line outside the surface is skipped and the others are still drawn.
template <typename Edge>
int DrawSoftWipe(SlotId dst, SlotId newScene, SlotId oldScene, int32_t x, int32_t y, int32_t w, int32_t h, int rows,
                 Edge edge) {
  KernelFrame f;
  if (!OpenKernelFrame(&f, dst, newScene, oldScene, 0) || !LockKernelFrame(&f)) return 0;
  CopyOldPicture(&f);
  CopyFrameRect(&f, kFrameNew, x, y, w, h);
  UnlockKernelFrame(&f);
  const int32_t limit = rows ? f.height : f.width;
  for (int32_t i = 0; i < kSoftLines; i++) {
    int32_t at = edge(i);
    if (at < 0 || at >= limit) continue;
    int32_t lx = rows ? 0 : at, ly = rows ? at : 0;
    BlendSurfaces(dst, newScene, oldScene, lx, ly, lx, ly, lx, ly, rows ? f.width : 1, rows ? 1 : f.height,
                  (uint32_t)(kSoftAlphaStep * i), nullptr, 0);
  }
  return 1;
}

// The rectangle's size: the step, within the surface.
int32_t Extent(int32_t s, int32_t size) { return s < size ? s : size; }

}  // namespace

int DrawTransSoftWipeDown(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 600);
  const PlatformSurface* d = SlotSurface(dst);
  int32_t W = d ? d->width : 0, H = d ? d->height : 0;
  return DrawSoftWipe(dst, newScene, oldScene, 0, 0, W, Extent(s, H), 1, [s](int32_t i) { return s + i; });
}

int DrawTransSoftWipeUp(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 600);
  const PlatformSurface* d = SlotSurface(dst);
  int32_t W = d ? d->width : 0, H = d ? d->height : 0;
  return DrawSoftWipe(dst, newScene, oldScene, 0, H - Extent(s, H), W, Extent(s, H), 1,
                      [s, H](int32_t i) { return H - s - i; });
}

int DrawTransSoftWipeRight(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 800);
  const PlatformSurface* d = SlotSurface(dst);
  int32_t W = d ? d->width : 0, H = d ? d->height : 0;
  return DrawSoftWipe(dst, newScene, oldScene, 0, 0, Extent(s, W), H, 0, [s](int32_t i) { return s + i; });
}

int DrawTransSoftWipeLeft(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  int32_t s = ClampKernelStep(step, 800);
  const PlatformSurface* d = SlotSurface(dst);
  int32_t W = d ? d->width : 0, H = d ? d->height : 0;
  return DrawSoftWipe(dst, newScene, oldScene, W - Extent(s, W), 0, Extent(s, W), H, 0,
                      [s, W](int32_t i) { return W - s - i; });
}
