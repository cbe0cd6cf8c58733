// Effect animations against an "effect.arc" made here: the frame an instance shows over time, once and
// looping; loads and their refusals (frame counts, masks, the surfaces of others left alone); sixteen
// instances drawn at every depth; the save block's bytes and its refusals; the pause shift, the opcodes and
// the reload of the frames after the display re-made its surfaces.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "display/display.h"
#include "stage/effects.h"
#include "stage/stage.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagefiles.h"

namespace {

// Frames of n x 1 pixels (for frame counts).
std::vector<unsigned char> TinyWip(int n) {
  std::vector<WipFrameData> frames;
  for (int k = 0; k < n; k++) frames.push_back(SolidFrame(1, 1, 10, 20, (uint8_t)k));
  return WipOf(24, frames);
}

// "spark": 10 frames of 20 x 10, frame k of its own colour and placed k pixels to the right.
uint8_t SparkRed(int k) { return (uint8_t)(20 * k + 10); }

struct EffectsTest : ScriptFolder, ::testing::WithParamInterface<int> {
  TestFormat f;
  void SetUp() override {
    ScriptFolder::SetUp();
    f = kTestFormats[GetParam()];
    SetUpDisplay(f, 1);
    ResetStage();
    ASSERT_TRUE(CreateStageSurfaces());
    FillSurface(SlotSurface(0), 0);
    MarkPadding(SlotSurface(0));
    CreateEffectManager();
    ASSERT_NE(Effects, nullptr);
    std::vector<WipFrameData> spark, sparkMask, odd, oddMask, plain;
    for (int k = 0; k < 10; k++) {
      spark.push_back(SolidFrame(20, 10, SparkRed(k), (uint8_t)(255 - 20 * k), 100, k, 0));
      sparkMask.push_back(MaskFrame(20, 10, 255));
    }
    for (int k = 0; k < 3; k++) plain.push_back(SolidFrame(8, 8, 255, 255, 255));
    for (int k = 0; k < 2; k++) odd.push_back(SolidFrame(8, 8, 200, 0, 0)), oddMask.push_back(MaskFrame(4, 4, 255));
    std::vector<ArcInputFile> files = {
        {"spark.wip", WipOf(24, spark)}, {"spark.msk", WipOf(8, sparkMask)}, {"big.wip", TinyWip(31)},
        {"twenty.wip", TinyWip(20)},     {"ninetn.wip", TinyWip(19)},        {"plain.wip", WipOf(24, plain)},
        {"odd.wip", WipOf(24, odd)},     {"odd.msk", WipOf(8, oddMask)},
    };
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "effect.arc").c_str(), files, &error)) << error;
  }
  void TearDown() override {
    ReleaseEffectManager();
    ResetStage();
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  int Surfaces(SlotId from, SlotId to) {
    int n = 0;
    for (SlotId s = from; s <= to; s++) n += SlotSurface(s) != nullptr;
    return n;
  }
  uint32_t FramePixel(int k) { return GetPixel(SlotSurface(926 + k), 0, 0); }
  uint32_t At(int32_t x, int32_t y) { return GetPixel(SlotSurface(0), x, y); }
};

