// The transition driver: the 44 kinds, their step maxima and ends, the work slots, the push trail, the soft
// rule's alpha map and the live sprites drawn over every frame.
#include "stage/transition.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "platform/surface.h"
#include "script/records.h"
#include "stage/animation.h"
#include "stage/special.h"
#include "stage/stage.h"

TransitionStateRecord TransitionState;
LiveSpriteFlagsRecord LiveSpriteFlags;
const TransitionKernelEntry* TransitionKernels = TransitionKernelTable;
uint8_t RuleAlphaMap[800 * 600];

enum {
  kSlotWork2 = 1015,  // the twists' second work slot (the first is kSlotWork, 1016)
};

// Step maxima of kinds 22..43, and whether the kind ends once the step reaches its maximum (1) or only
// once it passes it (0: the maximum itself is drawn).
static const struct {
  uint32_t max;
  int endsAtMax;
} kSpecialKinds[(int)kTransitionKindCount - (int)kKernelKindCount] = {
    {32, 0},  {255, 0}, {255, 0}, {255, 0}, {255, 0}, {511, 0}, {600, 1}, {600, 1}, {800, 1}, {800, 1}, {90, 0},
    {90, 0},  {32, 0},  {32, 0},  {600, 0}, {800, 0}, {360, 0}, {360, 0}, {360, 0}, {360, 0}, {511, 0}, {255, 0},
};

// The push trail's slot 1016 as the last push frame left it; a trail is drawn only from that very
// picture (another effect may have used the slot in between). Lifetime: one push transition.
static struct {
  const PlatformSurface* surface;
  uint32_t generation;
} s_trail;

int TransitionRunning() { return TransitionState.active != 0; }

uint32_t TransitionMaxStep(uint32_t kind) {
  if (kind == 0 || kind >= kTransitionKindCount) return 0;
  if (kind < kKernelKindCount) return TransitionKernels[kind].maxStep;
  return kSpecialKinds[kind - kKernelKindCount].max;
}

static int EndsAtMax(uint32_t kind) {
  if (kind < kKernelKindCount) return 1;
  return kSpecialKinds[kind - kKernelKindCount].endsAtMax;
}

// The work slots a kind uses: 1016 (bit 0) and 1015 (bit 1).
static int WorkSlots(uint32_t kind) {
  if (kind >= 38 && kind <= 41) return 3;
  if (kind == 22 || (kind >= 28 && kind <= 31) || (kind >= 34 && kind <= 37)) return 1;
  return 0;
}

// Releases the work slots of `kind` and forgets the push trail (the end of a change, or its replacement).
static void ReleaseWorkSlots(uint32_t kind) {
  int work = WorkSlots(kind);
  if (work & 1) ReleaseSlot(kSlotWork);
  if (work & 2) ReleaseSlot(kSlotWork2);
  s_trail.surface = nullptr;
}

void StartTransition(uint32_t kind, uint32_t duration, uint32_t now) {
  if (TransitionState.active) ReleaseWorkSlots(TransitionState.kind);  // replaced before its end
  if (kind >= kTransitionKindCount) {
    fprintf(stderr, "transition kind %u is outside 0..43: shown as an instant change\n", kind);
    kind = kTransitionNone;
  }
  TransitionState.active = 1;
  TransitionState.step = 0;
  TransitionState.kind = kind;
  TransitionState.duration = duration;
  TransitionState.start = now;
}

