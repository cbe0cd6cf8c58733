// The special transition kernels, the wave distortion and the rule image.
#include "stage/special.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cpu.h"
#include "display/blend.h"
#include "display/pixelformat.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "display/wip.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/surface.h"

#if BRC_VECTOR_X86
#include <immintrin.h>
#endif

RuleImageRecord RuleImage;

// The rule picture: the heap block and its bytes aligned to 8. Lifetime: from LoadRuleImage to the next
// load or FreeRuleImage.
static struct {
  void* raw;
  uint8_t* bytes;
} s_rule;

const uint8_t* RuleImageBytes() { return RuleImage.loaded ? s_rule.bytes : nullptr; }

void FreeRuleImage() {
  free(s_rule.raw);
  s_rule.raw = nullptr;
  s_rule.bytes = nullptr;
  memset(&RuleImage, 0, sizeof RuleImage);
}

// Makes `raw` (the heap block) with its `bytes` the rule image named `name` (checked by the callers).
static void TakeRuleImage(void* raw, uint8_t* bytes, const char* name) {
  FreeRuleImage();
  s_rule.raw = raw;
  s_rule.bytes = bytes;
  RuleImage.loaded = 1;
  memcpy(RuleImage.name, name, strlen(name));
}

static int RuleNameOk(const char* name) {
  return name && strlen(name) < sizeof RuleImage.name && PlatformIsPlainName(name);
}

int LoadRuleImage(const char* name) {
  if (!RuleNameOk(name)) return 0;
  char file[sizeof RuleImage.name + 4];
  snprintf(file, sizeof file, "%s.msk", name);
  WipFrameRecord rec;
  uint32_t depth;
  // The kernels index the rule bytes as 800 x 600: any other size is refused like a missing picture.
  if (!ReadWipFrameInfo("CHIP.ARC", file, 1, &rec, &depth) || depth != 8 || rec.width != kRuleImageWidth ||
      rec.height != kRuleImageHeight)
    return 0;
  void* raw = nullptr;
  unsigned char* bytes = nullptr;
  if (!LoadMaskImage("CHIP.ARC", file, 1, &raw, &bytes)) return 0;
  TakeRuleImage(raw, bytes, name);
  return 1;
}

int SetRuleImageBytes(const uint8_t* bytes, const char* name) {
  if (!bytes || !RuleNameOk(name)) return 0;
  uint8_t* block = (uint8_t*)malloc((size_t)kRuleImageWidth * kRuleImageHeight);
  if (!block) return 0;
  memcpy(block, bytes, (size_t)kRuleImageWidth * kRuleImageHeight);
  TakeRuleImage(block, block, name);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Surface access

static PlatformSurface* Surface(SlotId slot) { return slot >= 0 ? SlotSurface(slot) : nullptr; }

static PlatformRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return PlatformRect{l, t, r, b}; }

// Locked pixels of up to three surfaces, each distinct surface locked once, released together.
struct LockSet {
  PlatformSurface* s[3] = {};
  unsigned char* px[3] = {};
  int32_t pitch[3] = {};
  int owner[3] = {};  // this entry took the lock
  int n = 0;
  // Locks `surface` (in call order) unless an earlier entry holds it; 0 when it cannot be locked.
  int Add(PlatformSurface* surface) {
    if (!surface) return 0;
    for (int i = 0; i < n; i++)
      if (s[i] == surface) {
        s[n] = surface, px[n] = px[i], pitch[n] = pitch[i], owner[n] = 0, n++;
        return 1;
      }
    if (!PlatformLockSurface(surface, &px[n], &pitch[n])) return 0;
    s[n] = surface, owner[n] = 1, n++;
    return 1;
  }
  ~LockSet() {
    for (int i = n - 1; i >= 0; i--)
      if (owner[i]) PlatformUnlockSurface(s[i]);
  }
};

// The zoom's source rectangle on a W x H picture for zoom distance d (0 = whole picture, 32 = empty).
static PlatformRect ZoomRect(int32_t w, int32_t h, int32_t d) {
  int32_t left = (w >> 6) * d;
  int32_t top = (int32_t)((double)(uint32_t)h * 0.015625 * (double)d);
  return Rect(left, top, w - left, h - top);
}

// ---------------------------------------------------------------------------------------------------------
// Kernels made of copies and blends