TEST_P(EffectsTest, FrameAtATimeOnceAndLooping) {
  EffectInstance in{0, 0, 1, 0, 0, 1000, 5000};
  const struct {
    uint32_t t;
    int32_t frame;
  } once[] = {{0, 0}, {99, 0}, {100, 1}, {550, 5}, {999, 9}};
  for (const auto& c : once) EXPECT_EQ(GetEffectFrame(&in, 10, 5000 + c.t), c.frame) << c.t;
  EXPECT_EQ(in.active, 1u);
  EXPECT_EQ(GetEffectFrame(&in, 10, 6000), 9);  // the last frame once more, then it ends
  EXPECT_EQ(in.active, 0u);
  EXPECT_EQ(GetEffectFrame(&in, 10, 6001), -1);
  // Looping: at the end it starts again from that moment.
  EffectInstance loop{0, 1, 1, 0, 0, 1000, 5000};
  EXPECT_EQ(GetEffectFrame(&loop, 10, 6200), 9);
  EXPECT_EQ(loop.start, 6200u);
  EXPECT_EQ(GetEffectFrame(&loop, 10, 6450), 2);
  // Across the clock's wrap.
  EffectInstance wrap{0, 0, 1, 0, 0, 1000, 0xFFFFFF00u};
  EXPECT_EQ(GetEffectFrame(&wrap, 10, 0x100), 5);
  // No duration (a record from a file) ends the instance instead of dividing by zero.
  EffectInstance none{0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(GetEffectFrame(&none, 10, 100), -1);
  EXPECT_EQ(none.active, 0u);
}

TEST_P(EffectsTest, LoadsAndRefusals) {
  ASSERT_TRUE(CreateEffect(0, Effects, "spark", 2));
  const EffectSlot* e = Effects->slots[0];
  EXPECT_EQ(e->frameCount, 10u);
  EXPECT_EQ(e->base, 926u);
  EXPECT_EQ(e->frames[3].x, 3);
  EXPECT_NE(e->mask[9], nullptr);
  EXPECT_EQ(Surfaces(926, 955), 10);
  // Surfaces of others that a failed load must not release.
  ASSERT_TRUE(CreateSlotSurface(960, 4, 4));
  ASSERT_TRUE(CreateSlotSurface(1005, 4, 4));
  const struct {
    int32_t slot;
    const char* name;
    uint32_t mode;
    int ok;
  } cases[] = {
      {1, "big", 0, 0},      // 31 frames
      {2, "twenty", 0, 0},   // effect slot 2 would reach surface 1005
      {2, "ninetn", 0, 1},   // 19 frames fit
      {1, "plain", 2, 0},    // masked mode without masks
      {1, "plain", 6, 0},    // additive through masks, without masks
      {1, "plain", 4, 1},    // additive, no masks needed
      {1, "odd", 2, 0},      // masks of another size
      {1, "odd", 0, 1},      // ... which then count as missing
      {1, "absent", 0, 0},
      {1, "ninechars", 0, 0},
      {3, "plain", 0, 0},
      {-1, "plain", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateEffect(c.slot, Effects, c.name, c.mode), c.ok) << c.name << " " << c.mode;
    if (c.slot >= 0 && c.slot < 3) {
      EXPECT_EQ(Effects->slots[c.slot] != nullptr, c.ok == 1) << c.name;
      if (c.ok && std::string(c.name) == "odd") {
        EXPECT_EQ(Effects->slots[c.slot]->mask[0], nullptr);
      }
    }
    EXPECT_NE(SlotSurface(960), nullptr) << c.name;
    EXPECT_NE(SlotSurface(1005), nullptr) << c.name;
    EXPECT_EQ(Surfaces(926, 955), 10) << c.name;  // effect 0 untouched
  }
  EXPECT_EQ(Surfaces(986, 1004), 19);
  // A smaller effect in the same slot releases the frames of the old one.
  ASSERT_TRUE(CreateEffect(0, Effects, "plain", 0));
  EXPECT_EQ(Surfaces(926, 955), 3);
  FreeAllEffects(Effects);
  EXPECT_EQ(Surfaces(926, 1004), 1);  // 960, which no effect loaded
}

TEST_P(EffectsTest, StartStopAndDelete) {
  ASSERT_TRUE(CreateEffect(0, Effects, "spark", 2));
  ASSERT_TRUE(CreateEffect(1, Effects, "plain", 0));
  StartEffectInstance(0, Effects, 0, 0, 10, 10, 0, 100);  // no duration: nothing
  EXPECT_EQ(Effects->instances[0].active, 0u);
  StartEffectInstance(16, Effects, 500, 0, 10, 10, 0, 100);
  StartEffectInstance(-1, Effects, 500, 0, 10, 10, 0, 100);
  StartEffectInstance(2, Effects, 500, 3, 10, 10, 0, 100);  // no effect slot 3
  EXPECT_EQ(Effects->instances[2].active, 0u);
  StartEffectInstance(0, Effects, 500, 0, 10, 20, 7, 100);
  EXPECT_EQ(Effects->instances[0].loop, 1u);
  EXPECT_EQ(Effects->instances[0].start, 100u);
  StartEffectInstance(1, Effects, 500, 1, 0, 0, 0, 100);
  StartEffectInstance(2, Effects, 500, 1, 0, 0, 1, 100);
  DeleteEffect(1, Effects);
  EXPECT_EQ(Effects->slots[1], nullptr);
  EXPECT_EQ(Effects->instances[1].active, 0u);
  EXPECT_EQ(Effects->instances[2].active, 0u);
  EXPECT_EQ(Effects->instances[0].active, 1u);
  EXPECT_NE(Effects->slots[0], nullptr);
  StopEffectInstance(0, Effects);
  EXPECT_EQ(Effects->instances[0].active, 0u);
  StopEffectInstance(99, Effects);
  DeleteEffect(7, Effects);
}

TEST_P(EffectsTest, SixteenInstancesDraw) {
  ASSERT_TRUE(CreateEffect(0, Effects, "spark", 2));
  ASSERT_TRUE(CreateEffect(1, Effects, "plain", 4));
  const uint32_t now = 10000;
  // Instance i shows frame i % 10 (started i % 10 tenths of its second ago), at (45 i, 30 + 20 (i / 8)).
  for (int i = 0; i < 15; i++)
    StartEffectInstance(i, Effects, 1000, 0, 45 * i, 30 + 20 * (i / 8), 1, now - 100 * (i % 10));
  StartEffectInstance(15, Effects, 1000, 1, 700, 300, 0, now);
  RectLTRB window{0, 460, 800, 600};
  EXPECT_EQ(DrawEffects(Effects, &window, now), 0);
  for (int i = 0; i < 15; i++) {
    int k = i % 10;
    int32_t x = 45 * i + k, y = 30 + 20 * (i / 8);  // the frame's placement moves it k pixels right
    EXPECT_EQ(At(x, y), FramePixel(k)) << i;
    EXPECT_EQ(At(x + 19, y + 9), FramePixel(k)) << i;
    EXPECT_EQ(At(x, y + 10), 0u) << i;
  }
  // The plain frame added at alpha 255 onto black: each channel c becomes c * 255 / 256.
  uint32_t p = GetPixel(SlotSurface(956), 0, 0), want = 0;
  for (uint32_t m : {f.r, f.g, f.b}) {
    int shift = __builtin_ctz(m);
    want |= ((((p & m) >> shift) * 255) >> 8) << shift;
  }
  EXPECT_EQ(At(703, 303), want);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
  // Every instance busy; one reaching into the message window's area reports the overlap.
  for (const auto& in : Effects->instances) EXPECT_EQ(in.active, 1u);
  StartEffectInstance(15, Effects, 1000, 1, 700, 455, 0, now);
  EXPECT_EQ(DrawEffects(Effects, &window, now), 1);
  // An instance running off the frame is clipped.
  StartEffectInstance(15, Effects, 1000, 0, 790, 595, 0, now);
  DrawEffects(Effects, &window, now);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
}

TEST_P(EffectsTest, SaveBlockBytesAndRoundTrip) {
  ASSERT_TRUE(CreateEffect(0, Effects, "spark", 2));
  ASSERT_TRUE(CreateEffect(2, Effects, "ninetn", 4));
  StartEffectInstance(0, Effects, 1500, 0, 100, 200, 1, 50);
  StartEffectInstance(5, Effects, 99, 2, -3, 7, 0, 50);
  uint8_t b[kEffectSaveBlockSize];
  WriteEffectSaveBlock(Effects, b);
  auto u32 = [&](int at) { return (uint32_t)b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; };
  EXPECT_EQ(u32(0), 1u);
  EXPECT_EQ(u32(4), 2u);
  EXPECT_EQ(std::string((const char*)b + 8, 9), std::string("spark\0\0\0\0", 9));
  for (int i = 17; i < 34; i++) EXPECT_EQ(b[i], 0) << i;  // slot 1: not loaded
  EXPECT_EQ(u32(34), 1u);
  EXPECT_EQ(u32(38), 4u);
  EXPECT_EQ(std::string((const char*)b + 42, 9), std::string("ninetn\0\0\0", 9));
  const uint32_t inst0[] = {0, 1, 1, 100, 200, 1500}, inst5[] = {2, 0, 1, (uint32_t)-3, 7, 99};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(u32(51 + 4 * i), inst0[i]) << i;
    EXPECT_EQ(u32(51 + 5 * 24 + 4 * i), inst5[i]) << i;
  }
  for (int i = 51 + 6 * 24; i < 435; i++) EXPECT_EQ(b[i], 0) << i;

  // Through a file, into a manager that held something else.
  FILE* file = tmpfile();
  ASSERT_TRUE(SaveEffects(file, Effects));
  EXPECT_EQ(ftell(file), 435);
  rewind(file);
  FreeAllEffects(Effects);
  ASSERT_TRUE(CreateEffect(1, Effects, "plain", 0));
  StartEffectInstance(9, Effects, 10, 1, 0, 0, 0, 0);
  ASSERT_TRUE(LoadEffectsFromSave(file, Effects, 9000));
  fclose(file);
  EXPECT_EQ(Effects->slots[1], nullptr);
  ASSERT_NE(Effects->slots[0], nullptr);
  EXPECT_EQ(Effects->slots[0]->frameCount, 10u);
  EXPECT_EQ(Effects->slots[2]->mode, 4u);
  EXPECT_EQ(Effects->instances[0].start, 9000u);
  EXPECT_EQ(Effects->instances[9].active, 0u);
  EXPECT_EQ(Effects->instances[9].start, 0u);
  uint8_t again[kEffectSaveBlockSize];
  WriteEffectSaveBlock(Effects, again);
  EXPECT_EQ(memcmp(b, again, sizeof b), 0);

  // Refused blocks change nothing.
  auto put = [](uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; i++) at[i] = (uint8_t)(v >> (8 * i));
  };
  const struct {
    const char* why;
    int at;
    uint32_t value;
  } bad[] = {
      {"present 2", 17, 2},
      {"instance effect slot 3", 51 + 24, 3},
      {"loop 2", 51 + 4, 2},
      {"active 2", 51 + 8, 2},
      {"active without duration", 51 + 20, 0},
  };
  EffectSaveBlock block;
  for (const auto& c : bad) {
    uint8_t copy[kEffectSaveBlockSize];
    memcpy(copy, b, sizeof copy);
    put(copy + c.at, c.value);
    EXPECT_FALSE(ReadEffectSaveBlock(copy, sizeof copy, &block)) << c.why;
  }
  uint8_t unterminated[kEffectSaveBlockSize];
  memcpy(unterminated, b, sizeof b);
  memset(unterminated + 8, 'a', 9);
  EXPECT_FALSE(ReadEffectSaveBlock(unterminated, sizeof unterminated, &block));
  EXPECT_FALSE(ReadEffectSaveBlock(b, sizeof b - 1, &block));
  FILE* shortFile = tmpfile();
  fwrite(b, 1, 100, shortFile);
  rewind(shortFile);
  EXPECT_FALSE(LoadEffectsFromSave(shortFile, Effects, 1));
  fclose(shortFile);
  EXPECT_EQ(Effects->instances[0].start, 9000u);

  // An effect whose file is gone stays loaded as failed and draws nothing.
  uint8_t gone[kEffectSaveBlockSize];
  memcpy(gone, b, sizeof b);
  memcpy(gone + 8, "gone\0", 5);
  ASSERT_TRUE(ReadEffectSaveBlock(gone, sizeof gone, &block));
  ApplyEffectSaveBlock(Effects, &block, 20000);
  ASSERT_NE(Effects->slots[0], nullptr);
  EXPECT_EQ(Effects->slots[0]->status, -1);
  EXPECT_EQ(Surfaces(926, 955), 0);
  RectLTRB window{0, 0, 800, 600};
  FillSurface(SlotSurface(0), 0);
  EXPECT_EQ(DrawEffects(Effects, &window, 20100), 0);  // instance 0 shows the failed effect: nothing
  EXPECT_EQ(At(100, 200), 0u);
}