void StartScreenOpenTransition(uint32_t now) {
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  BlitCommand copy[2] = {{(SlotId)TransitionState.shown, 0, &kFrame, &kFrame, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(copy);
  StartTransition(kTransitionCrossFade, kScreenTransitionMs, now);
}

void StartScreenCloseTransition(uint32_t now) {
  ComposeScene();
  StartTransition(kTransitionCrossFade, kScreenTransitionMs, now);
}

int32_t GetTransitionProgress(uint32_t max, uint32_t now) {
  uint32_t elapsed = now - TransitionState.start;
  if (max == 0 || elapsed == 0 || TransitionState.duration == 0) return 0;
  double step = (double)elapsed / (double)TransitionState.duration * (double)max;
  // Long past its end (a clock read long after the start) the step is simply past every maximum.
  return step >= 2147483647.0 ? INT32_MAX : (int32_t)step;
}

int BuildRuleAlphaMap(int32_t step) {
  const uint8_t* rule = RuleImageBytes();
  if (!rule) return 0;
  for (int i = 0; i < 800 * 600; i++) {
    int32_t a = step - rule[i];
    RuleAlphaMap[i] = (uint8_t)(a < 0 ? 0 : a > 255 ? 255 : a);
  }
  return 1;
}

// Sprite layers flagged live are drawn through their masks over D, unzoomed and never additive, with their
// animation parts.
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
    BlitCommand list[kAnimationPartCount + 1];
    RectLTRB srcRects[kAnimationPartCount], dstRects[kAnimationPartCount];
    int n = StageAnimationPartCommands(layer, d, l.dst.left, l.dst.top, list, srcRects, dstRects,
                                       kAnimationPartCount);
    list[n].destination = kSlotListEnd;
    if (n) RunBltFastList(list);
  }
}

static int MakeWorkSlot(SlotId slot) { return CreateSlotSurface(slot, kStageWidth, kStageHeight); }

static void Blend(SlotId dst, SlotId s1, SlotId s2, uint32_t alpha, const uint8_t* mask, uint32_t flags) {
  BlendSurfaces(dst, s1, s2, 0, 0, 0, 0, 0, 0, kStageWidth, kStageHeight, alpha, mask, flags);
}

// Pushes (kinds 28-31): the slide, the trail toward the previous frame and the fade-in over the old scene.
static void DrawPush(uint32_t kind, int32_t step, uint32_t stepBefore, SlotId oldScene, SlotId newScene,
                     uint32_t now) {
  int reversed = kind == 29 || kind == 31;
  int32_t size = kind <= 29 ? kStageHeight : kStageWidth;
  int32_t s = reversed ? size - step : step;
  SlotId a = reversed ? oldScene : newScene, b = reversed ? newScene : oldScene;
  if (kind <= 29)
    DrawTransPushVertical(s, 0, a, b);
  else
    DrawTransPushHorizontal(s, 0, a, b);
  PlatformSurface* work = SlotSurface(kSlotWork);
  if (stepBefore != 0 && work && work == s_trail.surface && work->generation == s_trail.generation)
    Blend(0, 0, kSlotWork, 176, nullptr, 0);
  int32_t fade = GetTransitionProgress(255, now);
  if (fade > 255) fade = 255;
  Blend(0, 0, oldScene, (uint32_t)(255 - fade), nullptr, 0);
  PlatformSurface* frame = SlotSurface(0);
  if (work && frame && PlatformBltFast(work, 0, 0, frame, nullptr, 0)) {
    s_trail.surface = work;
    s_trail.generation = work->generation;
  }
}

// Twists (kinds 38-41): both scenes rotated against each other and mixed; 38 and 39 wave the result.
static void DrawTwist(uint32_t kind, int32_t step, SlotId oldScene, SlotId newScene) {
  int reversed = kind == 39 || kind == 41;
  int wrap = kind <= 39;
  int32_t angleOld = reversed ? 360 - step : step, angleNew = reversed ? step : 360 - step;
  uint32_t alpha = (uint32_t)((double)step * 0.7083333333333334);
  int32_t amplitude = step <= 180 ? step : 360 - step;
  // The same frame a row at a time without the work slots, when the slots allow (work slots of the stage's
  // size, as made for this kind).
  PlatformSurface *w1 = SlotSurface(kSlotWork), *w2 = SlotSurface(kSlotWork2), *frame = SlotSurface(0);
  if (w1 && w2 && frame && w1->width == frame->width && w1->height == frame->height && w2->width == frame->width &&
      w2->height == frame->height && w1->depth == frame->depth && w2->depth == frame->depth &&
      DrawRotatedMix(0, oldScene, angleOld, newScene, angleNew, wrap, alpha, wrap, amplitude, step))
    return;
  RotateSurface(kSlotWork, oldScene, angleOld, wrap);
  RotateSurface(kSlotWork2, newScene, angleNew, wrap);
  if (wrap) {
    Blend(kSlotWork, kSlotWork, kSlotWork2, alpha, nullptr, 0);
    DrawWaveDistort(0, kSlotWork, 0, amplitude, step);
  } else {
    Blend(0, kSlotWork, kSlotWork2, alpha, nullptr, 0);
  }
}