int DrawTransZoomFade(SlotId dst, SlotId newScene, SlotId oldScene, SlotId work, int32_t step) {
  PlatformSurface *d = Surface(dst), *n = Surface(newScene), *w = Surface(work);
  if (!d || !n || !w || !Surface(oldScene)) return 0;
  int32_t z = 32 - (step < 0 ? 0 : step > 32 ? 32 : step);
  PlatformRect src = ZoomRect(d->width, d->height, z);
  PlatformRect whole = Rect(0, 0, d->width, d->height);
  if (!PlatformBlt(w, &whole, n, &src, 0)) return 0;  // at z = 32 the rectangle is empty
  BlendSurfaces(work, work, oldScene, 0, 0, 0, 0, 0, 0, 800, 600, (uint32_t)(8 * z), nullptr, 0);
  BlendSurfaces(dst, dst, work, 0, 0, 0, 0, 0, 0, 800, 600, (uint32_t)(256 - 8 * z), nullptr, 0);
  return 1;
}

int DrawTransLineNoise(int32_t step, SlotId dst, SlotId newScene, SlotId oldScene) {
  PlatformSurface* d = Surface(dst);
  if (!d || !Surface(newScene) || !Surface(oldScene)) return 0;
  int32_t s = step > 255 ? 255 : step;
  if (s <= 0) return 1;
  int32_t amp = s < 128 ? s : 256 - s;
  SlotId from = s < 128 ? oldScene : newScene;
  int32_t w = d->width, h = d->height;
  std::vector<BlitCommand> list((size_t)h + 1);
  std::vector<RectLTRB> rects((size_t)h * 2);
  for (int32_t y = 0; y < h; y++) {
    int32_t off = GameRandom() % amp - amp / 2;
    rects[2 * y] = RectLTRB{0, y, w, y + 1};
    rects[2 * y + 1] = RectLTRB{off, y, off + w, y + 1};
    list[y] = BlitCommand{dst, from, &rects[2 * y], &rects[2 * y + 1], 0};
  }
  list[h].destination = kSlotListEnd;
  RunBltFastList(list.data());
  return 1;
}

int DrawTransZoomRuleBlend(SlotId dst, SlotId a, SlotId b, SlotId work, int32_t step, const uint8_t* rule, int mode) {
  if (!rule) return 0;
  PlatformSurface *d = Surface(dst), *pa = Surface(a), *w = Surface(work);
  if (!d || !pa || !w || !Surface(b)) return 0;
  // The rule bytes weight the destination (the blend's second source): it must have their layout.
  if (d->width != kRuleImageWidth || d->height != kRuleImageHeight) return 0;
  int32_t z = step < 0 ? 0 : step > 32 ? 32 : step;
  if (mode == 0) z = 32 - z;
  PlatformRect src = ZoomRect(d->width, d->height, z);
  PlatformRect whole = Rect(0, 0, d->width, d->height);
  if (!PlatformBlt(w, &whole, pa, &src, 0)) return 0;
  BlendSurfaces(work, work, b, 0, 0, 0, 0, 0, 0, 800, 600, (uint32_t)(8 * z), nullptr, 0);
  BlendSurfaces(dst, work, dst, 0, 0, 0, 0, 0, 0, 800, 600, 0, rule, kBlendMask);
  return 1;
}

// The push along one axis: `length` is the width (horizontal) or the height (vertical) of the destination.
static int Push(int32_t s, SlotId dst, SlotId a, SlotId b, int vertical) {
  PlatformSurface *d = Surface(dst), *pa = Surface(a), *pb = Surface(b);
  if (!d || !pa || !pb) return 0;
  int32_t w = d->width, h = d->height, length = vertical ? h : w;
  if (s < 0) s = 0;
  if (s < length) {
    PlatformRect r = vertical ? Rect(0, s, w, h) : Rect(s, 0, w, h);
    if (!PlatformBltFast(d, 0, 0, pb, &r, 0)) return 0;
  }
  if (s != 0) {
    if (s > length) s = length;
    PlatformRect r = vertical ? Rect(0, 0, w, s) : Rect(0, 0, s, h);
    if (!PlatformBltFast(d, vertical ? 0 : w - s, vertical ? h - s : 0, pa, &r, 0)) return 0;
  }
  return 1;
}

int DrawTransPushHorizontal(int32_t s, SlotId dst, SlotId a, SlotId b) { return Push(s, dst, a, b, 0); }

int DrawTransPushVertical(int32_t s, SlotId dst, SlotId a, SlotId b) { return Push(s, dst, a, b, 1); }

