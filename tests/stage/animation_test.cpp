// Animations: the ".anm" reader's refusals, part timing (frames at given times, one frame per update at
// most, the clock's wrap, a pause), loading and freeing the frames, drawing the parts into the scene, the
// animation opcodes with their waits, and the lip-sync link.
#include <gtest/gtest.h>

#include <functional>

#include "app/framedraw.h"
#include "stage/animation.h"
#include "stage/special.h"
#include "stage/stage.h"
#include "stage/stageops.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagescript.h"
#include "tools/lib/anmwrite.h"

namespace {

TEST(AnmReader, RefusesMalformedFiles) {
  AnmPartData three{1, {{1, 100}, {2, 100}, {0, 100}}};
  std::vector<unsigned char> good = AnmOf("eyes", {three});
  static AnimationSlotRecord rec;
  ASSERT_TRUE(ParseAnmFile(good.data(), good.size(), &rec));
  EXPECT_STREQ(rec.name, "eyes");
  EXPECT_EQ(rec.states[0].frameCount, 3u);
  EXPECT_EQ(rec.states[1].frameCount, 0u);
  EXPECT_EQ(rec.parts[0].loop, 1u);
  EXPECT_EQ(rec.parts[0].index[1], 2);
  EXPECT_EQ(rec.parts[0].duration[2], 100u);
  // Longer files are read for their first 80,409 bytes.
  std::vector<unsigned char> longer = good;
  longer.resize(90000, 0xEE);
  EXPECT_TRUE(ParseAnmFile(longer.data(), longer.size(), &rec));
  // Indices and durations are kept as read, whatever their values: an index past any picture's frames or
  // below -1, a duration past 2^31 ms, and entries after the end marker.
  std::vector<unsigned char> odd =
      AnmOf("eyes", {AnmPartData{0, {{150, 0xFFFFFFFFu}, {-7, 0x80000000u}, {-1, 5}, {99999, 0xFFFFFFF0u}}}});
  ASSERT_TRUE(ParseAnmFile(odd.data(), odd.size(), &rec));
  EXPECT_EQ(rec.states[0].frameCount, 2u);
  EXPECT_EQ(rec.parts[0].index[0], 150);
  EXPECT_EQ(rec.parts[0].index[1], -7);
  EXPECT_EQ(rec.parts[0].duration[0], 0xFFFFFFFFu);
  EXPECT_EQ(rec.parts[0].index[3], 99999);
  EXPECT_EQ(rec.parts[0].duration[3], 0xFFFFFFF0u);

  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>*)> change;
  } cases[] = {
      {"truncated", [](auto* v) { v->resize(kAnmFileSize - 1); }},
      {"empty", [](auto* v) { v->clear(); }},
      {"name without NUL", [](auto* v) { memset(v->data(), 'a', 9); }},
      {"empty name", [](auto* v) { (*v)[0] = 0; }},
      {"name with a path", [](auto* v) { memcpy(v->data(), "../x\0", 5); }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = good;
    c.change(&bad);
    EXPECT_FALSE(ParseAnmFile(bad.data(), bad.size(), &rec)) << c.what;
  }
}

struct AnimationClock : ::testing::Test {
  void SetUp() override {
    ResetStage();
    StageLayer[1].visible = 1;
  }
  void TearDown() override { ResetStage(); }
  // Part 0 of layer 1 with the given durations (images 1, 2, ...).
  void SetPart(std::vector<uint32_t> durations, int loop) {
    AnimationSlotRecord& a = AnimationSlot[1];
    a.parts[0].loop = (uint32_t)loop;
    for (size_t k = 0; k < durations.size(); k++) a.parts[0].index[k] = (int32_t)k + 1, a.parts[0].duration[k] = durations[k];
    a.states[0].frameCount = (uint32_t)durations.size();
  }
  AnimationPartState& Part() { return AnimationSlot[1].states[0]; }
};

