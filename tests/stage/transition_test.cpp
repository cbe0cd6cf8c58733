// The transition driver's steps, its end and flip, the skip rules, live sprites, the pause shift; the layer
// scrolls over time; the frame update's step count and tick clocks.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/framedraw.h"
#include "platform/clock.h"
#include "app/settings.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "script/variables.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"

namespace {

uint32_t FillPixel(uint32_t fill) {
  CreateSlotSurface(1000, 2, 2);
  FillSurface(SlotSurface(1000), fill);
  uint32_t c = GetPixel(SlotSurface(1000), 0, 0);
  ReleaseSlot(1000);
  return c;
}

struct StageClockTest : ::testing::Test {
  void SetUp() override {
    SetUpDisplay(kTestFormats[3], 0);
    ResetStage();
    memset(&Settings, 0, sizeof Settings);
    memset(&MessageState, 0, sizeof MessageState);
    memset(&SkipState, 0, sizeof SkipState);
    memset(ScriptVariables, 0, sizeof ScriptVariables);
    ASSERT_TRUE(CreateStageSurfaces());
    FillSurface(SlotSurface(kSceneSlotA), 0x0000FF);  // on show: red
    FillSurface(SlotSurface(kSceneSlotB), 0xFF0000);  // new scene: blue
  }
  void TearDown() override {
    ResetStage();
    TearDownDisplay();
  }
};

TEST_F(StageClockTest, ProgressIsTruncatedInDoubles) {
  struct Case {
    uint32_t duration, elapsed, max;
    int32_t want;
  } cases[] = {
      {100, 70, 90, 62},  // 0.7 * 90 is 62.99999999999999 in doubles
      {300, 150, 255, 127}, {300, 301, 255, 255}, {300, 302, 255, 256},
      {100, 0, 255, 0},     {0, 50, 255, 0},      {100, 50, 0, 0},
      {1000, 999, 16, 15},  {1000, 1000, 16, 16},
      {1, 0xFFFFFFF0u, 800, INT32_MAX},  // far past the end: no overflow
  };
  for (const Case& c : cases) {
    TransitionState.start = 0xFFFFFFF0u;  // across the clock's wrap
    TransitionState.duration = c.duration;
    EXPECT_EQ(GetTransitionProgress(c.max, 0xFFFFFFF0u + c.elapsed), c.want)
        << c.duration << " " << c.elapsed << " " << c.max;
  }
}

TEST_F(StageClockTest, CrossFadeDrawsEachStepAndFlipsAfterTheLast) {
  const uint32_t red = FillPixel(0x0000FF), blue = FillPixel(0xFF0000);
  StartTransition(kTransitionCrossFade, 300, 1000);
  ASSERT_TRUE(TransitionRunning());
  DrawTransition(1150);  // step 127
  EXPECT_EQ(TransitionState.step, 127u);
  uint32_t px = GetPixel(SlotSurface(0), 400, 300);
  EXPECT_EQ(px & 0xFF, (0xFFu * 127) >> 8);            // blue rises
  EXPECT_EQ((px >> 16) & 0xFF, (0xFFu * 129) >> 8);    // red falls
  DrawTransition(1301);  // step 255 is still drawn
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.step, 255u);
  EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotA);
  DrawTransition(1302);  // past the last step: the flip
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotB);
  EXPECT_EQ(TransitionState.newScene, (uint32_t)kSceneSlotA);
  EXPECT_EQ(GetPixel(SlotSurface((SlotId)TransitionState.shown), 0, 0), blue);
  EXPECT_NE(red, blue);
}

uint32_t s_abortNow;
uint32_t AbortClock() { return s_abortNow; }