// The column wave as the column copies would draw it (each column (x, top, x + 1, bottom) of the source
// stretched over the destination's height, a column the copy would refuse left as it was), walked row by
// row so that the destination is written along its rows.
template <int B, typename Offset>
static void WaveColumnRows(unsigned char* d, int32_t dp, const unsigned char* s, int32_t sp, int32_t h,
                           const std::vector<int32_t>& columns, const std::vector<int32_t>& top,
                           const std::vector<int32_t>& span) {
  size_t n = columns.size();
  // Column i reads source row top + floor(y * span / h) (span <= h); at[i] is the byte offset of its pixel
  // in row top.
  std::vector<Offset> at(n);
  std::vector<int32_t> r(n, 0);
  for (size_t i = 0; i < n; i++) at[i] = (Offset)((size_t)top[i] * sp + (size_t)columns[i] * B);
  // Every column present (the usual case): the destination pixels lie one after the other.
  int whole = n > 0 && columns[0] == 0 && columns[n - 1] == (int32_t)n - 1;
  const Offset pitch = (Offset)sp;
  if (h < 8192) {
    // floor(y * span / h) by a multiply, as the row wave's stretch does (exact below 8192 rows): no step
    // depends on the row before.
    uint64_t m = ((uint64_t)1 << 42) / (uint64_t)h + 1;
    std::vector<uint64_t> scale(n);
    for (size_t i = 0; i < n; i++) scale[i] = (uint64_t)span[i] * m;
    for (int32_t y = 0; y < h; y++) {
      unsigned char* row = d + (size_t)y * dp;
      for (size_t i = 0; i < n; i++) {
        Offset q = (Offset)(((uint64_t)y * scale[i]) >> 42);
        memcpy(row + (whole ? i : (size_t)columns[i]) * B, s + at[i] + q * pitch, B);
      }
    }
    return;
  }
  // Taller pictures: the row stepped by a remainder r[i], without branches.
  Offset* __restrict pat = at.data();
  int32_t* __restrict pr = r.data();
  const int32_t* __restrict pspan = span.data();
  for (int32_t y = 0; y < h; y++) {
    unsigned char* row = d + (size_t)y * dp;
    if (whole)
      for (size_t i = 0; i < n; i++) memcpy(row + i * B, s + pat[i], B);
    else
      for (size_t i = 0; i < n; i++) memcpy(row + (size_t)columns[i] * B, s + pat[i], B);
    for (size_t i = 0; i < n; i++) {
      int32_t next = pr[i] + pspan[i];
      Offset carry = (Offset)0 - (Offset)(next >= h);
      pat[i] += pitch & carry;
      pr[i] = next - (h & (int32_t)carry);
    }
  }
}

// The column wave with the narrowest byte offsets that reach every source pixel.
template <int B>
static void WaveColumnRowsAt(unsigned char* d, int32_t dp, const unsigned char* s, int32_t sp, int32_t sh,
                             int32_t h, const std::vector<int32_t>& columns, const std::vector<int32_t>& top,
                             const std::vector<int32_t>& span) {
  if ((uint64_t)sp * (uint64_t)sh < ((uint64_t)1 << 32))
    WaveColumnRows<B, uint32_t>(d, dp, s, sp, h, columns, top, span);
  else
    WaveColumnRows<B, size_t>(d, dp, s, sp, h, columns, top, span);
}

// Row y of the row wave on a w x h destination from a source sw wide: the source columns *left ..
// *left + *span - 1 stretched over the width; 0 when the row copy would refuse the row (left as it was).
static int WaveRowSpan(int32_t y, int32_t w, int32_t h, int32_t sw, int32_t amplitude, int32_t phase, int32_t* left,
                       int32_t* span) {
  double k = 6.283185307179586 / (double)h;
  int32_t off = (int32_t)(std::sin(((double)phase + (double)y) * k) * (double)amplitude) % w;
  int32_t l = off > 0 ? off : 0, right = w + off < w ? w + off : w;
  *left = l, *span = right - l;
  return *span > 0 && right <= sw;
}

