// Stage records, scene composition, layer scrolls and the rebuild after a display reload.
#include "stage/stage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/framedraw.h"
#include "display/blend.h"
#include "display/pixelformat.h"
#include "display/surfutil.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "script/records.h"
#include "script/variables.h"
#include "screens/mail.h"
#include "screens/msgwindow.h"
#include "screens/saveload.h"
#include "stage/screenfx.h"
#include "stage/special.h"
#include "stage/transition.h"
#include "stage/zoom.h"

StageLayerRecord StageLayer[kStageLayerCount];
StageLayerMask StageLayerMasks[kStageLayerCount];
PictureLayerRecord PictureLayer;
StageScrollRecord StageScroll;

SlotId StageLayerPictureSlot(int layer) {
  static const SlotId kBase[kStageLayerCount] = {kSlotBgPicture, 110, 211, 312};
  return layer >= 0 && layer < kStageLayerCount ? kBase[layer] : -1;
}

void FreeStageLayerMask(int layer) {
  if (layer < 0 || layer >= kStageLayerCount) return;
  free(StageLayerMasks[layer].raw);
  memset(&StageLayerMasks[layer], 0, sizeof StageLayerMasks[layer]);
}

void ResetStage() {
  for (int i = 0; i < kStageLayerCount; i++) FreeStageLayerMask(i);
  ResetAnimations();
  FreeRuleImage();
  memset(RuleAlphaMap, 0, sizeof RuleAlphaMap);
  ResetZoom();
  ResetScreenEffects();
  memset(StageLayer, 0, sizeof StageLayer);
  for (auto& l : StageLayer) l.zoom = 1.0;
  memset(&PictureLayer, 0, sizeof PictureLayer);
  memset(&StageScroll, 0, sizeof StageScroll);
  memset(&TransitionState, 0, sizeof TransitionState);
  memset(&LiveSpriteFlags, 0, sizeof LiveSpriteFlags);
  TransitionState.shown = kSceneSlotA;
  TransitionState.newScene = kSceneSlotB;
}

void SwapScenes() {
  uint32_t next = TransitionState.newScene;
  TransitionState.newScene = next == kSceneSlotA ? kSceneSlotB : kSceneSlotA;
  TransitionState.shown = next;
}

// The slot's recorded size, or 0 x 0 for an empty slot.
static int SlotExtent(SlotId slot, int32_t* w, int32_t* h) {
  if (slot < 0 || slot >= kSlotCount || !SlotSurface(slot) || !SlotSizes[slot].inUse) return 0;
  *w = (int32_t)SlotSizes[slot].width;
  *h = (int32_t)SlotSizes[slot].height;
  return 1;
}

// Records come back from save files as they were stored: coordinates far outside any surface are refused
// before any arithmetic on them, so that nothing overflows.
static int RectSane(const RectLTRB& r) {
  const int32_t k = 1 << 20;
  return r.left > -k && r.left < k && r.top > -k && r.top < k && r.right > -k && r.right < k && r.bottom > -k &&
         r.bottom < k;
}

static int32_t AddClamped(int32_t a, int32_t b) { return ClampCoordinate((int64_t)a + b); }

enum { kListRoom = 104 };  // the picture, up to 100 animation parts, the end record

// The background into T: the part of the picture its source rectangle shows, placed at its destination.
// Where the source reaches past the picture (a scroll beyond its edge) the scene stays black.
static void ComposeBackground(SlotId t) {
  const StageLayerRecord& bg = StageLayer[0];
  SlotId pic = StageLayerPictureSlot(0);
  int32_t pw, ph;
  RectLTRB src = bg.src, dst = bg.dst;
  if (!RectSane(src) || !RectSane(dst)) {
    FillSurface(SlotSurface(t), 0);
    return;
  }
  int inside = SlotExtent(pic, &pw, &ph) && src.left >= 0 && src.top >= 0 && src.right <= pw && src.bottom <= ph;
  if (!inside) {
    FillSurface(SlotSurface(t), 0);
    if (!SlotExtent(pic, &pw, &ph)) return;
    // Clip the source to the picture and move the destination with it.
    if (src.left < 0) dst.left -= src.left, src.left = 0;
    if (src.top < 0) dst.top -= src.top, src.top = 0;
    if (src.right > pw) src.right = pw;
    if (src.bottom > ph) src.bottom = ph;
    if (src.left >= src.right || src.top >= src.bottom) return;
  }
  dst.right = dst.left + (src.right - src.left);
  dst.bottom = dst.top + (src.bottom - src.top);
  BlitCommand list[kListRoom];
  RectLTRB srcRects[kListRoom], dstRects[kListRoom];
  list[0] = BlitCommand{t, pic, &src, &dst, 0};
  int n = 1;
  n += StageAnimationPartCommands(0, t, -bg.src.left, -bg.src.top, list + n, srcRects + n, dstRects + n,
                                  kListRoom - 1 - n);
  list[n].destination = kSlotListEnd;
  RunBltFastList(list);
}