TEST_F(StageClockTest, AbortingACalledScriptFreezesTheTransitionAndStopsTheScroll) {
  // Half way through a cross-fade: the frame drawn at the abort becomes the scene on show.
  StartTransition(kTransitionCrossFade, 300, 1000);
  StageScroll.on = 1;
  ScriptTimer.wait = 1;
  PlatformSetTimeSource(AbortClock, nullptr);
  s_abortNow = 1150;
  AbortCalledScript();
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(StageScroll.on, 0u);
  EXPECT_EQ(ScriptTimer.wait, 0u);
  EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotA);
  uint32_t px = GetPixel(SlotSurface(kSceneSlotA), 400, 300);
  EXPECT_EQ(px, GetPixel(SlotSurface(0), 400, 300));
  EXPECT_EQ(px & 0xFF, (0xFFu * 127) >> 8);
  EXPECT_EQ(GetPixel(SlotSurface(kSceneSlotA), 799, 599), px) << "the whole screen is kept";

  // A transition whose last frame is due flips to its new scene, which an older slot 0 never overwrites.
  const uint32_t blue = FillPixel(0xFF0000);
  FillSurface(SlotSurface(kSceneSlotA), 0x0000FF);
  StartTransition(kTransitionCrossFade, 300, 1000);
  s_abortNow = 2000;
  AbortCalledScript();
  PlatformSetTimeSource(nullptr, nullptr);
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotB);
  EXPECT_EQ(GetPixel(SlotSurface(kSceneSlotB), 400, 300), blue);

  // Nothing running: nothing drawn.
  FillSurface(SlotSurface(0), 0x00FF00);
  AbortCalledScript();
  EXPECT_EQ(GetPixel(SlotSurface(kSceneSlotB), 400, 300), blue);
}

TEST_F(StageClockTest, InstantKindsAndRefusedKinds) {
  struct Case {
    uint32_t kind, duration;
    uint32_t effectSkip, readSkip;
    int endsAtOnce;
  } cases[] = {
      {0, 300, 0, 0, 1},    // an instant cut
      {0, 300, 1, 0, 1},    // EffectSkip alone leaves kind 0 instant
      {0, 300, 0, 1, 0},    // read-skip turns even kind 0 into a 150 ms cross-fade
      {25, 0, 0, 0, 1},     // duration 0 would never advance: ends at once
      {200, 300, 0, 0, 1},  // outside 0..43: kind 0
  };
  for (const Case& c : cases) {
    ResetStage();
    Settings.EffectSkip = c.effectSkip;
    MessageState.readSkip = c.readSkip;
    StartTransition(c.kind, c.duration, 5000);
    DrawTransition(5001);
    EXPECT_EQ(TransitionRunning(), !c.endsAtOnce) << c.kind << " " << c.duration;
    if (!c.endsAtOnce) {
      EXPECT_EQ(TransitionState.kind, (uint32_t)kTransitionCrossFade);
      EXPECT_EQ(TransitionState.duration, 150u);
      DrawTransition(5150);  // step 255
      EXPECT_TRUE(TransitionRunning());
      DrawTransition(5151);
      EXPECT_FALSE(TransitionRunning());
    }
  }
  // Every kind of 0..43 keeps its own drawing.
  MessageState.readSkip = 0;
  StartTransition(7, 300, 0);
  EXPECT_EQ(TransitionState.kind, 7u);
}

TEST_F(StageClockTest, AdditiveFadeAddsTheNewScene) {
  FillSurface(SlotSurface(kSceneSlotA), 0x404040);
  FillSurface(SlotSurface(kSceneSlotB), 0x404040);
  StartTransition(kTransitionAdditiveFade, 255, 0);
  DrawTransition(128);
  EXPECT_EQ(GetPixel(SlotSurface(0), 1, 1) & 0xFF, 0x40u + ((0x40u * 128) >> 8));
}

TEST_F(StageClockTest, PauseMovesTheEndByItsLength) {
  // A 2 s transition paused for 5 s after 1 s ends 1 s after the pause.
  StartTransition(kTransitionCrossFade, 2000, 10000);
  DrawTransition(11000);
  ShiftAnimationClocks(5000);
  DrawTransition(16000);
  EXPECT_EQ(TransitionState.step, 127u);
  DrawTransition(16999);
  EXPECT_TRUE(TransitionRunning());
  DrawTransition(17010);
  EXPECT_FALSE(TransitionRunning());
}

TEST_F(StageClockTest, PauseShiftsRunningClocksOnly) {
  ScriptTimer.armed = 1;
  ScriptTimer.end = 500;
  StageScroll.on = 1;
  StageScroll.start = 100;
  ShiftAnimationClocks(50);
  EXPECT_EQ(ScriptTimer.end, 550u);
  EXPECT_EQ(StageScroll.start, 150u);
  // A stopped timer and an ended scroll stay.
  ScriptTimer.armed = 0;
  ScriptTimer.elapsed = 1;
  StageScroll.on = 0;
  ShiftAnimationClocks(50);
  EXPECT_EQ(ScriptTimer.end, 550u);
  EXPECT_EQ(StageScroll.start, 150u);
  memset(&ScriptTimer, 0, sizeof ScriptTimer);
}