TEST_F(AnimationClock, FramesAtGivenTimesAcrossTheClocksWrap) {
  for (int loop = 0; loop <= 1; loop++) {
    ResetStage();
    StageLayer[1].visible = 1;
    SetPart({100, 100, 100}, loop);
    const uint32_t t = 0xFFFFFF80u;  // the cycle runs across the wrap of the millisecond clock
    StartAnimationPart(1, 0, t);
    struct Step {
      uint32_t at;
      int32_t frame;
      int changed;
    } steps[] = {{0, 0, 1}, {100, 0, 0}, {101, 1, 1}, {200, 1, 0}, {201, 2, 1}, {300, 2, 0}};  // the start redraws
    for (const Step& s : steps) {
      EXPECT_EQ(UpdateAnimations(0, 3, t + s.at) != 0, s.changed) << s.at;
      EXPECT_EQ(Part().currentFrame, (uint32_t)s.frame) << s.at;
    }
    // The cycle is over: a looping part starts again, a single one is held on its last frame.
    EXPECT_NE(UpdateAnimations(0, 3, t + 301), 0);
    if (loop) {
      EXPECT_EQ(Part().currentFrame, 0u);
      EXPECT_EQ(Part().startTime, t + 301);
      EXPECT_EQ(Part().running, 1u);
    } else {
      EXPECT_EQ(Part().currentFrame, 2u);
      EXPECT_EQ(Part().held, 1u);
      EXPECT_EQ(Part().running, 0u);
    }
  }
}

TEST_F(AnimationClock, SlowUpdatesAdvanceOneFrameAtATime) {
  SetPart({100, 100, 100}, 0);
  StartAnimationPart(1, 0, 1000);
  UpdateAnimations(0, 3, 1250);  // frame 2 is due, but frame 1 comes first
  EXPECT_EQ(Part().currentFrame, 1u);
  UpdateAnimations(0, 3, 1251);
  EXPECT_EQ(Part().currentFrame, 2u);
  UpdateAnimations(0, 3, 5000);  // far past the end: the last frame was shown, the part ends
  EXPECT_EQ(Part().held, 1u);
  // A restart goes back to frame 0 at once (a smaller frame is taken as it is).
  StartAnimationPart(1, 0, 6000);
  UpdateAnimations(0, 3, 6010);
  EXPECT_EQ(Part().currentFrame, 0u);
  // A start time read after the pass's clock counts as no time passed.
  StartAnimationPart(1, 0, 7000);
  EXPECT_EQ(PickAnimationFrame(0, 1, 6990 - 7000), 0);
}

TEST_F(AnimationClock, EmptyPartEndsAtItsFirstUpdate) {
  SetPart({}, 1);
  AnimationSlot[1].parts[0].loop = 0;
  StartAnimationPart(1, 0, 50);
  EXPECT_EQ(PickAnimationFrame(0, 1, 0), -1);
  EXPECT_NE(UpdateAnimations(0, 3, 50), 0);
  EXPECT_EQ(Part().running, 0u);
}

TEST_F(AnimationClock, LongDurationsAreSummedWithoutWrapping) {
  // 100 + 0xFFFFFFF0 wraps to 0x54 in 32 bits: the long frame would be cut short at once.
  SetPart({100, 0xFFFFFFF0u, 100}, 0);
  StartAnimationPart(1, 0, 1000);
  UpdateAnimations(0, 3, 1101);
  EXPECT_EQ(Part().currentFrame, 1u);
  for (uint32_t at : {1200u, 1000000u, 0x7FFFFFFFu}) {
    UpdateAnimations(0, 3, 1000 + at);
    EXPECT_EQ(Part().currentFrame, 1u) << at;
    EXPECT_EQ(Part().running, 1u) << at;
  }
  // Durations of 2^31 ms and more hold their frame.
  SetPart({0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}, 1);
  EXPECT_EQ(PickAnimationFrame(0, 1, 0x7FFFFFFFu), 0);
  Part().currentFrame = 1;
  EXPECT_EQ(PickAnimationFrame(0, 1, 0x7FFFFFFFu), 0);  // a restart read as it is
  EXPECT_EQ(PickAnimationFrame(0, 1, 5), 0);
}

