// The frame update in its fixed order, the timers that belong to no screen, and the pause shift.
#include "app/framedraw.h"

#include <cstring>

#include "app/settings.h"
#include "display/blend.h"
#include "display/blitlist.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/variables.h"
#include "screens/backlogscreen.h"
#include "screens/choice.h"
#include "screens/config.h"
#include "screens/dispatch.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/novelpage.h"
#include "screens/popupmenu.h"
#include "screens/saveload.h"
#include "screens/yesno.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/picturemove.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/weather.h"
#include "stage/zoom.h"

FrameClocksRecord FrameClocks;

// ---------------------------------------------------------------------------------------------------------
// The subsystems' steps of the frame, each called at its one place in the order below.

// Game screens (save/load, configuration, backlog): draw the open screen into the scene surfaces.
static void DrawGameScreens() {
  DrawSaveLoadFrame();
  UpdateConfigScreenFrame();
  DrawBacklogScreen();
}
// Movies in modes 1 and 2: the frame drawn into slot 0 over the full frame instead of the stage (1 then);
// at the movie's end MovieMode is cleared.
static int DrawMovieOverStage() {
  if (MovieMode != 1 && MovieMode != 2) return 0;
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  if (UpdateMovieFrame(SlotSurface(0), &kFrame)) {
    MovieMode = 0;
    ReleaseMovie();
  }
  return 1;
}
// Movies in mode 3: the frame drawn into slot 1014 and blended over slot 0 at half level; at the end the
// slot is released and MovieMode cleared.
static void BlendMovieOverFrame() {
  if (MovieMode != 3) return;
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  CreateSlotSurface(kMovieBlendSlot, kStageWidth, kStageHeight);
  if (UpdateMovieFrame(SlotSurface(kMovieBlendSlot), &kFrame)) {
    MovieMode = 0;
    ReleaseSlot(kMovieBlendSlot);
    ReleaseMovie();
    return;
  }
  BlendSurfaces(0, 0, kMovieBlendSlot, 0, 0, 0, 0, 0, 0, kStageWidth, kStageHeight, kMovieBlendLevel, nullptr, 0);
}
// The choice window, the message window or full-screen page, the face and click-wait icons and the popup
// menu, then the mail screens over them; `redrawOverTransition` as the transition step decided. In the
// full-screen text mode the page takes the window's place. A shown mail, with no transition running, hides
// the whole message layer; the menu is drawn before the mail panel, so that the picture it keeps from under
// itself never holds the panel.
static void DrawMessageLayer(uint32_t steps, uint32_t now, int redrawOverTransition) {
  (void)now;
  int page = FullScreenTextState.mode != 0;
  if (!TransitionRunning()) {
    if (!MailState.shown) {
      if (ChoiceBlock.active || ChoiceSlide.active) DrawChoiceWindow(steps);
      if (page)
        DrawFullScreenText(steps);
      else
        DrawMessageText(steps, redrawOverTransition);
      DrawFaceIcon();
      DrawClickWaitIcon();
      DrawPopupMenu(steps);
    }
  } else {
    if (MsgWindowSkin.fadeActive) page ? DrawFullScreenText(steps) : DrawMessageText(steps, 0);
    if (ScriptVariables[VAR_KEEP_WINDOW] != 0 && !page) DrawMessageText(steps, 1);
    if (ChoiceSlide.active) DrawChoiceWindow(steps);
    DrawPopupMenu(steps);
  }
  DrawMailImage(steps);
  DrawMailPanel();
}
// Screens that stop the automatic advance: load, save, configuration, backlog, popup menu, yes/no dialog
// or its pending quit.
static int AutoAdvanceBlocked() {
  return GameScreenOpen() || PopupMenu.open || YesNoDialog.open || YesNoDialog.quitPending;
}

// ---------------------------------------------------------------------------------------------------------