TEST_F(StageClockTest, LiveSpritesAreDrawnOverEveryFrameAndOntoTheShownSceneAtTheEnd) {
  const uint32_t white = FillPixel(0xFFFFFF);
  ASSERT_TRUE(CreateSlotSurface(110, 10, 10));
  FillSurface(SlotSurface(110), 0xFFFFFF);
  uint8_t* mask = (uint8_t*)malloc(100);
  memset(mask, 255, 100);
  StageLayerMasks[1] = StageLayerMask{mask, mask, 10, 10};
  StageLayer[1].visible = 1;
  StageLayer[1].src = RectLTRB{0, 0, 10, 10};
  StageLayer[1].dst = RectLTRB{50, 60, 60, 70};
  LiveSpriteFlags.keepLive = 1;
  LiveSpriteFlags.sprite[0] = 1;
  StartTransition(kTransitionCrossFade, 100, 0);
  DrawTransition(50);
  EXPECT_EQ(GetPixel(SlotSurface(0), 55, 65), white);
  EXPECT_NE(GetPixel(SlotSurface(0), 45, 65), white);
  DrawTransition(200);
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(GetPixel(SlotSurface((SlotId)TransitionState.shown), 55, 65), white);
  // The end clears keep-live and takes each sprite's flag from its animation.
  EXPECT_EQ(LiveSpriteFlags.keepLive, 0u);
  EXPECT_EQ(LiveSpriteFlags.sprite[0], 0u);
}

TEST_F(StageClockTest, ScrollPositions) {
  StageLayer[0].src = RectLTRB{0, 0, 800, 600};
  StageLayer[2].dst = RectLTRB{10, 20, 110, 220};
  StageLayer[0].scrollOn = 1, StageLayer[0].scrollDx = 100, StageLayer[0].scrollDy = 0;
  StageLayer[0].scrollTime = 1000, StageLayer[0].scrollStart = StageLayer[0].src;
  StageLayer[2].scrollOn = 1, StageLayer[2].scrollDx = 0, StageLayer[2].scrollDy = -31;
  StageLayer[2].scrollTime = 2000, StageLayer[2].scrollStart = StageLayer[2].dst;
  StageScroll.on = 1;
  StageScroll.start = 0xFFFFFF00u;  // across the clock's wrap
  struct Step {
    uint32_t after;
    int32_t bgLeft, spriteTop;
    int running;
  } steps[] = {
      {0, 0, 20, 1},    {500, 50, 13, 1},  // -31 * 0.25 = -7.75 -> -7
      {999, 99, 5, 1},  {1000, 100, 5, 1},  {1999, 100, -10, 1},
      {2000, 100, -11, 0}, {2500, 100, -11, 0},
  };
  for (const Step& s : steps) {
    if (StageScroll.on) UpdateLayerScrolls(0xFFFFFF00u + s.after);
    EXPECT_EQ(StageLayer[0].src.left, s.bgLeft) << s.after;
    EXPECT_EQ(StageLayer[0].src.right, s.bgLeft + 800) << s.after;
    EXPECT_EQ(StageLayer[2].dst.top, s.spriteTop) << s.after;
    EXPECT_EQ(StageLayer[2].dst.bottom, s.spriteTop + 200) << s.after;
    EXPECT_EQ(LayerScrollRunning(), s.running) << s.after;
  }
  EXPECT_EQ(StageLayer[0].scrollOn, 0u);
  // A scroll of time 0 ends on the next update at its end position.
  StageLayer[1].dst = RectLTRB{0, 0, 10, 10};
  StageLayer[1].scrollOn = 1, StageLayer[1].scrollDx = 7, StageLayer[1].scrollDy = 3, StageLayer[1].scrollTime = 0;
  StageLayer[1].scrollStart = StageLayer[1].dst;
  StageScroll.on = 1;
  StageScroll.start = 0;
  UpdateLayerScrolls(0);
  EXPECT_EQ(StageLayer[1].dst.left, 7);
  EXPECT_EQ(StageLayer[1].dst.top, 3);
  EXPECT_FALSE(LayerScrollRunning());
}