TEST_F(AnimationClock, PauseShiftsRunningPartsAndStopRequestsEndTheCycle) {
  SetPart({100, 100}, 1);
  StartAnimationPart(1, 0, 1000);
  AnimationSlot[3].states[7].running = 1;  // every layer and every part
  AnimationSlot[3].states[7].startTime = 10;
  AnimationSlot[2].states[8].startTime = 10;  // not running: stays
  UpdateAnimations(0, 3, 1150);
  EXPECT_EQ(Part().currentFrame, 1u);
  ShiftAnimationClocks(5000);  // a pause of 5 s
  EXPECT_EQ(Part().startTime, 6000u);
  EXPECT_EQ(AnimationSlot[3].states[7].startTime, 5010u);
  EXPECT_EQ(AnimationSlot[2].states[8].startTime, 10u);
  UpdateAnimations(0, 3, 6150);
  EXPECT_EQ(Part().currentFrame, 1u);
  // Asked to stop with a wait: the cycle finishes, then the part is held and the wait ends.
  StopAnimationPartAtEnd(1, 0, 1);
  EXPECT_TRUE(AnyAnimationWaiting());
  UpdateAnimations(0, 3, 6200);
  EXPECT_TRUE(AnyAnimationWaiting());
  UpdateAnimations(0, 3, 6201);
  EXPECT_FALSE(AnyAnimationWaiting());
  EXPECT_EQ(Part().held, 1u);
  // A start recomposes the layer; a hidden layer's parts stand still; redraw-all reports exactly 7.
  StartAnimationPart(1, 0, 7000);
  EXPECT_EQ(UpdateAnimations(0, 3, 7000), 7);
  EXPECT_EQ(Part().currentFrame, 0u);
  StageLayer[1].visible = 0;
  EXPECT_EQ(UpdateAnimations(0, 3, 7150), 0);
  EXPECT_EQ(Part().currentFrame, 0u);
  HideAnimationPart(1, 0);
  EXPECT_EQ(UpdateAnimations(0, 3, 7160), 7);
  EXPECT_EQ(UpdateAnimations(0, 3, 7170), 0);
  // A called script cut short leaves no part waiting.
  StageLayer[2].visible = 1;
  StartAnimationPart(2, 5, 7200);
  StopAnimationPartAtEnd(2, 5, 1);
  ASSERT_TRUE(AnyAnimationWaiting());
  ClearAnimationWaits();
  EXPECT_FALSE(AnyAnimationWaiting());
}

TEST_F(AnimationClock, LipSyncPartStopsWhenTheVoiceEnds) {
  SetPart({100, 100}, 1);
  EXPECT_TRUE(LinkLipSyncPart(-1, 0, 0));  // layer -1 links nothing
  EXPECT_EQ(LipSyncLink.linked, 0u);
  EXPECT_FALSE(LinkLipSyncPart(4, 0, 0));
  EXPECT_FALSE(LinkLipSyncPart(1, 100, 0));
  ASSERT_TRUE(LinkLipSyncPart(1, 0, 500));
  EXPECT_EQ(Part().running, 1u);
  EXPECT_EQ(Part().startTime, 500u);
  LipSyncEndTest(0);  // no voice was started: nothing
  EXPECT_EQ(Part().stopRequest, 0u);
  LipSyncLink.voiceStarted = 1;
  LipSyncEndTest(1);  // still speaking
  EXPECT_EQ(Part().stopRequest, 0u);
  LipSyncEndTest(0);
  EXPECT_EQ(Part().stopRequest, 1u);
}

// Frame picture "eyes.wip" with `n` frames: frame 1 the 40 x 60 layer picture (blue), frames 2.. small
// 4 x 4 squares of red 40 k, placed at (10, 20).
std::vector<unsigned char> EyesWip(int n) { return AnimationFramesWip(40, 60, n, 10, 20); }

struct AnimationOpTest : StageScriptTest {
  std::vector<ArcInputFile> Pictures() override {
    AnmPartData blink{1, {{0, 100}, {1, 100}, {2, 100}}};
    AnmPartData once{0, {{3, 100}}};
    AnmPartData colours{0, {{1, 100}, {2, 100}, {3, 100}}};
    // Images past the picture's four frames (and below -1), and a frame held for about 49 days.
    AnmPartData past{1, {{4, 100}, {1, 0xFFFFFFFFu}}};
    AnmPartData outside{0, {{150, 100}, {-7, 100}}};
    std::vector<unsigned char> many;
    std::vector<WipFrameData> frames(101);
    for (auto& f : frames) f.width = 1, f.height = 1, f.pixels.assign(3, 0);
    std::string error;
    EXPECT_TRUE(BuildWipFile(24, frames, &many, &error)) << error;
    return {
        {"BG1.WIP", SolidWip(800, 600, 0, 255, 0)}, {"EYES.WIP", EyesWip(4)},     {"EYES.MSK", MaskWip(40, 60, 255)},
        {"EYES.ANM", AnmOf("eyes", {blink, once, colours})}, {"PAST.ANM", AnmOf("eyes", {past, outside})},
        {"NOPIC.ANM", AnmOf("nopic", {blink})},       {"MANY.WIP", many},           {"MANY.ANM", AnmOf("many", {blink})},
        {"SHORT.ANM", std::vector<unsigned char>(kAnmFileSize - 1, 0)},
        {"RULE.MSK", MaskWip(800, 600, 10)},        {"SMALLRUL.MSK", MaskWip(400, 300, 10)},
    };
  }
};

