// Zoom rectangles, zoom animations, the zoomed layers' part of the composition and the zoom opcodes.
#include "stage/zoom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "display/stretch.h"
#include "display/surfutil.h"

StageZoomRecord StageZoom;

// The scaled masks of layers 1..3 (index 0 unused), laid out like their scaled surfaces 923..925.
static StageLayerMask s_scaledMasks[kStageLayerCount];

enum { kCentreX = kStageWidth / 2, kCentreY = kStageHeight / 2 };

// Coordinates far beyond any surface are refused before they reach integer arithmetic: the records may come
// from a save file and the factors from a script.
static const double kCoordinateLimit = 1 << 28;

// trunc(v) toward zero into *out; 0 for a value outside the coordinate limit (or not a number).
static int Trunc(double v, int32_t* out) {
  if (!(v > -kCoordinateLimit && v < kCoordinateLimit)) return 0;
  *out = (int32_t)v;
  return 1;
}

static int RectInLimits(const RectLTRB& r) {
  const int32_t k = (int32_t)kCoordinateLimit;
  return r.left > -k && r.left < k && r.top > -k && r.top < k && r.right > -k && r.right < k && r.bottom > -k &&
         r.bottom < k;
}

static void FreeScaledMask(int layer) {
  free(s_scaledMasks[layer].raw);
  memset(&s_scaledMasks[layer], 0, sizeof s_scaledMasks[layer]);
}

void ResetZoom() {
  for (int i = 0; i < kStageLayerCount; i++) FreeScaledMask(i);
  memset(&StageZoom, 0, sizeof StageZoom);
  StageZoom.originX = StageZoom.bgCentreX = StageZoom.secondCentreX = kCentreX;
  StageZoom.originY = StageZoom.bgCentreY = StageZoom.secondCentreY = kCentreY;
}

void SetScreenZoomRect(double z, int32_t cx, int32_t cy) {
  StageLayerRecord& bg = StageLayer[0];
  const RectLTRB s = bg.src;
  bg.zoomRectValid = 0;
  if (!RectInLimits(s) || cx <= -kCoordinateLimit || cx >= kCoordinateLimit || cy <= -kCoordinateLimit ||
      cy >= kCoordinateLimit)
    return;
  // 1. The source scaled by z; its size.
  int32_t sl, st, sr, sb;
  if (!Trunc(s.left * z, &sl) || !Trunc(s.top * z, &st) || !Trunc(s.right * z, &sr) || !Trunc(s.bottom * z, &sb))
    return;
  int64_t ws = (int64_t)sr - sl, hs = (int64_t)sb - st;
  if (ws <= 0 || hs <= 0) return;
  // 2. The part of the view that fills the scene: about 800 / z by 600 / z.
  int32_t zw, zh;
  if (!Trunc((double)kStageWidth / (double)ws * (double)(s.right - s.left), &zw) ||
      !Trunc((double)kStageHeight / (double)hs * (double)(s.bottom - s.top), &zh))
    return;
  if (zw <= 0 || zh <= 0) return;
  // 3. Around the centre. The centre is measured from the view's top-left corner, and the unzoomed
  // background (slot 918) holds the view at (0, 0): the rectangle is kept in the view's coordinates.
  int64_t left = (int64_t)cx - (zw >> 1), top = (int64_t)cy - (zh >> 1);
  int64_t right = left + zw, bottom = top + zh;
  // 4. Pushed inside the view, then cut to it (a factor below 1 asks for more than the view holds).
  const int64_t vw = kStageWidth, vh = kStageHeight;
  if (left < 0) left = 0, right = zw;
  if (top < 0) top = 0, bottom = zh;
  if (right > vw) left -= right - vw, right = vw;
  if (bottom >= vh) top -= bottom - vh, bottom = vh;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  bg.zoomSrc = RectLTRB{(int32_t)left, (int32_t)top, (int32_t)right, (int32_t)bottom};
  // 5. Onto the whole scene.
  bg.zoomDst = RectLTRB{0, 0, kStageWidth, kStageHeight};
  bg.zoomRectValid = 1;
}

// Win32's IntersectRect: empty (0) when either rectangle is empty or they do not overlap.
static int IntersectRects(RectLTRB* out, const RectLTRB& a, const RectLTRB& b) {
  if (a.left >= a.right || a.top >= a.bottom || b.left >= b.right || b.top >= b.bottom) return 0;
  RectLTRB r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
             a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  *out = r;
  return 1;
}