// Effect animations over the stage. When one overlaps the message window's area while a message waits or
// choices are up, what is drawn over the stage draws itself again over it; the face icon is composed again
// in every frame with a manager.
// 1 when an effect overlapped the window's area.
static int DrawEffectLayer(uint32_t now) {
  if (!Effects) return 0;
  int32_t x, y;
  GetMessageWindowPos(&x, &y);
  RectLTRB window{x, y, x + 800, y + 140};
  int over = DrawEffects(Effects, &window, now);
  if (over && (MessageState.messageWaiting || ChoiceBlock.active)) RedrawOverStage();
  FaceIconState.composed = 0;
  return over;
}

// Whether the weather, an effect over the window's area, a quake or the colour overlay changed slot 0 in the
// last frame of the stage. Each asks what is drawn over the stage to draw itself again while it runs; the
// frame after the last of them stops asks once more, so that the window's base and the face are composed over
// the clean stage rather than keep the last snowy, shaken or tinted picture. Lives for the process.
static int s_stageOverlaid;

static void DrawStageOverlays(uint32_t steps, uint32_t now) {
  int overlaid = (WeatherEffectState.on && !GameScreenOpen()) || QuakeState.kind != kQuakeOff || ColourOverlay.on;
  UpdateWeatherEffect(steps, now);
  overlaid |= DrawEffectLayer(now);
  StepScreenEffects(steps);
  if (s_stageOverlaid && !overlaid) RedrawOverStage();
  s_stageOverlaid = overlaid;
}

uint32_t FrameTickSteps(uint32_t dt) {
  uint32_t steps = dt / 16;
  if (steps == 0) return 1;
  return steps > 6 ? 6 : steps;
}

uint32_t CursorFrameLimit(uint32_t kind) {
  static const uint32_t kLimits[] = {1};
  return kind < sizeof kLimits / sizeof kLimits[0] ? kLimits[kind] : kLimits[0];
}

// The full-frame copies of the last passes, by destination (slot 0, the back buffer): the surfaces and their
// write counts right after the copy. Lifetime: the process; compared by surface and count only.
static struct {
  const PlatformSurface* to;
  const PlatformSurface* from;
  uint32_t toGeneration, fromGeneration;
} s_lastCopy[2];

void ForgetFrameCopies() { memset(s_lastCopy, 0, sizeof s_lastCopy); }

void KeepFrameCopyUnderOverlay(uint32_t generationBefore) {
  auto& last = s_lastCopy[1];
  PlatformSurface* back = SlotSurface(kSlotBackBuffer);
  if (back && last.to == back && last.toGeneration == generationBefore) last.toGeneration = back->generation;
}