TEST_F(AnimationOpTest, ASpriteAnimationIsLoadedDrawnAndFreed) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nANIM_LOAD 2, 100, 50, 0, \"eyes\"\nTRANSITION 0, 0"));
  EXPECT_EQ(StageLayer[2].hasAnimation, 1u);
  EXPECT_EQ(StageLayer[2].dst.left, 100);
  EXPECT_EQ(StageLayer[2].dst.right, 140);  // the mask's size
  EXPECT_EQ(AnimationSlot[2].x, 100);
  EXPECT_EQ(AnimationSlot[2].frames[1].x, 10);
  for (SlotId s = 211; s < 215; s++) EXPECT_NE(SlotSurface(s), nullptr) << s;
  EXPECT_EQ(Shown(100, 50), 0x0000FFu);  // the layer picture is frame 1
  EXPECT_EQ(Shown(110, 70), 0x0000FFu);  // no part runs yet
  // Part 0 shows the picture, then image 1 (frame 2) at (10, 20) of the layer, then image 2.
  ASSERT_TRUE(Run("ANIM_PART_START 2, 0, 0", 1, 5000));
  UpdateFrame(16, 0, 5101);
  EXPECT_EQ(Shown(110, 70), 0x500000u);
  EXPECT_EQ(Shown(114, 70), 0x0000FFu);
  UpdateFrame(16, 0, 5201);
  EXPECT_EQ(Shown(110, 70), 0x780000u);
  // Stop with a wait: the script is held until the cycle ends, then the part stays on its last frame.
  EXPECT_FALSE(Run("ANIM_PART_STOP 2, 0, 1", 3, 5220, 20));
  EXPECT_TRUE(AnyAnimationWaiting());
  UpdateFrame(16, 0, 5301);
  EXPECT_FALSE(AnyAnimationWaiting());
  // Hiding the part removes it; moving image 1's record moves where it is drawn.
  ASSERT_TRUE(Run("ANIM_PART_HIDE 2, 0, 0\nANIM_IMAGE_POS 2, 0, 0, 0, 0\nANIM_PART_START 2, 0, 0", 2, 6000));
  EXPECT_EQ(AnimationSlot[2].frames[1].x, 0);
  UpdateFrame(16, 0, 6101);
  EXPECT_EQ(Shown(100, 50), 0x500000u);
  EXPECT_EQ(Shown(110, 70), 0x0000FFu);
  // A picture load on the layer frees the animation and its frame slots.
  ASSERT_TRUE(Run("SPRITE_LOAD 1, 0, 0, 0, 0, \"eyes\""));
  EXPECT_EQ(StageLayer[2].hasAnimation, 0u);
  EXPECT_EQ(AnimationSlot[2].name[0], 0);
  EXPECT_EQ(SlotSurface(212), nullptr);
  EXPECT_NE(SlotSurface(211), nullptr);  // reloaded as the layer picture
}

// The layer's place (a save may hold any) offsets the parts: one whose rectangle does not fit 32 bits is
// left out, one that fits is placed as asked.
TEST_F(AnimationOpTest, PartsAtLayerPlacesBeyondThirtyTwoBits) {
  ASSERT_TRUE(Run("ANIM_LOAD 2, 100, 50, 0, \"eyes\""));
  ASSERT_TRUE(Run("ANIM_PART_START 2, 0, 0", 1, 5000));
  UpdateFrame(16, 0, 5101);  // image 1: a 4 x 4 square at (10, 20)
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  struct Case {
    int32_t x, y;
    int parts;
  } cases[] = {{hi, 0, 0}, {0, hi, 0}, {hi - 14, 0, 1}, {hi - 13, 0, 0}, {lo, lo, 1}, {lo, 0, 1}, {-5, hi - 24, 1}};
  for (const Case& c : cases) {
    BlitCommand list[4];
    RectLTRB src[4], dst[4];
    int n = StageAnimationPartCommands(2, 0, c.x, c.y, list, src, dst, 4);
    ASSERT_EQ(n, c.parts) << c.x << ", " << c.y;
    if (!n) continue;
    EXPECT_EQ(dst[0].left, c.x + 10);
    EXPECT_EQ(dst[0].top, c.y + 20);
    EXPECT_EQ(dst[0].right, c.x + 14);
    EXPECT_EQ(dst[0].bottom, c.y + 24);
  }
}

