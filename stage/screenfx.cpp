// The quake, the waves, the flash and the colour overlay over the frame surface.
#include "stage/screenfx.h"

#include <cstring>

#include "display/blend.h"
#include "display/blitlist.h"
#include "display/surfutil.h"
#include "script/records.h"
#include "screens/msgwindow.h"
#include "stage/stage.h"
#include "stage/special.h"

QuakeStateRecord QuakeState;
ColourOverlayRecord ColourOverlay;

const int32_t ShakeTables[2][12] = {
    {-8, -16, 0, 8, 16, 0, 8, 16, 0, -8, -16, 0},
    {-8, -16, 0, 8, 16, 0, -8, -16, 0, 8, 16, 0},
};

static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};

void ResetScreenEffects() {
  memset(&QuakeState, 0, sizeof QuakeState);
  memset(&ColourOverlay, 0, sizeof ColourOverlay);
}

// A wave with a positive count fades out once its phase has run through the count's periods (P = 600 for
// rows, 800 for columns).
static int WaveFading(const QuakeStateRecord& q) {
  if (q.kind != kQuakeRowWave && q.kind != kQuakeColumnWave) return 0;
  int64_t period = q.kind == kQuakeColumnWave ? kStageWidth : kStageHeight;
  return q.count > 0 && q.step >= period * q.count;
}

int QuakeWaiting() {
  const QuakeStateRecord& q = QuakeState;
  return q.kind != kQuakeOff && q.count > 0 && !WaveFading(q);
}

int QuakeStoppableByPlayer() { return QuakeState.kind != kQuakeOff && QuakeState.count >= 0; }