// One row of the row wave: `span` source pixels from `src` stretched over the w pixels of `row` by point
// sampling (x * span / w, span <= w), stepping along the row without division.
template <int B>
static void WaveRowStretch(unsigned char* row, const unsigned char* src, int32_t w, int32_t span) {
  if (span == w) {
    memcpy(row, src, (size_t)w * B);
    return;
  }
  if (w < 8192) {
    // floor(x * span / w) by a multiply: with m = floor(2^42 / w) + 1 and n = x * span < w^2, n * m / 2^42
    // exceeds n / w by less than n / 2^42 < 1 / w, too little to reach the next whole number, and n * m
    // stays below 2^64. No step depends on the one before.
    uint64_t m = ((uint64_t)1 << 42) / (uint64_t)w + 1;
    for (int32_t x = 0; x < w; x++) {
      size_t q = (size_t)(((uint64_t)x * (uint64_t)span * m) >> 42);
      memcpy(row + (size_t)x * B, src + q * B, B);
    }
    return;
  }
  int32_t q = 0, r = 0;
  for (int32_t x = 0; x < w; x++) {
    memcpy(row + (size_t)x * B, src + (size_t)q * B, B);
    r += span;
    if (r >= w) r -= w, q++;  // span < w: at most one source pixel a step
  }
}

// The row wave as the row copies would draw it: each row (left, y, right, y + 1) of the source stretched
// over the destination's width, a row the copy would refuse left as it was.
template <int B>
static void WaveRowsAt(unsigned char* d, int32_t dp, const unsigned char* s, int32_t sp, int32_t w, int32_t h,
                       int32_t sw, int32_t sh, int32_t amplitude, int32_t phase) {
  for (int32_t y = 0; y < h && y < sh; y++) {
    int32_t left, span;
    if (!WaveRowSpan(y, w, h, sw, amplitude, phase, &left, &span)) continue;
    WaveRowStretch<B>(d + (size_t)y * dp, s + (size_t)y * sp + (size_t)left * B, w, span);
  }
}

static void WaveRows(PlatformSurface* d, PlatformSurface* s, int32_t amplitude, int32_t phase) {
  if (d->depth != s->depth) return;
  LockSet locks;
  if (!locks.Add(s) || !locks.Add(d)) return;
  int32_t w = d->width, h = d->height;
  switch (PlatformBytesPerPixel(d->depth)) {
    case 2: WaveRowsAt<2>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], w, h, s->width, s->height, amplitude, phase); break;
    case 3: WaveRowsAt<3>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], w, h, s->width, s->height, amplitude, phase); break;
    case 4: WaveRowsAt<4>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], w, h, s->width, s->height, amplitude, phase); break;
    default: break;
  }
}

static void WaveColumns(PlatformSurface* d, PlatformSurface* s, int32_t amplitude, int32_t phase) {
  if (d->depth != s->depth) return;
  int32_t w = d->width, h = d->height;
  double k = 6.283185307179586 / (double)w;
  std::vector<int32_t> columns, top, span;
  for (int32_t x = 0; x < w && x < s->width; x++) {
    int32_t off = (int32_t)(std::sin(((double)phase + (double)x) * k) * (double)amplitude) % h;
    int32_t t = off > 0 ? off : 0, b = h + off < h ? h + off : h;
    if (t >= b || b > s->height) continue;
    columns.push_back(x), top.push_back(t), span.push_back(b - t);
  }
  LockSet locks;
  if (!locks.Add(s) || !locks.Add(d)) return;
  switch (PlatformBytesPerPixel(d->depth)) {
    case 2: WaveColumnRowsAt<2>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], s->height, h, columns, top, span); break;
    case 3: WaveColumnRowsAt<3>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], s->height, h, columns, top, span); break;
    case 4: WaveColumnRowsAt<4>(locks.px[1], locks.pitch[1], locks.px[0], locks.pitch[0], s->height, h, columns, top, span); break;
    default: break;
  }
}