TEST_F(AnimationOpTest, RefusedAnimationsLeaveTheOldOneAndStopTheScript) {
  ASSERT_TRUE(Run("ANIM_LOAD 1, 0, 0, 0, \"eyes\""));
  const char* cases[] = {
      "ANIM_LOAD 1, 0, 0, 0, \"missing\"",  // no file
      "ANIM_LOAD 1, 0, 0, 0, \"short\"",    // truncated
      "ANIM_LOAD 1, 0, 0, 0, \"nopic\"",    // the frame picture is missing
      "ANIM_LOAD 1, 0, 0, 0, \"many\"",     // a picture of more than 100 frames
      "ANIM_LOAD 4, 0, 0, 0, \"eyes\"",     // layer outside 0..3
      "ANIM_PART_START 1, 100, 0",          // part outside 0..99
      "ANIM_PART_STOP -1, 0, 0",
      "ANIM_IMAGE_POS 1, 99, 0, 0, 0",      // record 100 does not exist
      "RULE_LOAD \"smallrul\"",             // a rule image must be 800 x 600
      "RULE_LOAD \"missing\"",
  };
  for (const char* c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Run(c)) << c;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CloseMessagePending(), 1) << c;
    TakeCloseMessage();
    EXPECT_STREQ(AnimationSlot[1].name, "eyes") << c;
    EXPECT_EQ(StageLayer[1].hasAnimation, 1u) << c;
    EXPECT_NE(SlotSurface(113), nullptr) << c;
  }
  // A refused rule image keeps the one loaded before.
  ASSERT_TRUE(Run("RULE_LOAD \"rule\""));
  EXPECT_FALSE(Run("RULE_LOAD \"smallrul\""));
  EXPECT_STREQ(RuleImage.name, "rule");
  ASSERT_NE(RuleImageBytes(), nullptr);
  EXPECT_EQ(RuleImageBytes()[800 * 600 - 1], 10);
  ASSERT_TRUE(Run("RULE_FREE"));
  EXPECT_EQ(RuleImageBytes(), nullptr);
  EXPECT_EQ(RuleImage.loaded, 0u);
}

TEST_F(AnimationOpTest, FirstEntryShowsOnAStillScene) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nANIM_LOAD 2, 100, 50, 0, \"eyes\"\nTRANSITION 0, 0"));
  // Part 2 shows images 1, 2, 3 (red 80, 120, 160) for 100 ms each; nothing else moves.
  ASSERT_TRUE(Run("ANIM_PART_START 2, 2, 0", 1, 5000));
  EXPECT_EQ(Shown(110, 70), 0x500000u);
  UpdateFrame(16, 0, 5050);
  EXPECT_EQ(Shown(110, 70), 0x500000u);
  UpdateFrame(16, 0, 5101);
  EXPECT_EQ(Shown(110, 70), 0x780000u);
  UpdateFrame(16, 0, 5201);
  EXPECT_EQ(Shown(110, 70), 0xA00000u);
}

TEST_F(AnimationOpTest, ImagesOutsideThePictureLoadAndDrawNothing) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nANIM_LOAD 1, 0, 0, 0, \"past\"\nTRANSITION 0, 0"));
  EXPECT_EQ(StageLayer[1].hasAnimation, 1u);
  EXPECT_EQ(AnimationSlot[1].states[0].frameCount, 2u);
  // Part 0: image 4 names no frame (the layer picture stays), then image 1 for 2^32 - 1 ms.
  ASSERT_TRUE(Run("ANIM_PART_START 1, 0, 0\nANIM_PART_START 1, 1, 0", 1, 5000));
  EXPECT_EQ(Shown(10, 20), 0x0000FFu);
  UpdateFrame(16, 0, 5101);
  EXPECT_EQ(Shown(10, 20), 0x500000u);
  UpdateFrame(16, 0, 5201);  // part 1 (images 150 and -7) ended without drawing anything
  EXPECT_EQ(AnimationSlot[1].states[1].held, 1u);
  for (uint32_t at : {5300u, 5000u + 86400000u, 5000u + 0x7FFFFFFFu}) {
    UpdateFrame(16, 0, at);
    EXPECT_EQ(AnimationSlot[1].states[0].currentFrame, 1u) << at;
    EXPECT_EQ(Shown(10, 20), 0x500000u) << at;
    EXPECT_EQ(Shown(30, 20), 0x0000FFu) << at;
  }
}