// Draws the frame of `step` for a kind 1..43 that has not ended.
static void DrawKindFrame(uint32_t kind, int32_t step, uint32_t stepBefore, SlotId oldScene, SlotId newScene,
                          uint32_t now) {
  if (kind < kKernelKindCount) {
    TransitionKernel kernel = TransitionKernels[kind].kernel;
    if (kernel) kernel(0, newScene, oldScene, step);
    return;
  }
  const uint8_t* rule = RuleImageBytes();
  switch (kind) {
    case 22:
      DrawTransZoomFade(0, newScene, oldScene, kSlotWork, step);
      break;
    case 23:
      DrawTransRuleThreshold(rule, 0, newScene, oldScene, step, 0);
      break;
    case 24:
      DrawTransRuleThreshold(rule, 0, newScene, oldScene, 255 - step, 1);
      break;
    case 25:
    case 26:
      Blend(0, oldScene, newScene, (uint32_t)step, nullptr, kind == 26 ? kBlendAdd : 0);
      break;
    case 27:
    case 42:
      BuildRuleAlphaMap(step);
      Blend(0, oldScene, newScene, 0, RuleAlphaMap, kind == 27 ? (kBlendMask | kBlendAdd) : kBlendMask);
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      DrawPush(kind, step, stepBefore, oldScene, newScene, now);
      break;
    case 32:
      RotateSurface(0, oldScene, step, 0);
      break;
    case 33:
      RotateSurface(0, oldScene, 360 - step, 0);
      break;
    case 34:
      DrawTransZoomRuleBlend(0, newScene, oldScene, kSlotWork, step, rule, 0);
      break;
    case 35:
      DrawTransZoomRuleBlend(0, oldScene, newScene, kSlotWork, step, rule, 1);
      break;
    case 36:
    case 37: {
      int32_t n = kind == 36 ? kStageHeight : kStageWidth;
      Blend(kSlotWork, oldScene, newScene, (uint32_t)(255.0 / (double)n * (double)step), nullptr, 0);
      DrawWaveDistort(0, kSlotWork, kind == 36 ? 0 : 1, step <= n / 2 ? step : n - step, step);
      break;
    }
    case 38:
    case 39:
    case 40:
    case 41:
      DrawTwist(kind, step, oldScene, newScene);
      break;
    case 43:
      DrawTransLineNoise(step, 0, newScene, oldScene);
      break;
    default:
      break;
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
  // 2. Kinds outside 0..43 were made kind 0 when they started; a record changed since is taken as kind 0.
  uint32_t kind = t.kind < (uint32_t)kTransitionKindCount ? t.kind : (uint32_t)kTransitionNone;
  SlotId oldScene = (SlotId)t.shown, newScene = (SlotId)t.newScene;
  int ended = 0;
  int work = WorkSlots(kind);
  if (kind == kTransitionNone || t.duration == 0) {
    // Kind 0 flips on its first frame; a duration of 0 would never advance, so it ends at once too.
    ended = 1;
  } else {
    // 3. The step of this frame, then its frame or the end.
    uint32_t max = TransitionMaxStep(kind);
    uint32_t stepBefore = t.step;
    int32_t step = GetTransitionProgress(max, now);
    t.step = (uint32_t)step;
    ended = EndsAtMax(kind) ? (uint32_t)step >= max : (uint32_t)step > max;
    if (!ended) {
      if (work & 1) MakeWorkSlot(kSlotWork);
      if (work & 2) MakeWorkSlot(kSlotWork2);
      DrawKindFrame(kind, step, stepBefore, oldScene, newScene, now);
    }
  }
  if (ended) {
    ReleaseWorkSlots(kind);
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
