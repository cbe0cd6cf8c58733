// The transition driver and the kinds drawn by a plain blend or an immediate flip.
#include "stage/transition.h"

#include <cstdint>
#include <cstdio>

#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "script/records.h"
#include "stage/stage.h"

TransitionStateRecord TransitionState;
LiveSpriteFlagsRecord LiveSpriteFlags;

int TransitionRunning() { return TransitionState.active != 0; }

void StartTransition(uint32_t kind, uint32_t duration, uint32_t now) {
  if (kind >= kTransitionKindCount) {
    fprintf(stderr, "transition kind %u is outside 0..43: shown as an instant change\n", kind);
    kind = kTransitionNone;
  } else if (kind != kTransitionNone && kind != kTransitionCrossFade && kind != kTransitionAdditiveFade) {
    fprintf(stderr, "transition kind %u is not available: shown as a cross-fade\n", kind);
    kind = kTransitionCrossFade;
  }
  TransitionState.active = 1;
  TransitionState.step = 0;
  TransitionState.kind = kind;
  TransitionState.duration = duration;
  TransitionState.start = now;
}

int32_t GetTransitionProgress(uint32_t max, uint32_t now) {
  uint32_t elapsed = now - TransitionState.start;
  if (max == 0 || elapsed == 0 || TransitionState.duration == 0) return 0;
  double step = (double)elapsed / (double)TransitionState.duration * (double)max;
  // Long past its end (a clock read long after the start) the step is simply past every maximum.
  return step >= 2147483647.0 ? INT32_MAX : (int32_t)step;
}

// Sprite layers flagged live are drawn through their masks over D, unzoomed and never additive.
static void DrawLiveSprites(SlotId d) {
  if (!LiveSpriteFlags.keepLive) return;
  for (int layer = 1; layer < kStageLayerCount; layer++) {
    const StageLayerRecord& l = StageLayer[layer];
    const StageLayerMask& m = StageLayerMasks[layer];
    if (!l.visible || !LiveSpriteFlags.sprite[layer - 1] || !m.bytes) continue;
    SlotId pic = StageLayerPictureSlot(layer);
    // The mask is read with the picture's layout: both must have the same size.
    if (!SlotSurface(pic) || (int32_t)SlotSizes[pic].width != m.width || (int32_t)SlotSizes[pic].height != m.height)
      continue;
    const RectLTRB& s = l.src;
    if (s.left < 0 || s.top < 0 || s.right > m.width || s.bottom > m.height || s.left >= s.right ||
        s.top >= s.bottom)
      continue;
    BlendSurfaces(d, d, pic, l.dst.left, l.dst.top, l.dst.left, l.dst.top, s.left, s.top, s.right - s.left,
                  s.bottom - s.top, 0, m.bytes, kBlendMask);
    BlitCommand list[104];
    RectLTRB srcRects[104], dstRects[104];
    int n = StageAnimationPartCommands(layer, d, l.dst.left, l.dst.top, list, srcRects, dstRects, 103);
    list[n].destination = kSlotListEnd;
    if (n) RunBltFastList(list);
  }
}

void DrawTransition(uint32_t now) {
  TransitionStateRecord& t = TransitionState;
  if (!t.active) return;
  // 1. Skip rule, only before the first drawn step.
  if (t.step == 0 && ((Settings.EffectSkip && t.kind != kTransitionNone) || MessageState.skip ||
                      MessageState.readSkip)) {
    t.kind = kTransitionCrossFade;
    t.duration = 150;
  }
  SlotId oldScene = (SlotId)t.shown, newScene = (SlotId)t.newScene;
  int ended = 0;
  if (t.kind == kTransitionNone || t.duration == 0) {
    // Kind 0 flips on its first frame; a duration of 0 would never advance, so it ends at once too.
    ended = 1;
  } else {
    int32_t step = GetTransitionProgress(255, now);
    t.step = (uint32_t)step;
    if (step > 255) {
      ended = 1;
    } else {
      uint32_t flags = t.kind == kTransitionAdditiveFade ? kBlendAdd : 0;
      BlendSurfaces(0, oldScene, newScene, 0, 0, 0, 0, 0, 0, kStageWidth, kStageHeight, (uint32_t)step, nullptr,
                    flags);
    }
  }
  if (ended) {
    SwapScenes();
    t.active = 0;
  }
  // 4. The sprites' animations go on during the change.
  UpdateAnimations(1, 3, now);
  // 5. Live sprites over slot 0, or over the scene now on show when the change ended.
  DrawLiveSprites(ended ? (SlotId)t.shown : 0);
  // 6.
  if (ended) {
    LiveSpriteFlags.keepLive = 0;
    for (int layer = 1; layer < kStageLayerCount; layer++)
      LiveSpriteFlags.sprite[layer - 1] = StageLayer[layer].hasAnimation;
  }
}

void CutTransitionShort(uint32_t now) {
  if (!TransitionState.active) return;
  DrawTransition(now);
  // A transition that ended on this frame flipped to its new scene already; slot 0 then holds an older
  // frame, which must not overwrite the scene now on show.
  if (TransitionState.active) {
    RectLTRB screen{0, 0, kStageWidth, kStageHeight};
    BlitCommand list[2] = {{(SlotId)TransitionState.shown, 0, &screen, &screen, 0},
                           {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(list);
  }
  TransitionState.active = 0;
}