int DrawWaveDistort(SlotId dst, SlotId src, int direction, int32_t amplitude, int32_t phase) {
  PlatformSurface *d = Surface(dst), *s = Surface(src);
  if (!d || !s) return 0;
  int32_t w = d->width, h = d->height;
  if (direction == 0 && s != d) {
    WaveRows(d, s, amplitude, phase);
  } else if (direction == 0) {
    double k = 6.283185307179586 / (double)h;
    for (int32_t y = 0; y < h; y++) {
      int32_t off = (int32_t)(std::sin(((double)phase + (double)y) * k) * (double)amplitude) % w;
      PlatformRect from = Rect(off > 0 ? off : 0, y, w + off < w ? w + off : w, y + 1);
      PlatformRect to = Rect(0, y, w, y + 1);
      PlatformBlt(d, &to, s, &from, 0);
    }
  } else if (s == d) {
    double k = 6.283185307179586 / (double)w;
    for (int32_t x = 0; x < w; x++) {
      int32_t off = (int32_t)(std::sin(((double)phase + (double)x) * k) * (double)amplitude) % h;
      PlatformRect from = Rect(x, off > 0 ? off : 0, x + 1, h + off < h ? h + off : h);
      PlatformRect to = Rect(x, 0, x + 1, h);
      PlatformBlt(d, &to, s, &from, 0);
    }
  } else {
    WaveColumns(d, s, amplitude, phase);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Per-pixel kernels: one body per operation, instantiated for pixels of 2, 3 and 4 bytes.

template <int B>
static void ThresholdRows(unsigned char* d, int32_t dp, const unsigned char* n, int32_t np, const unsigned char* o,
                          int32_t op, const uint8_t* rule, int32_t w, int32_t h, int32_t threshold, int mode) {
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* r = rule + (size_t)y * kRuleImageWidth;
    unsigned char* drow = d + (size_t)y * dp;
    const unsigned char* nrow = n + (size_t)y * np;
    const unsigned char* orow = o + (size_t)y * op;
    for (int32_t x = 0; x < w; x++) {
      int takeNew = mode == 0 ? r[x] < threshold : r[x] > threshold;
      memcpy(drow + (size_t)x * B, (takeNew ? nrow : orow) + (size_t)x * B, B);
    }
  }
}

int DrawTransRuleThreshold(const uint8_t* rule, SlotId dst, SlotId newScene, SlotId oldScene, int32_t threshold,
                           int mode) {
  if (!rule) return 0;
  PlatformSurface *n = Surface(newScene), *o = Surface(oldScene), *d = Surface(dst);
  if (!n || !o || !d || n->depth != d->depth || o->depth != d->depth) return 0;
  LockSet locks;
  if (!locks.Add(n) || !locks.Add(o) || !locks.Add(d)) return 0;
  // The rule bytes cover 800 x 600; pixels beyond them or beyond either picture are left as they are.
  int32_t w = std::min({d->width, n->width, o->width, (int32_t)kRuleImageWidth});
  int32_t h = std::min({d->height, n->height, o->height, (int32_t)kRuleImageHeight});
  switch (PlatformBytesPerPixel(d->depth)) {
    case 2: ThresholdRows<2>(locks.px[2], locks.pitch[2], locks.px[0], locks.pitch[0], locks.px[1], locks.pitch[1], rule, w, h, threshold, mode); break;
    case 3: ThresholdRows<3>(locks.px[2], locks.pitch[2], locks.px[0], locks.pitch[0], locks.px[1], locks.pitch[1], rule, w, h, threshold, mode); break;
    case 4: ThresholdRows<4>(locks.px[2], locks.pitch[2], locks.px[0], locks.pitch[0], locks.px[1], locks.pitch[1], rule, w, h, threshold, mode); break;
    default: break;
  }
  return 1;
}

// Floor and ceiling of a / b for b > 0.
static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
static int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [*kb, *ke) to the k where lo <= a0 + step * k < hi (the result may be empty or inverted).
static void NarrowRange(int64_t a0, int64_t step, int64_t lo, int64_t hi, int64_t* kb, int64_t* ke) {
  if (step == 0) {
    if (a0 < lo || a0 >= hi) *ke = *kb;
  } else if (step > 0) {
    *kb = std::max(*kb, CeilDiv(lo - a0, step));
    *ke = std::min(*ke, CeilDiv(hi - a0, step));
  } else {
    *kb = std::max(*kb, FloorDiv(a0 - hi, -step) + 1);
    *ke = std::min(*ke, FloorDiv(a0 - lo, -step) + 1);
  }
}

// The rotation's geometry: destination and source sizes, the source's pixels and pitch, cosine and sine.
struct RotateJob {
  int32_t dw, dh;
  const unsigned char* s;
  int32_t sp, sw, sh;
  int32_t c, sn;
};

// Destination pixels tx .. tx + n - 1 of row y of the rotation, written to `row` (the first of them).
template <int B, int Wrap>
static void RotateSpan(unsigned char* row, int32_t y, int32_t tx, int32_t n, const RotateJob& j) {
  static const unsigned char kBlack[4] = {0, 0, 0, 0};
  const unsigned char* s = j.s;
  int32_t sp = j.sp, sw = j.sw, sh = j.sh, c = j.c, sn = j.sn;
  int32_t dy = y - j.dh / 2, dx = tx - j.dw / 2;
  int32_t u = dx * c - dy * sn;  // x numerator, advancing by c per pixel
  int32_t v = dx * sn + dy * c;  // y numerator, advancing by sn per pixel
  if (!Wrap) {
    // The pixels whose source lies inside form one run: black before and after it, no tests within.
    // sx = (u >> 10) + sw / 2 lies in 0..sw - 1 exactly when -(sw / 2) * 1024 <= u < (sw - sw / 2) * 1024.
    int64_t kb = 0, ke = n;
    NarrowRange(u, c, -(int64_t)(sw / 2) * 1024, (int64_t)(sw - sw / 2) * 1024, &kb, &ke);
    NarrowRange(v, sn, -(int64_t)(sh / 2) * 1024, (int64_t)(sh - sh / 2) * 1024, &kb, &ke);
    kb = std::clamp<int64_t>(kb, 0, n);
    ke = std::clamp<int64_t>(ke, kb, n);
    memset(row, 0, (size_t)kb * B);
    const unsigned char* base = s + (size_t)(sh / 2) * sp + (size_t)(sw / 2) * B;
    int32_t uu = u + (int32_t)kb * c, vv = v + (int32_t)kb * sn;
    for (int64_t k = kb; k < ke; k++, uu += c, vv += sn)
      memcpy(row + (size_t)k * B, base + (ptrdiff_t)(vv >> 10) * sp + (ptrdiff_t)(uu >> 10) * B, B);
    memset(row + (size_t)ke * B, 0, (size_t)(n - ke) * B);
    return;
  }
  for (int32_t k = 0; k < n; k++, u += c, v += sn) {
    int32_t sx = (u >> 10) + sw / 2, sy = (v >> 10) + sh / 2;
    if (sx < 0) sx += sw;
    if (sx >= sw) sx -= sw;
    if (sy < 0) sy += sh;
    if (sy >= sh) sy -= sh;
    const unsigned char* p =
        (uint32_t)sx < (uint32_t)sw && (uint32_t)sy < (uint32_t)sh ? s + (size_t)sy * sp + (size_t)sx * B : kBlack;
    memcpy(row + (size_t)k * B, p, B);
  }
}

#if BRC_VECTOR_X86
// The AVX2 body of the rotation's span at 4 bytes a pixel (source pitch a multiple of 4): eight destination
// pixels a step, their source pixels gathered; the plain body defines the result, and this one gives the
// same bytes.
__attribute__((target("avx2"), always_inline)) static inline void RotateSpan32Avx2(unsigned char* row, int32_t y, int32_t tx, int32_t n,
                                                             const RotateJob& j, int wrap) {
  const unsigned char* s = j.s;
  int32_t sp = j.sp, sw = j.sw, sh = j.sh, c = j.c, sn = j.sn;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i cStep = _mm256_set1_epi32(8 * c), sStep = _mm256_set1_epi32(8 * sn);
  const __m256i pitch = _mm256_set1_epi32(sp / 4);
  const __m256i vsw = _mm256_set1_epi32(sw), vsh = _mm256_set1_epi32(sh);
  const __m256i cx = _mm256_set1_epi32(sw / 2), cy = _mm256_set1_epi32(sh / 2);
  const __m256i zero = _mm256_setzero_si256(), minus1 = _mm256_set1_epi32(-1);
  int32_t dy = y - j.dh / 2, dx = tx - j.dw / 2;
  int32_t u = dx * c - dy * sn, v = dx * sn + dy * c;
  int64_t kb = 0, ke = n;
  if (!wrap) {
    NarrowRange(u, c, -(int64_t)(sw / 2) * 1024, (int64_t)(sw - sw / 2) * 1024, &kb, &ke);
    NarrowRange(v, sn, -(int64_t)(sh / 2) * 1024, (int64_t)(sh - sh / 2) * 1024, &kb, &ke);
    kb = std::clamp<int64_t>(kb, 0, n);
    ke = std::clamp<int64_t>(ke, kb, n);
    memset(row, 0, (size_t)kb * 4);
    memset(row + (size_t)ke * 4, 0, (size_t)(n - ke) * 4);
  }
  int32_t k = (int32_t)kb;
  __m256i vu = _mm256_add_epi32(_mm256_set1_epi32(u + k * c), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(c)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v + k * sn), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(sn)));
  for (; k + 8 <= ke; k += 8, vu = _mm256_add_epi32(vu, cStep), vv = _mm256_add_epi32(vv, sStep)) {
    __m256i sx = _mm256_add_epi32(_mm256_srai_epi32(vu, 10), cx);
    __m256i sy = _mm256_add_epi32(_mm256_srai_epi32(vv, 10), cy);
    __m256i px;
    if (!wrap) {
      __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(sy, pitch), sx);
      px = _mm256_i32gather_epi32((const int*)s, idx, 4);
    } else {
      // Once back from each side, then the pixels still outside are black.
      sx = _mm256_add_epi32(sx, _mm256_and_si256(_mm256_cmpgt_epi32(zero, sx), vsw));
      sx = _mm256_sub_epi32(sx, _mm256_and_si256(_mm256_cmpgt_epi32(sx, _mm256_add_epi32(vsw, minus1)), vsw));
      sy = _mm256_add_epi32(sy, _mm256_and_si256(_mm256_cmpgt_epi32(zero, sy), vsh));
      sy = _mm256_sub_epi32(sy, _mm256_and_si256(_mm256_cmpgt_epi32(sy, _mm256_add_epi32(vsh, minus1)), vsh));
      __m256i in = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(sx, minus1), _mm256_cmpgt_epi32(vsw, sx)),
                                    _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus1), _mm256_cmpgt_epi32(vsh, sy)));
      __m256i idx = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(sy, pitch), sx), in);
      px = _mm256_mask_i32gather_epi32(zero, (const int*)s, idx, in, 4);
    }
    _mm256_storeu_si256((__m256i*)(row + (size_t)k * 4), px);
  }
  // The last pixels of the run by the plain rule.
  int32_t uu = u + k * c, vv2 = v + k * sn;
  for (; k < ke; k++, uu += c, vv2 += sn) {
    int32_t sx = (uu >> 10) + sw / 2, sy = (vv2 >> 10) + sh / 2;
    if (wrap) {
      if (sx < 0) sx += sw;
      if (sx >= sw) sx -= sw;
      if (sy < 0) sy += sh;
      if (sy >= sh) sy -= sh;
    }
    uint32_t p = 0;
    if ((uint32_t)sx < (uint32_t)sw && (uint32_t)sy < (uint32_t)sh) memcpy(&p, s + (size_t)sy * sp + (size_t)sx * 4, 4);
    memcpy(row + (size_t)k * 4, &p, 4);
  }
}