void SetLayerZoomRect(int sprite, double z) {
  if (sprite < 0 || sprite > 2) return;
  StageLayerRecord& l = StageLayer[sprite + 1];
  const RectLTRB s = l.src, d = l.dst;
  l.zoomRectValid = 0;
  l.zoomSrc = s;
  if (!RectInLimits(s) || !RectInLimits(d)) return;
  // 1. The scaled size.
  int32_t sl, st, sr, sb;
  if (!Trunc(s.left * z, &sl) || !Trunc(s.top * z, &st) || !Trunc(s.right * z, &sr) || !Trunc(s.bottom * z, &sb))
    return;
  int32_t w = sr - sl, h = sb - st;
  // 2. Where it lands: the corner moves away from the origin in proportion, or the size centres on dst.
  int32_t left, top;
  if (StageZoom.anchor == 1) {
    double ox = (double)d.left - StageZoom.originX, oy = (double)d.top - StageZoom.originY;
    int32_t mx, my;
    if (!Trunc(ox - ox * z, &mx) || !Trunc(oy - oy * z, &my)) return;
    left = d.left - mx;
    top = d.top - my;
  } else {
    left = d.left + ((d.right - d.left) >> 1) - (w >> 1);
    top = d.top + ((d.bottom - d.top) >> 1) - (h >> 1);
  }
  RectLTRB zr{left, top, left + w, top + h};
  if (!RectInLimits(zr)) return;
  // 3. Clipped to the scene.
  RectLTRB v;
  if (!IntersectRects(&v, zr, RectLTRB{0, 0, kStageWidth, kStageHeight})) return;
  // 4. The source cut in proportion to what the clipping took.
  double sw = s.right - s.left, sh = s.bottom - s.top, zw = zr.right - zr.left, zh = zr.bottom - zr.top;
  RectLTRB src = s;
  if (v.left != zr.left) src.left = s.left + (int32_t)((double)(v.left - zr.left) / zw * sw);
  if (v.top != zr.top) src.top = s.top + (int32_t)((double)(v.top - zr.top) / zh * sh);
  if (v.right != zr.right) src.right = s.right - (int32_t)((double)(zr.right - v.right) / zw * sw);
  if (v.bottom != zr.bottom) src.bottom = s.bottom - (int32_t)((double)(zr.bottom - v.bottom) / zh * sh);
  l.zoomSrc = src;
  // 5.
  l.zoomDst = v;
  l.zoomRectValid = 1;
}

void ClearSpriteZoom(int layer) {
  if (layer < 1 || layer >= kStageLayerCount) return;
  StageLayer[layer].zoom = 1.0;
  StageLayer[layer].zoomOn = 0;
  FreeScaledMask(layer);
  ReleaseSlot(kSlotBgZoomed + layer);
}

int ZoomAnimationRunning() { return StageZoom.animating != 0; }

void StartZoomAnimations(uint32_t now) {
  StageZoom.animating = 1;
  StageZoom.start = now;
}

void StepZoomLayers(uint32_t now) {
  uint32_t elapsed = now - StageZoom.start;
  int any = 0;
  for (int i = 0; i < kStageLayerCount; i++) {
    StageLayerRecord& l = StageLayer[i];
    if (!l.zoomAnimOn) continue;
    // a. The factor at this time; a hidden layer reaches its target at once.
    if (l.visible && elapsed < l.zoomAnimTime) {
      l.zoom = l.zoomAnimStart + (l.zoomAnimTarget - l.zoomAnimStart) * ((double)elapsed / (double)l.zoomAnimTime);
      any = 1;
    } else {
      l.zoom = l.zoomAnimTarget;
      l.zoomAnimOn = 0;
    }
    if (l.zoom == 1.0) {
      // b. Back at the natural size.
      if (i == 0) {
        l.zoomOn = 0;
        StageZoom.bgCentreX = kCentreX, StageZoom.bgCentreY = kCentreY;
      } else {
        ClearSpriteZoom(i);
      }
      continue;
    }
    // c. The background's centre glides from the middle toward the second centre, which it reaches at the
    // larger of the two factors.
    l.zoomOn = 1;
    if (i == 0) {
      double m = (l.zoomAnimStart > l.zoomAnimTarget ? l.zoomAnimStart : l.zoomAnimTarget) - 1.0;
      int32_t ux = 0, uy = 0, gx = 0, gy = 0;
      // The second centre may be anything a save holds: its distance from the middle is taken in 64 bits.
      if (m != 0 && (!Trunc(((int64_t)StageZoom.secondCentreX - kCentreX) * (1.0 / m), &ux) ||
                     !Trunc(((int64_t)StageZoom.secondCentreY - kCentreY) * (1.0 / m), &uy)))
        ux = uy = 0;
      if (!Trunc(ux * (l.zoom - 1.0), &gx) || !Trunc(uy * (l.zoom - 1.0), &gy)) gx = gy = 0;
      StageZoom.bgCentreX = kCentreX + gx;
      StageZoom.bgCentreY = kCentreY + gy;
      SetScreenZoomRect(l.zoom, StageZoom.bgCentreX, StageZoom.bgCentreY);
    } else {
      SetLayerZoomRect(i - 1, l.zoom);
    }
    // d.
    if (l.zoomRectValid) l.zoomDirty = 1;
  }
  if (!any) StageZoom.animating = 0;
}