// One full-frame opaque copy from slot `from` to `to` (0 or the back buffer). A copy that would write the
// very pixels the destination already holds (neither surface written since the same copy) is left out, so
// that a still frame leaves the back buffer unwritten and the presentation has nothing to send.
static void CopyFrame(SlotId to, SlotId from) {
  static const RectLTRB kFrame{0, 0, kStageWidth, kStageHeight};
  PlatformSurface* dst = SlotSurface(to);
  PlatformSurface* src = SlotSurface(from);
  auto& last = s_lastCopy[to == kSlotBackBuffer ? 1 : 0];
  if (dst && src && last.to == dst && last.from == src && last.toGeneration == dst->generation &&
      last.fromGeneration == src->generation)
    return;
  BlitCommand list[2] = {{to, from, &kFrame, &kFrame, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
  RunBltFastList(list);
  if (dst && src) last = {dst, src, dst->generation, src->generation};
}

void UpdateFrame(uint32_t dt, int mouseInUse, uint32_t now) {
  (void)mouseInUse;
  uint32_t steps = FrameTickSteps(dt);
  int redrawOverTransition = 0;
  if (GameScreenOpen()) {
    // 2. A game screen: a transition is drawn instead of it until it ends.
    if (TransitionRunning()) {
      DrawTransition(now);
    } else {
      DrawGameScreens();
      CopyFrame(0, (SlotId)TransitionState.shown);
    }
  } else {
    if (!DrawMovieOverStage()) {
      // 3. The stage.
      int changed = 0;
      if (TransitionRunning()) {
        DrawTransition(now);
        if (ScriptVariables[VAR_KEEP_WINDOW] != 0) {
          // Everything drawn over the stage draws itself again over the transition.
          RedrawOverStage();
          redrawOverTransition = 1;
        }
      } else {
        changed = UpdateAnimations(0, 3, now);
      }
      int moving = 0;
      if (PictureLayerMoving()) StepPictureLayerMoves(now), moving = 1;
      if (LayerScrollRunning()) UpdateLayerScrolls(now), moving = 1;
      if (ZoomAnimationRunning()) StepZoomLayers(now), moving = 1;
      if (moving) {
        ComposeScene();
        SwapScenes();
      }
      if (changed && !moving && !TransitionRunning()) {
        for (auto& l : StageLayer)
          if (l.visible && l.zoomOn) l.zoomDirty = 1;
        ComposeScene();
        SwapScenes();
      }
      if (!TransitionRunning()) CopyFrame(0, (SlotId)TransitionState.shown);
    }
    // 4. The movie blend and the stage's overlays.
    BlendMovieOverFrame();
    DrawStageOverlays(steps, now);
    // 5. The message layer.
    DrawMessageLayer(steps, now, redrawOverTransition);
  }
  // 6. Always.
  DrawOverlayImage(now);
  if (YesNoDialogShown()) DrawYesNoDialog(steps);
  CopyFrame(kSlotBackBuffer, 0);
}

void UpdateTimers(uint32_t now) {
  RunConfirmedAction();
  UpdateScriptTimer(now);
  // The 50 ms animation tick.
  uint32_t d = now - FrameClocks.tickClock;
  if (d > 50) {
    uint32_t q = d / 50;
    FrameClocks.tickClock = now;
    // Advance only while frame + q stays below the limit (a difference in u32 would wrap for q >= limit).
    uint32_t limit = CursorFrameLimit(FrameClocks.cursorKind);
    if (FrameClocks.cursorFrame < limit && q < limit - FrameClocks.cursorFrame)
      FrameClocks.cursorFrame += q;
    else
      FrameClocks.cursorFrame = 0;
    if (FrameClocks.clickWaitDivider == 0) {
      FrameClocks.clickWaitFrame = (FrameClocks.clickWaitFrame + 1) % kClickWaitFrameCount;
      FrameClocks.clickWaitDivider = 1;
    } else {
      FrameClocks.clickWaitDivider = FrameClocks.clickWaitDivider == 1 ? 2 : 0;
    }
  }
  // Automatic advance.
  if (SkipState.autoMode && !PlatformWindowMinimised() && SkipState.autoClockStarted && !AutoAdvanceBlocked() &&
      !TransitionRunning() && !MessageState.windowHidden) {
    uint32_t e = now - SkipState.autoClock;
    // A hand-edited setting could make the product wrap to a short wait: at most a minute.
    uint32_t wait = (Settings.AutoMsg < kAutoMsgMaxSeconds ? Settings.AutoMsg : kAutoMsgMaxSeconds) * 1000u;
    if (SkipState.autoOnce) {
      if (e >= wait) SkipState.autoOnce = 0;
    } else if (e >= wait && !(Sound && Sound->device && IsChannelPlaying(Sound->device, 13) == 1)) {
      MessageState.messageWaiting = 0;
      MessageState.pending = 0;
    }
  }
  ReleaseHeldDirections(now);
}

void ShiftAnimationClocks(uint32_t ms) {
  if (ScriptTimer.armed && !ScriptTimer.elapsed) ScriptTimer.end += ms;
  ShiftAnimationParts(ms);  // every running part of every layer
  if (StageScroll.on) StageScroll.start += ms;
  if (StageZoom.animating) StageZoom.start += ms;
  if (PictureLayer.panOn) PictureLayer.panStartTime += ms;
  if (PictureLayer.moveOn) PictureLayer.moveStartTime += ms;
  ShiftOverlayClock(ms);
  if (TransitionState.active) TransitionState.start += ms;
  ShiftEffectTimes(Effects, ms);
}