static int RotateAvx2Usable() {
  static int usable = -1;
  if (usable < 0) usable = CpuHasAvx2();
  return usable && DisplayCpuFlags.mmxUsable;
}

// `rows` spans of the AVX2 body, rows y0 .. y0 + rows - 1, the first written at `first`, the next ones
// `pitch` bytes apart.
__attribute__((target("avx2"))) static void RotateBlock32Avx2(unsigned char* first, int32_t pitch, int32_t y0,
                                                             int32_t rows, int32_t tx, int32_t n, const RotateJob& j,
                                                             int wrap) {
  for (int32_t k = 0; k < rows; k++) RotateSpan32Avx2(first + (ptrdiff_t)k * pitch, y0 + k, tx, n, j, wrap);
}
#endif

template <int B, int Wrap>
static void RotateBlock(unsigned char* first, int32_t pitch, int32_t y0, int32_t rows, int32_t tx, int32_t n,
                        const RotateJob& j) {
  for (int32_t k = 0; k < rows; k++) RotateSpan<B, Wrap>(first + (ptrdiff_t)k * pitch, y0 + k, tx, n, j);
}

// Destination pixels tx .. tx + n - 1 of rows y0 .. y0 + rows - 1 of the rotation (B bytes a pixel), by the
// body this processor and depth take: the first row written at `first`, the next ones `pitch` bytes apart.
static void RotateBlockAt(int32_t B, unsigned char* first, int32_t pitch, int32_t y0, int32_t rows, int32_t tx,
                          int32_t n, const RotateJob& j, int wrap) {
#if BRC_VECTOR_X86
  if (B == 4 && j.sp % 4 == 0 && RotateAvx2Usable()) return RotateBlock32Avx2(first, pitch, y0, rows, tx, n, j, wrap);
#endif
  switch (B * 2 + (wrap ? 1 : 0)) {
    case 4: RotateBlock<2, 0>(first, pitch, y0, rows, tx, n, j); break;
    case 5: RotateBlock<2, 1>(first, pitch, y0, rows, tx, n, j); break;
    case 6: RotateBlock<3, 0>(first, pitch, y0, rows, tx, n, j); break;
    case 7: RotateBlock<3, 1>(first, pitch, y0, rows, tx, n, j); break;
    case 8: RotateBlock<4, 0>(first, pitch, y0, rows, tx, n, j); break;
    case 9: RotateBlock<4, 1>(first, pitch, y0, rows, tx, n, j); break;
    default: break;
  }
}