// Sprite layer 1..3 composed on its work slot and blended through its mask into T. Left out when the
// mask, the work slot or the picture is missing, or when the part shown does not lie inside the mask.
static void ComposeSprite(int layer, SlotId t) {
  const StageLayerRecord& l = StageLayer[layer];
  const StageLayerMask& m = StageLayerMasks[layer];
  SlotId w = 918 + layer, pic = StageLayerPictureSlot(layer);
  int32_t ww, wh, pw, ph;
  if (!m.bytes || !SlotExtent(w, &ww, &wh) || !SlotExtent(pic, &pw, &ph)) return;
  if (ww != m.width || wh != m.height) return;
  RectLTRB src = l.src;
  if (!RectSane(l.dst)) return;
  if (src.left < 0 || src.top < 0 || src.right > m.width || src.bottom > m.height || src.left >= src.right ||
      src.top >= src.bottom)
    return;
  RectLTRB at{src.left, src.top, src.right, src.bottom};
  BlitCommand list[kListRoom];
  RectLTRB srcRects[kListRoom], dstRects[kListRoom];
  list[0] = BlitCommand{w, pic, &src, &at, 0};
  int n = 1;
  n += StageAnimationPartCommands(layer, w, 0, 0, list + n, srcRects + n, dstRects + n, kListRoom - 1 - n);
  list[n].destination = kSlotListEnd;
  RunBltFastList(list);
  if (l.zoomOn) {
    BlendZoomedSprite(layer, w, t);
    return;
  }
  BlendSurfaces(t, t, w, l.dst.left, l.dst.top, l.dst.left, l.dst.top, src.left, src.top, src.right - src.left,
                src.bottom - src.top, 0, m.bytes, l.additive ? (kBlendMask | kBlendAdd) : kBlendMask);
}

void ComposeScene() {
  SlotId t = (SlotId)TransitionState.newScene;
  if (!SlotSurface(t)) return;
  // 1-2. The background, composed on slot 918 and scaled onto T while its zoom is on.
  SlotId z = ZoomBackgroundTarget(t);
  if (StageLayer[0].visible)
    ComposeBackground(z);
  else
    FillSurface(SlotSurface(t), 0);
  if (z != t) DrawZoomedBackground(t);
  // 3. Sprites in order of their zoom factors (an exchange sort: equal factors are not swapped).
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 2; i++)
    for (int j = i + 1; j < 3; j++)
      if (StageLayer[order[i] + 1].zoom > StageLayer[order[j] + 1].zoom) {
        int x = order[i];
        order[i] = order[j];
        order[j] = x;
      }
  // 4. Each visible sprite.
  for (int i = 0; i < 3; i++)
    if (StageLayer[order[i] + 1].visible) ComposeSprite(order[i] + 1, t);
  // 5. The picture layer.
  if (PictureLayer.visible) {
    RectLTRB src = PictureLayer.src, dst = PictureLayer.dst;
    BlitCommand list[2] = {{t, kSlotPictureLayer, &src, &dst, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(list);
  }
  // 6. The face icon and the message window base are drawn again over the new scene.
  FaceIconState.composed = 0;
  MessageState.textRedraw = 1;
  // 7. The negative image.
  if (ScriptVariables[VAR_NEGATIVE] != 0) {
    const RectLTRB whole{0, 0, kStageWidth, kStageHeight};
    InvertSurfaceRect(t, &whole);
  }
  // 8. The darkening under a shown mail image.
  DarkenSceneForMail(t);
}

int LayerScrollRunning() { return StageScroll.on != 0; }

void UpdateLayerScrolls(uint32_t now) {
  uint32_t elapsed = now - StageScroll.start;
  int any = 0, backgroundMoved = StageLayer[0].scrollOn != 0;
  for (int i = 0; i < kStageLayerCount; i++) {
    StageLayerRecord& l = StageLayer[i];
    if (!l.scrollOn) continue;
    int32_t ox, oy;
    if (elapsed < l.scrollTime) {
      double f = (double)elapsed / (double)l.scrollTime;
      ox = (int32_t)((double)l.scrollDx * f);
      oy = (int32_t)((double)l.scrollDy * f);
      any = 1;
    } else {
      ox = l.scrollDx;
      oy = l.scrollDy;
      l.scrollOn = 0;
    }
    RectLTRB moved{AddClamped(l.scrollStart.left, ox), AddClamped(l.scrollStart.top, oy),
                   AddClamped(l.scrollStart.right, ox), AddClamped(l.scrollStart.bottom, oy)};
    if (i == 0)
      l.src = moved;  // the picture pans under a fixed screen
    else
      l.dst = moved;
  }
  RefreshZoomRectsAfterScroll(backgroundMoved);
  if (!any) StageScroll.on = 0;
}

void RestoreSceneAfterReload() {
  ForgetFrameCopies();  // the surfaces are new: the next frame copies everything again
  FaceIconState.composed = 0;
  TransitionState.active = 0;  // dropped without its flip
  for (auto& l : StageLayer)
    if (l.zoomOn) l.zoomDirty = 1;
  // With a game screen open, that screen redraws itself (the screens' own subsystem); else the stage.
  if (!GameScreenOpen()) ComposeScene();
  RedrawSaveLoadAfterReload();
  SwapScenes();
  ComposeMsgWindowBase();  // the window frame was reloaded without its button 6
}

int CreateStageSurfaces() {
  // The frame surface and the two scene surfaces; sizes that match keep their surfaces.
  return CreateSlotSurface(0, kStageWidth, kStageHeight) & CreateSlotSurface(kSceneSlotA, kStageWidth, kStageHeight) &
         CreateSlotSurface(kSceneSlotB, kStageWidth, kStageHeight);
}