TEST_P(EffectsTest, PauseShiftAndReload) {
  ASSERT_TRUE(CreateEffect(0, Effects, "spark", 2));
  StartEffectInstance(0, Effects, 1000, 0, 100, 100, 0, 1000);
  StartEffectInstance(1, Effects, 1000, 0, 100, 100, 0, 1000);
  StopEffectInstance(1, Effects);
  ShiftAnimationClocks(5000);
  EXPECT_EQ(Effects->instances[0].start, 6000u);
  EXPECT_EQ(Effects->instances[1].start, 1000u);
  uint32_t frame3 = FramePixel(3);
  // The display re-makes every surface: the frames come back from the archive.
  ReleaseSlotSurfaces();
  ASSERT_TRUE(ReloadAllSurfaces());
  ASSERT_NE(SlotSurface(929), nullptr);
  EXPECT_EQ(FramePixel(3), frame3);
  FillSurface(SlotSurface(0), 0);
  RectLTRB window{0, 460, 800, 600};
  DrawEffects(Effects, &window, 6350);
  EXPECT_EQ(At(103, 100), frame3);
}

TEST_P(EffectsTest, Opcodes) {
  auto run = [&](const std::string& source) {
    ReleaseScript();
    ClearScriptState();
    TakeCloseMessage();
    WriteLoose("START", source + "\nVAR 1, 1, 0, 1\nWAIT\nEND");
    EXPECT_EQ(LoadScript("RIO.ARC", "START"), 1);
    testing::internal::CaptureStderr();
    RunScript(0, 1000);
    testing::internal::GetCapturedStderr();
    return ScriptVariables[1] == 1 && !CloseMessagePending();
  };
  ASSERT_TRUE(run("EFFECT_LOAD 0, 2, \"spark\"\nEFFECT_LOAD 1, 0, \"plain\"\nEFFECT_START 1, 3, 1, 100, 50, 800\n"
                  "EFFECT_START 0, 4, 0, 10, 20, 500\nEFFECT_STOP 4\nEFFECT_FREE 0"));
  EXPECT_EQ(Effects->slots[0], nullptr);
  ASSERT_NE(Effects->slots[1], nullptr);
  EXPECT_EQ(Effects->slots[1]->mode, 0u);
  const EffectInstance& in = Effects->instances[3];
  EXPECT_EQ(in.active, 1u);
  EXPECT_EQ(in.loop, 1u);
  EXPECT_EQ(in.x, 100);
  EXPECT_EQ(in.y, 50);
  EXPECT_EQ(in.duration, 800u);
  EXPECT_EQ(in.start, 1000u);
  EXPECT_EQ(Effects->instances[4].active, 0u);
  // An instance outside the sixteen is ignored and play goes on, whatever the effect slot's instances hold;
  // an effect slot outside the three is refused even with such an instance.
  const char* ignored[] = {"EFFECT_START 1, 16, 0, 0, 0, 100", "EFFECT_START 1, -1, 1, 5, 5, 100",
                           "EFFECT_START 1, 127, 0, 0, 0, 100", "EFFECT_START 1, -128, 0, 0, 0, 100",
                           "EFFECT_STOP 16", "EFFECT_STOP -1", "EFFECT_STOP -128"};
  EffectInstance before[kEffectInstances];
  memcpy(before, Effects->instances, sizeof before);
  for (const char* c : ignored) {
    EXPECT_TRUE(run(c)) << c;
    EXPECT_EQ(memcmp(before, Effects->instances, sizeof before), 0) << c;
  }
  // A missing effect stops the script; effect slots outside the records are refused.
  const char* refused[] = {"EFFECT_LOAD 1, 0, \"absent\"", "EFFECT_LOAD 3, 0, \"plain\"",
                           "EFFECT_START -1, 0, 0, 0, 0, 100", "EFFECT_START 3, 16, 0, 0, 0, 100",
                           "EFFECT_FREE 5"};
  for (const char* c : refused) {
    EXPECT_FALSE(run(c)) << c;
    EXPECT_EQ(CloseMessagePending(), 1) << c;
  }
  EXPECT_EQ(Effects->slots[1], nullptr);  // the failed load deleted the slot
  // An aborted called script takes its effects with it.
  ASSERT_TRUE(CreateEffect(2, Effects, "plain", 0));
  AbortCalledScript();
  EXPECT_EQ(Effects->slots[2], nullptr);
  // Without a manager the opcodes do nothing.
  ReleaseEffectManager();
  EXPECT_TRUE(run("EFFECT_LOAD 0, 0, \"absent\"\nEFFECT_START 0, 0, 0, 0, 0, 100\nEFFECT_STOP 0\nEFFECT_FREE 0"));
  UpdateFrame(16, 0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Depths, EffectsTest, ::testing::Range(0, 4), DepthName);

}  // namespace