static RotateJob MakeRotateJob(PlatformSurface* d, PlatformSurface* s, const unsigned char* px, int32_t pitch,
                               int32_t angle) {
  double theta = (double)angle * 0.017453292519943295;
  return RotateJob{d->width, d->height, px, pitch, s->width, s->height, (int32_t)(std::cos(theta) * 1024.0),
                   (int32_t)(std::sin(theta) * 1024.0)};
}

int RotateSurface(SlotId dst, SlotId src, int32_t angle, int wrap) {
  PlatformSurface *s = Surface(src), *d = Surface(dst);
  if (!s || !d || s == d || s->depth != d->depth) return 0;
  LockSet locks;
  if (!locks.Add(s) || !locks.Add(d)) return 0;
  RotateJob j = MakeRotateJob(d, s, locks.px[0], locks.pitch[0], angle);
  int32_t B = PlatformBytesPerPixel(d->depth);
  if (B < 2 || B > 4) return 1;
  // Over the source's size, as far as the destination reaches; in tiles, so that the source pixels a tile
  // reads (a turned square) stay in the cache.
  int32_t w = std::min(s->width, d->width), h = std::min(s->height, d->height);
  const int32_t kTile = 64;
  for (int32_t ty = 0; ty < h; ty += kTile)
    for (int32_t tx = 0; tx < w; tx += kTile)
      RotateBlockAt(B, locks.px[1] + (size_t)ty * locks.pitch[1] + (size_t)tx * B, locks.pitch[1], ty,
                    std::min(kTile, h - ty), tx, std::min(kTile, w - tx), j, wrap);
  return 1;
}