TEST(FrameTicks, StepCount) {
  struct Case {
    uint32_t dt, steps;
  } cases[] = {{0, 1}, {15, 1}, {31, 1}, {32, 2}, {80, 5}, {96, 6}, {200, 6}, {0xFFFFFFFFu, 6}};
  for (const Case& c : cases) EXPECT_EQ(FrameTickSteps(c.dt), c.steps) << c.dt;
}

TEST(FrameTicks, CursorAndClickWaitFrames) {
  memset(&FrameClocks, 0, sizeof FrameClocks);
  memset(&SkipState, 0, sizeof SkipState);
  memset(&ScriptTimer, 0, sizeof ScriptTimer);
  FrameClocks.tickClock = 1000;
  UpdateTimers(1050);  // not more than 50 ms: no tick
  EXPECT_EQ(FrameClocks.clickWaitDivider, 0u);
  UpdateTimers(1170);  // 170 ms: q = 3, but one divider step
  EXPECT_EQ(FrameClocks.tickClock, 1170u);
  EXPECT_EQ(FrameClocks.cursorFrame, 0u);  // one kind of one frame stays at 0
  EXPECT_EQ(FrameClocks.clickWaitFrame, 1u);
  EXPECT_EQ(FrameClocks.clickWaitDivider, 1u);
  for (uint32_t t = 1230; t < 1230 + 60 * 6; t += 60) UpdateTimers(t);
  EXPECT_EQ(FrameClocks.clickWaitFrame, 3u);  // 6 more ticks move it twice
  for (uint32_t t = 1590; t < 1590 + 60 * 3; t += 60) UpdateTimers(t);
  EXPECT_EQ(FrameClocks.clickWaitFrame, 0u);  // from 3 back to 0
  EXPECT_EQ(FrameClocks.cursorFrame, 0u);
  // A kind the table does not hold counts as kind 0.
  FrameClocks.cursorKind = 5;
  FrameClocks.cursorFrame = 7;
  UpdateTimers(FrameClocks.tickClock + 400);
  EXPECT_EQ(FrameClocks.cursorFrame, 0u);
}

TEST(FrameTicks, AutoAdvanceReleasesACompleteMessage) {
  memset(&Settings, 0, sizeof Settings);
  memset(&SkipState, 0, sizeof SkipState);
  memset(&MessageState, 0, sizeof MessageState);
  ResetStage();
  MessageState.pending = MessageState.messageWaiting = 1;
  SkipState.autoMode = 1;
  UpdateTimers(100);  // the auto clock has not started: nothing
  EXPECT_EQ(MessageState.pending, 1u);
  SkipState.autoClockStarted = 1;
  SkipState.autoClock = 100;
  Settings.AutoMsg = 2;
  UpdateTimers(2099);
  EXPECT_EQ(MessageState.pending, 1u);
  TransitionState.active = 1;  // a transition holds it
  UpdateTimers(2100);
  EXPECT_EQ(MessageState.pending, 1u);
  TransitionState.active = 0;
  SkipState.autoOnce = 1;  // the one-shot advance takes the turn and clears only itself
  UpdateTimers(2100);
  EXPECT_EQ(SkipState.autoOnce, 0u);
  EXPECT_EQ(MessageState.pending, 1u);
  UpdateTimers(2100);
  EXPECT_EQ(MessageState.pending, 0u);
  EXPECT_EQ(MessageState.messageWaiting, 0u);
}

TEST(FrameTicks, AutoAdvanceWaitIsBoundedForAnEditedSetting) {
  memset(&Settings, 0, sizeof Settings);
  memset(&SkipState, 0, sizeof SkipState);
  memset(&MessageState, 0, sizeof MessageState);
  ResetStage();
  SkipState.autoMode = SkipState.autoClockStarted = 1;
  SkipState.autoClock = 100;
  // 4294968 x 1000 wraps to 704 ms in 32 bits; 0xFFFFFFFF x 1000 to 4294966296.
  for (uint32_t setting : {4294968u, 0xFFFFFFFFu, 61u}) {
    SCOPED_TRACE(setting);
    MessageState.pending = MessageState.messageWaiting = 1;
    Settings.AutoMsg = setting;
    UpdateTimers(100 + 1000);
    EXPECT_EQ(MessageState.pending, 1u);
    UpdateTimers(100 + 59999);
    EXPECT_EQ(MessageState.pending, 1u);
    UpdateTimers(100 + 60000);
    EXPECT_EQ(MessageState.pending, 0u);
  }
}

}  // namespace