TEST_F(AnimationOpTest, WaitOnAPartThatCannotEndIsDropped) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nANIM_LOAD 2, 100, 50, 0, \"eyes\"\nTRANSITION 0, 0"));
  const char* cases[] = {
      "ANIM_PART_STOP 2, 5, 1",                                                 // never started
      "ANIM_PART_START 2, 0, 0\nANIM_PART_HIDE 2, 0, 0\nANIM_PART_STOP 2, 0, 1",  // stopped at once
      "ANIM_PART_START 2, 0, 0\nSPRITE_SHOW 1, 0\nANIM_PART_STOP 2, 0, 1",        // its layer hidden
  };
  for (const char* c : cases) {
    EXPECT_TRUE(Run(c, 5)) << c;
    EXPECT_FALSE(AnyAnimationWaiting()) << c;
    ASSERT_TRUE(Run("SPRITE_SHOW 1, 1\nANIM_PART_HIDE 2, 0, 0"));
  }
}

TEST_F(AnimationOpTest, BackgroundAnimationResetsTheZoomCentre) {
  // BG_ZOOM takes its rectangle about the centre in force: after the animation's load, the middle.
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nBG_ZOOM 200, 100, 100\nANIM_LOAD 0, 0, 0, 0, \"eyes\"\n"
                  "BG_ZOOM 200, 10, 10"));
  EXPECT_EQ(StageLayer[0].zoomOn, 1u);
  const RectLTRB& r = StageLayer[0].zoomSrc;
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{200, 150, 600, 450}));
}

TEST_F(AnimationOpTest, VoiceLinksALipSyncPartAndACutShortScriptStopsWaiting) {
  // The voice is missing (no sound here): its box, then the part starts all the same, its layer and part
  // read from variables with flags 3.
  ASSERT_TRUE(Run("ANIM_LOAD 1, 0, 0, 0, \"eyes\"\nVAR 1, 20, 0, 1\nVAR 1, 21, 0, 1\nVOICE_PLAY 3, 20, 21, \"v1\"", 5, 2000));
  EXPECT_EQ(AnimationSlot[1].states[1].running, 1u);
  EXPECT_EQ(AnimationSlot[1].states[1].startTime, 2000u);
  EXPECT_EQ(LipSyncLink.linked, 1u);
  EXPECT_EQ(LipSyncLink.part, 1);
  // Once a started voice is no longer heard, the interpreter asks the part to end its cycle.
  LipSyncLink.voiceStarted = 1;
  ASSERT_TRUE(Run("VAR 1, 2, 0, 2", 1, 2100));
  EXPECT_EQ(AnimationSlot[1].states[1].stopRequest, 1u);
  // A part outside the records links nothing; the script goes on.
  memset(&LipSyncLink, 0, sizeof LipSyncLink);
  ASSERT_TRUE(Run("VOICE_PLAY 0, 1, 100, \"v1\"", 2, 2200));
  EXPECT_EQ(LipSyncLink.linked, 0u);
  // A wait on a part holds the script until a click cuts the called script short.
  EXPECT_FALSE(Run("ANIM_PART_START 1, 0, 0\nANIM_PART_STOP 1, 0, 1", 3, 3000));
  EXPECT_TRUE(AnyAnimationWaiting());
  AbortCalledScript();
  EXPECT_FALSE(AnyAnimationWaiting());
  EXPECT_EQ(RunScript(0, 3100), 1);
  EXPECT_EQ(ScriptVariables[1], 1);
}

TEST_F(AnimationOpTest, LiveSpriteKeepsAnimatingThroughATransition) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nANIM_LOAD 1, 0, 0, 0, \"eyes\"\nTRANSITION 0, 0"));
  // The sprite is made live by hand (the end of a transition takes the flag from the animation).
  EXPECT_EQ(LiveSpriteFlags.sprite[0], 1u);
  StartAnimationPart(1, 0, 10000);
  ComposeScene();
  LiveSpriteFlags.keepLive = 1;
  StartTransition(kTransitionCrossFade, 1000, 10000);
  DrawTransition(10150);  // part 0 shows image 1 over slot 0
  EXPECT_EQ(GetPixel(SlotSurface(0), 10, 20) & 0xFFFFFF, 0x500000u);
  DrawTransition(10250);
  EXPECT_EQ(GetPixel(SlotSurface(0), 10, 20) & 0xFFFFFF, 0x780000u);
}

}  // namespace