void RefreshZoomRectsAfterScroll(int backgroundMoved) {
  for (int i = 0; i < kStageLayerCount; i++) {
    StageLayerRecord& l = StageLayer[i];
    if (!l.zoomOn) continue;
    RectLTRB before = l.zoomSrc;
    if (i == 0)
      SetScreenZoomRect(l.zoom, StageZoom.bgCentreX, StageZoom.bgCentreY);
    else
      SetLayerZoomRect(i - 1, l.zoom);
    int changed = memcmp(&before, &l.zoomSrc, sizeof before) != 0 || (i == 0 && backgroundMoved);
    if (l.zoomRectValid && changed) l.zoomDirty = 1;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Composition

SlotId ZoomBackgroundTarget(SlotId scene) {
  if (!StageLayer[0].zoomOn) return scene;
  return CreateSlotSurface(kSlotBgUnzoomed, kStageWidth, kStageHeight) ? (SlotId)kSlotBgUnzoomed : scene;
}

// One opaque copy of `rect` of `from` onto the same place of `to`.
static void CopyRect(SlotId to, SlotId from, const RectLTRB& rect) {
  BlitCommand list[2] = {{to, from, &rect, &rect, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
}

// A rectangle that is not empty and lies inside the scene (and so inside slots 918 and 922).
static int InsideScene(const RectLTRB& r) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= kStageWidth &&
         r.bottom <= kStageHeight;
}

void DrawZoomedBackground(SlotId scene) {
  StageLayerRecord& bg = StageLayer[0];
  if (!SlotSurface(kSlotBgUnzoomed) || !CreateSlotSurface(kSlotBgZoomed, kStageWidth, kStageHeight)) return;
  // Rectangles that are not valid (a factor of 0 or less from an animation, or a save file's record that
  // reaches outside the scene) show the background unzoomed: the stretch is never handed them.
  int usable = bg.zoomRectValid && InsideScene(bg.zoomSrc) && InsideScene(bg.zoomDst);
  if (bg.zoomDirty && usable)
    StretchSurfaceById(kSlotBgZoomed, kSlotBgUnzoomed, &bg.zoomDst, &bg.zoomSrc, nullptr, nullptr,
                       Settings.UseFilt != 0, 0);
  bg.zoomDirty = 0;
  if (!bg.visible) return;
  CopyRect(scene, usable ? (SlotId)kSlotBgZoomed : (SlotId)kSlotBgUnzoomed, bg.dst);
}

const StageLayerMask* ZoomedLayerMask(int layer) {
  if (layer < 1 || layer >= kStageLayerCount || !s_scaledMasks[layer].bytes) return nullptr;
  return &s_scaledMasks[layer];
}

void BlendZoomedSprite(int layer, SlotId work, SlotId scene) {
  if (layer < 1 || layer >= kStageLayerCount) return;
  StageLayerRecord& l = StageLayer[layer];
  const StageLayerMask& m = StageLayerMasks[layer];
  if (!l.zoomRectValid || !m.bytes) return;
  const RectLTRB d = l.zoomDst, zs = l.zoomSrc;
  // The size in 64 bits: a saved destination may span more than 32 bits hold.
  int64_t dw = (int64_t)d.right - d.left, dh = (int64_t)d.bottom - d.top;
  if (dw <= 0 || dh <= 0 || dw > kStageWidth || dh > kStageHeight) return;
  int32_t w = (int32_t)dw, h = (int32_t)dh;
  // The scaled part must lie inside the composed layer (its mask's size).
  if (zs.left < 0 || zs.top < 0 || zs.right > m.width || zs.bottom > m.height || zs.left >= zs.right ||
      zs.top >= zs.bottom)
    return;
  SlotId scaled = kSlotBgZoomed + layer;
  StageLayerMask& sm = s_scaledMasks[layer];
  int32_t sw = 0, sh = 0;
  // Rebuilt when asked, and whenever the destination's size no longer matches what was scaled (a scroll
  // can change the clipped size without changing the source): the blend never reads past the scaled mask.
  int fits = sm.bytes && sm.width == w && sm.height == h && GetSurfaceSize(scaled, &sw, &sh) && sw == w && sh == h;
  if (l.zoomDirty || !fits) {
    FreeScaledMask(layer);
    if (!CreateSlotSurface(scaled, w, h)) return;
    uint8_t* raw = (uint8_t*)calloc((size_t)w * h + 7, 1);  // a failed stretch leaves it clear: nothing shows
    if (!raw) return;
    sm = StageLayerMask{raw, (uint8_t*)(((uintptr_t)raw + 7) & ~(uintptr_t)7), w, h};
    RectLTRB to{0, 0, w, h};
    StretchSurfaceById(scaled, work, &to, &zs, sm.bytes, m.bytes, Settings.UseFilt != 0, 0);
    l.zoomDirty = 0;
  }
  BlendSurfaces(scene, scene, scaled, d.left, d.top, d.left, d.top, 0, 0, w, h, 0, sm.bytes,
                l.additive ? (kBlendMask | kBlendAdd) : kBlendMask);
}

// ---------------------------------------------------------------------------------------------------------
// Opcodes

void StageSpriteZoom(int sprite, int32_t percent) {
  double z = percent * 0.01;
  SetLayerZoomRect(sprite, z);
  StageLayerRecord& l = StageLayer[sprite + 1];
  if (l.zoomRectValid && z != 1.0) {
    l.zoom = z;
    l.zoomOn = 1;
    l.zoomDirty = 1;
  } else {
    ClearSpriteZoom(sprite + 1);
  }
}

void StageZoomOrigin(int32_t x, int32_t y) {
  StageZoom.originX = x;
  StageZoom.originY = y;
  for (int i = 1; i < kStageLayerCount; i++) {
    StageLayerRecord& l = StageLayer[i];
    if (!l.visible || !l.zoomOn) continue;
    SetLayerZoomRect(i - 1, l.zoom);
    l.zoomDirty = 1;
  }
}

void StageZoomAnchor(int32_t anchor) { StageZoom.anchor = (uint32_t)anchor; }

int StageBgZoom(int32_t percent, int32_t x, int32_t y) {
  double z = percent * 0.01;
  int accepted = z >= 1.0;
  if (!accepted) z = 1.0;
  StageLayerRecord& bg = StageLayer[0];
  // The rectangle is taken about the current centre; the new one counts from the next recomputation (a
  // scroll or the zoom animation).
  SetScreenZoomRect(z, StageZoom.bgCentreX, StageZoom.bgCentreY);
  if (bg.zoomRectValid && z != 1.0) {
    bg.zoom = z;
    bg.zoomOn = 1;
    bg.zoomDirty = 1;
    StageZoom.bgCentreX = StageZoom.secondCentreX = x;
    StageZoom.bgCentreY = StageZoom.secondCentreY = y;
  } else {
    bg.zoom = 1.0;
    bg.zoomOn = 0;
    StageZoom.bgCentreX = StageZoom.secondCentreX = kCentreX;
    StageZoom.bgCentreY = StageZoom.secondCentreY = kCentreY;
  }
  return accepted;
}

void StageZoomCentre(int32_t x, int32_t y) {
  StageZoom.secondCentreX = x;
  StageZoom.secondCentreY = y;
}

void StageZoomSet(int layer, int32_t percent, int32_t ms) {
  if (layer < 0 || layer >= kStageLayerCount) return;
  StageLayerRecord& l = StageLayer[layer];
  l.zoomAnimOn = ms != 0;
  l.zoomAnimStart = l.zoom;
  l.zoomAnimTarget = percent * 0.01;
  l.zoomAnimTime = (uint32_t)ms;
}