// Shake: the step's rectangle of the copy stretched over the whole frame.
static void StepShake(uint32_t ticks) {
  QuakeStateRecord& q = QuakeState;
  int32_t i = q.step >= 0 && q.step < 12 ? q.step : 0;  // a step from a save file may be anything
  int32_t dx = ShakeTables[0][i], dy = ShakeTables[1][i];
  RectLTRB from{dx > 0 ? dx : 0, dy > 0 ? dy : 0, dx < 0 ? kStageWidth + dx : kStageWidth,
                dy < 0 ? kStageHeight + dy : kStageHeight};
  StretchCommand list[2] = {{0, kSlotWork, &from, &kFrame, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunStretchBltList(list);
  q.step = i + (int32_t)ticks;
  if (q.step >= 12) {
    q.step = 0;
    if (q.count > 0 && --q.count == 0) q.kind = kQuakeOff;
  }
}

// Waves: the amplitude rises to the target, or falls once the count has run out; then the rows or columns.
static void StepWave(uint32_t ticks) {
  QuakeStateRecord& q = QuakeState;
  int32_t t = (int32_t)ticks;
  int direction = q.kind == kQuakeColumnWave ? kWaveColumns : kWaveRows;
  if (WaveFading(q)) {
    q.amplitude -= 8 * t;
    if (q.amplitude <= 0) {
      q.amplitude = 0;
      q.kind = kQuakeOff;
    }
  } else if (q.amplitude != q.targetAmplitude) {
    q.amplitude += 8 * t;
    if (q.amplitude > q.targetAmplitude) q.amplitude = q.targetAmplitude;
  }
  DrawWaveDistort(0, kSlotWork, direction, q.amplitude, q.step);
  q.step += 4 * t;
  // An endless wave's phase wraps by 2400, a whole number of periods of both directions.
  if (q.count <= 0 && q.step >= 2400) q.step -= 2400;
}

// Flash: in periods of 4 ticks, inverted while the count (with an endless flash's period bit) is odd.
static void StepFlash(uint32_t ticks) {
  QuakeStateRecord& q = QuakeState;
  if ((q.count ^ q.amplitude) & 1) InvertSurfaceRect(0, &kFrame);
  q.step += (int32_t)ticks;
  if (q.step < 4) return;
  q.step = 0;
  if (q.count > 0) {
    if (--q.count == 0) q.kind = kQuakeOff;
  } else {
    q.amplitude ^= 1;  // until stopped: the count stays as given, the period bit turns
  }
}

// The overlay's alpha moves by its step between 0 and the maximum. Taken in signed 64 bits: a step that
// does not divide the maximum must still turn at 0 (an unsigned alpha would wrap past it).
static void StepOverlayAlpha() {
  ColourOverlayRecord& o = ColourOverlay;
  int64_t alpha = o.alpha, step = o.step, max = o.maxAlpha;
  if (o.rising) {
    alpha += step;
    if (alpha >= max) alpha = max, o.rising = 0;
  } else {
    alpha -= step;
    if (alpha <= 0) alpha = 0, o.rising = 1;
  }
  o.alpha = (uint32_t)alpha;
}

// Values a save file may hold that no script can give are brought back into range before any arithmetic.
static void KeepQuakeInRange() {
  QuakeStateRecord& q = QuakeState;
  if (q.step < 0 || q.step > (1 << 30)) q.step = 0;
  if (q.amplitude < -32768 || q.amplitude > 32767) q.amplitude = 0;
  if (q.targetAmplitude < -32768 || q.targetAmplitude > 32767) q.targetAmplitude = 0;
}

void StepScreenEffects(uint32_t ticks) {
  if (QuakeState.kind == kQuakeOff && !ColourOverlay.on) return;
  KeepQuakeInRange();
  // The frame's copy, whole, so nothing of an earlier user of the work slot shows.
  if (!CreateSlotSurface(kSlotWork, kStageWidth, kStageHeight)) return;
  BlitCommand copy[2] = {{kSlotWork, 0, &kFrame, &kFrame, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(copy);
  switch (QuakeState.kind) {
    case kQuakeShake: StepShake(ticks); break;
    case kQuakeRowWave:
    case kQuakeColumnWave: StepWave(ticks); break;
    case kQuakeFlash: StepFlash(ticks); break;
    default: break;
  }
  if (ColourOverlay.on) {
    FillSurface(SlotSurface(kSlotWork), ColourOverlay.colour);
    BlendSurfaces(0, 0, kSlotWork, 0, 0, 0, 0, 0, 0, kStageWidth, kStageHeight, ColourOverlay.alpha & 0xFFFF,
                  nullptr, ColourOverlay.additive ? kBlendAdd : 0);
    StepOverlayAlpha();
  }
  ReleaseSlot(kSlotWork);
  // What is drawn over the stage is drawn again over the result.
  RedrawOverStage();
}

int StageQuake(int32_t kind, int32_t count, int32_t amplitude, int skipping, int effectSkip) {
  if (skipping || effectSkip) return 1;
  QuakeStateRecord& q = QuakeState;
  q.kind = kind >= kQuakeShake && kind <= kQuakeFlash ? kind : kQuakeOff;
  q.count = count;
  q.targetAmplitude = amplitude;
  q.step = 0;
  q.amplitude = 0;
  // A positive count is waited for (the interpreter also hides the message window then).
  return q.kind != kQuakeOff && count > 0;
}

void StageQuakeStop() {
  QuakeState.kind = kQuakeOff;
  MessageState.textRedraw = 1;
}

void StageColourOverlay(int32_t step, uint32_t maxAlpha, int additive, uint32_t colour, int effectSkip) {
  if (effectSkip) return;
  ColourOverlayRecord& o = ColourOverlay;
  o.on = 1;
  o.alpha = 0;
  o.rising = 0;
  o.step = (uint32_t)step;
  o.maxAlpha = (uint8_t)maxAlpha;
  o.additive = additive != 0;
  o.colour = colour;
}

void StageColourOverlayOff() {
  ColourOverlay.on = 0;
  // The window base and the face were composed over the tinted frame: both are rebuilt over a clean one.
  RedrawOverStage();
}