namespace {

TEST_F(StageClockTest, FramePassComposesScrollsAndCopiesToTheBackBuffer) {
  PlatformSurface* back = PlatformCreateSurface(800, 600, 32, 0xFF0000, 0xFF00, 0xFF);
  SetBackBufferSurface(back);
  ForgetFrameCopies();
  // A 1000-pixel background, red up to x = 100 and green after, scrolling 100 px over 1000 ms.
  ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 1000, 600));
  RectLTRB left{0, 0, 100, 600}, right{100, 0, 1000, 600};
  FillSlotRect(kSlotBgPicture, 0x0000FF, &left);
  FillSlotRect(kSlotBgPicture, 0x00FF00, &right);
  StageLayer[0].visible = 1;
  StageLayer[0].src = RectLTRB{0, 0, 800, 600};
  StageLayer[0].dst = RectLTRB{0, 0, 800, 600};
  StageLayer[0].scrollOn = 1, StageLayer[0].scrollDx = 100, StageLayer[0].scrollTime = 1000;
  StageLayer[0].scrollStart = StageLayer[0].src;
  StageScroll.on = 1;
  StageScroll.start = 0;
  UpdateFrame(16, 0, 500);
  EXPECT_EQ(GetPixel(back, 49, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(GetPixel(back, 50, 0) & 0xFFFFFF, 0x00FF00u);
  UpdateFrame(16, 0, 1000);
  EXPECT_EQ(GetPixel(back, 0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(LayerScrollRunning());
  // A still frame leaves the back buffer unwritten.
  UpdateFrame(16, 0, 1016);
  uint32_t written = back->generation;
  UpdateFrame(16, 0, 1032);
  EXPECT_EQ(back->generation, written);
  // A transition draws slot 0 and reaches the back buffer.
  FillSurface(SlotSurface((SlotId)TransitionState.newScene), 0xFF0000);
  StartTransition(kTransitionCrossFade, 100, 2000);
  UpdateFrame(16, 0, 2050);
  EXPECT_NE(back->generation, written);
  EXPECT_EQ(GetPixel(back, 0, 0) & 0xFF, (0xFFu * 127) >> 8);
  UpdateFrame(16, 0, 2200);
  EXPECT_EQ(GetPixel(back, 0, 0) & 0xFFFFFF, 0x0000FFu);
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(back);
}

TEST_F(StageClockTest, RestoreAfterReloadDropsTheTransitionAndRecomposes) {
  StageLayer[0].visible = 0;
  FillSurface(SlotSurface(kSceneSlotB), 0xFFFFFF);
  StartTransition(kTransitionCrossFade, 1000, 0);
  StageLayer[1].zoomOn = 1;
  RestoreSceneAfterReload();
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(StageLayer[1].zoomDirty, 1u);
  // The black scene (background hidden) was composed into the new scene and flipped on show.
  EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotB);
  EXPECT_EQ(GetPixel(SlotSurface(kSceneSlotB), 0, 0) & 0xFFFFFF, 0u);
}

}  // namespace

namespace {

uint32_t g_fakeNow;
uint32_t FakeNow() { return g_fakeNow; }

TEST_F(StageClockTest, WindowPauseShiftsTheRunningClocksOnce) {
  PlatformSetTimeSource(FakeNow, nullptr);
  ResetFrameState();
  FrameCalls = DefaultFrameServices();
  StartTransition(kTransitionCrossFade, 2000, 10000);
  g_fakeNow = 11000;
  BeginPause();
  g_fakeNow = 13000;
  BeginPause();  // one depth: a second begin changes nothing
  g_fakeNow = 16000;
  EndPause();
  EndPause();
  EXPECT_EQ(TransitionState.start, 15000u);
  DrawTransition(16999);
  EXPECT_TRUE(TransitionRunning());
  DrawTransition(17008);
  EXPECT_FALSE(TransitionRunning());
  PlatformSetTimeSource(nullptr, nullptr);
  ResetFrameState();
}

}  // namespace