// The row wave of one row held in a buffer (the pixels left .. left + span - 1 of the waved picture's row).
static void WaveRowStretchAt(int32_t B, unsigned char* row, const unsigned char* src, int32_t w, int32_t span) {
  switch (B) {
    case 2: WaveRowStretch<2>(row, src, w, span); break;
    case 3: WaveRowStretch<3>(row, src, w, span); break;
    case 4: WaveRowStretch<4>(row, src, w, span); break;
    default: break;
  }
}

int DrawRotatedMix(SlotId dst, SlotId a, int32_t angleA, SlotId b, int32_t angleB, int wrap, uint32_t alpha,
                   int wave, int32_t amplitude, int32_t phase) {
  PlatformSurface *d = Surface(dst), *pa = Surface(a), *pb = Surface(b);
  if (!d || !pa || !pb || d == pa || d == pb) return 0;
  if (pa->width != d->width || pb->width != d->width || pa->height != d->height || pb->height != d->height ||
      pa->depth != d->depth || pb->depth != d->depth)
    return 0;
  int32_t B = PlatformBytesPerPixel(d->depth);
  if (B < 2 || B > 4) return 0;
  LockSet locks;
  if (!locks.Add(pa) || !locks.Add(pb) || !locks.Add(d)) return 0;
  int32_t w = d->width, h = d->height;
  RotateJob ja = MakeRotateJob(d, pa, locks.px[0], locks.pitch[0], angleA);
  RotateJob jb = MakeRotateJob(d, pb, locks.px[1], locks.pitch[1], angleB);
  // Row buffers: the two rotated rows and, for the wave, their mix.
  std::vector<unsigned char> rows((size_t)w * B * 3);
  unsigned char *ra = rows.data(), *rb = ra + (size_t)w * B, *mix = rb + (size_t)w * B;
  BlendJob job{};
  job.src1 = ra, job.src2 = rb;
  job.dstPitch = job.src1Pitch = job.src2Pitch = w * B;
  job.height = 1;
  job.alpha = alpha > 256 ? 256 : alpha;
  job.depth = d->depth;
  job.format = &DisplayPixelFormat;
  for (int32_t y = 0; y < h; y++) {
    unsigned char* out = locks.px[2] + (size_t)y * locks.pitch[2];
    // Only the pixels the wave reads of this row are made.
    int32_t left = 0, span = w;
    if (wave && !WaveRowSpan(y, w, h, w, amplitude, phase, &left, &span)) continue;
    RotateBlockAt(B, ra, 0, y, 1, left, span, ja, wrap);
    RotateBlockAt(B, rb, 0, y, 1, left, span, jb, wrap);
    job.dst = wave ? mix : out;
    job.width = span;
    BlendRows(&job);
    if (wave) WaveRowStretchAt(B, out, mix, w, span);
  }
  return 1;
}
