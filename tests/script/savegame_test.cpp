// Slot, quick and automatic saves against a game folder made here: the file's layout at its offsets, a
// save loaded into a cleared game (records and scene pixels), refused files that leave the game as it was,
// the automatic saves' rotation, the system save written first, failed and interrupted writes, the save
// opcodes and the return to the title.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "app/framedraw.h"
#include "display/display.h"
#include "display/lzss.h"
#include "screens/backlog.h"
#include "screens/choice.h"
#include "screens/msgwindow.h"
#include "script/savegame.h"
#include "script/systemsave.h"
#include "stage/animation.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "sound/sound.h"
#include "stage/zoom.h"
#include "tests/sound/soundtest.h"
#include "tests/stage/stagescript.h"

namespace {

const char kScene[] =
    "BG_LOAD 0, 0, 0, 0, \"bg1\"\n"
    "SPRITE_LOAD 1, 100, 50, 0, 0, \"cha\"\n"
    "PICTURE_LOAD 300, 200, 0, 0, \"panel\"\n"
    "VAR 1, 5, 0, 1234\n"
    "VAR 1, 1500, 0, 77\n"
    "TRANSITION 0, 0\n";

struct SaveTest : StageScriptTest {
  std::vector<ArcInputFile> Pictures() override {
    return {
        {"BG1.WIP", SolidWip(800, 600, 255, 0, 0)},   {"BG2.WIP", SolidWip(800, 600, 0, 255, 0)},
        {"CHA.WIP", SolidWip(40, 60, 0, 0, 255)},     {"CHA.MSK", MaskWip(40, 60, 255)},
        {"PANEL.WIP", SolidWip(50, 40, 255, 255, 255)},
        // Animations: images 1, 2, 3 are 4 x 4 squares of red 80, 120, 160 (at 10, 20 on the layer, and at
        // 600, 400 on the background). The character's parts hold entries after their end markers.
        {"FACE.WIP", AnimationFramesWip(40, 60, 4, 10, 20)}, {"FACE.MSK", MaskWip(40, 60, 255)},
        {"FACE.ANM", AnmOf("face", {AnmPartData{1, {{1, 100}, {2, 100}, {-1, 0}, {250, 0xFFFFFFFFu}, {-9, 7}}},
                                    AnmPartData{1, {{3, 50}, {0, 50}, {-1, 0}, {0x7FFFFFFF, 0x80000000u}}}})},
        {"SKY.WIP", AnimationFramesWip(800, 600, 4, 600, 400)},
        {"SKY.ANM", AnmOf("sky", {AnmPartData{1, {{1, 100}, {2, 100}, {3, 100}}}})},
        // Window skin 8: whole, but for its window mask, which is not the size of the window's frame.
        {"WINBASE8.WIP", SolidWip(80, 14, 0, 0, 0)}, {"WINBASE8.MSK", MaskWip(40, 14, 255)},
        {"WINIP8.MSK", MaskWip(80, 14, 0)}, {"NMBASE8.WIP", SolidWip(20, 10, 0, 0, 0)},
        {"NMBASE8.MSK", MaskWip(20, 10, 255)},
        // A mouth whose part 1 takes a minute a cycle: a wait on it outlasts any test.
        {"TALK.ANM", AnmOf("face", {AnmPartData{1, {{1, 100}}}, AnmPartData{1, {{3, 60000}, {0, 60000}}}})},
    };
  }
  void SetUp() override {
    StageScriptTest::SetUp();
    ResetSaveState();
    ResetSystemSaveState();
    ReadSystemSave();  // no save00: a first run, so the system save may be written
    CreateEffectManager();
  }
  void TearDown() override {
    ResetSaveState();
    ReleaseEffectManager();
    ResetSystemSaveState();
    StageScriptTest::TearDown();
  }
  std::string SavePath(const char* name) { return dir / (std::string("savedata/") + name); }

  // START: the scene above, then a marker, then the given tail (waiting at its end).
  void WriteStart(const std::string& tail = "") {
    WriteLoose("START", std::string(kScene) + "VAR 1, 1, 0, 1\n" + tail + "\nstop:\nWAIT\nGOTO stop\n");
  }
  // Runs the loaded script with the frame update between passes until variable 1 is 1 and no transition
  // runs (or `frames` passes).
  void RunUntilMarker(int frames = 60) {
    for (int i = 0; i < frames && (ScriptVariables[1] == 0 || TransitionRunning()); i++) Frame();
  }
  void PlayScene(const std::string& tail = "") {
    WriteStart(tail);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    RunUntilMarker();
    ASSERT_EQ(ScriptVariables[1], 1);
    Settle();
  }
  // Another game: the script OTHER runs `source` up to its marker (START stays as the saves know it).
  void PlayOther(const std::string& source) {
    WriteLoose("OTHER", source + "\nVAR 1, 1, 0, 1\nstop:\nWAIT\nGOTO stop\n");
    ASSERT_EQ(LoadScript("RIO.ARC", "OTHER"), 1);
    ScriptVariables[1] = 0;
    RunUntilMarker();
    Settle();
  }
  // Every saved record of the running game, as the file stores it (a fixed stamp).
  std::vector<uint8_t> Records() {
    std::vector<uint8_t> b;
    EXPECT_TRUE(BuildSlotSave(&b, nullptr, 7));
    return b;
  }
  std::vector<uint8_t> ShownPixels() {
    PlatformSurface* s = SlotSurface((SlotId)TransitionState.shown);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->height; y++)
      out.insert(out.end(), s->pixels + (size_t)y * s->pitch, s->pixels + (size_t)y * s->pitch + s->width * 4);
    return out;
  }
  // What a cleared game holds: no script, no records, a black scene.
  void ClearGame() {
    ReleaseScript();
    ClearScriptState();
    ResetStage();
    ResetWeather();
    ResetOverlayImage();
    ChoiceSlide = ChoiceSlideRecord{};
    ComposeScene();
    SwapScenes();
  }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
  }
};

TEST_F(SaveTest, BlockOffsetsAreTheFileLayout) {
  // The offsets of the layout, counted from the end of the thumbnail.
  EXPECT_EQ(kSaveOffCallStack, 21u);
  EXPECT_EQ(kSaveOffMessage, 217u);
  EXPECT_EQ(kSaveOffChoices, 3365u);
  EXPECT_EQ(kSaveOffBgm, 8613u);
  EXPECT_EQ(kSaveOffLayers, 8877u);
  EXPECT_EQ(kSaveOffPicture, 352109u);
  EXPECT_EQ(kSaveOffSoundEffects, 352257u);
  EXPECT_EQ(kSaveOffRule, 352341u);
  EXPECT_EQ(kSaveOffWeather, 352365u);
  EXPECT_EQ(kSaveOffLiveSprites, 359621u);
  EXPECT_EQ(kSaveOffBacklog, 359637u);
  EXPECT_EQ(kSaveOffRegionMap, 468193u);
  EXPECT_EQ(kSaveOffOverlay, 469553u);
  EXPECT_EQ(kSaveOffFace, 469621u);
  EXPECT_EQ(kSaveOffQuake, 469649u);
  EXPECT_EQ(kSaveOffZoomAnchor, 469669u);
  EXPECT_EQ(kSaveOffColourOverlay, 469673u);
  EXPECT_EQ(kSaveOffZoomPoints, 469701u);
  EXPECT_EQ(kSaveOffFullScreenText, 469725u);
  EXPECT_EQ(kSaveOffEffects, 469741u);
  EXPECT_EQ(kSaveOffSaveLock, 470176u);
  EXPECT_EQ(kSaveOffVariables, 470180u);
  EXPECT_EQ(kSaveOffChapter, 472180u);

  PlayScene();
  ScriptBgmState.playing = 1;
  snprintf(ScriptBgmState.name, sizeof ScriptBgmState.name, "theme.ogg");
  memcpy(ChapterTitle, "abcdefghijklmnopqrstuvwxyz", 26);  // 26 bytes: no terminator in the file
  StageZoom.bgCentreX = 412;
  QuakeState.step = 9;
  ASSERT_EQ(SaveGame(1, 0), 1);
  std::vector<uint8_t> b = ReadBytes(SavePath("save01"));
  ASSERT_EQ(b.size(), 472206u);
  EXPECT_EQ(memcmp(&b[kSaveOffScriptName], "START\0", 6), 0);
  EXPECT_EQ(U32(b, kSaveOffScriptOffset), ScriptPosition.pc);
  EXPECT_EQ(b[kSaveOffVariables + 10], 1234 & 0xFF);  // variable 5, little-endian
  EXPECT_EQ(b[kSaveOffVariables + 11], 1234 >> 8);
  EXPECT_EQ(memcmp(&b[kSaveOffBgm + 4], "theme.ogg\0", 10), 0);
  EXPECT_EQ(U32(b, kSaveOffBgm), 1u);
  // Layer 2 (sprite 1): its name at 56, its destination at 32, its mask pointers (48, 52) written as 0.
  size_t layer2 = kSaveOffLayers + 2 * kSaveLayerBlockSize;
  EXPECT_EQ(memcmp(&b[layer2 + 56], "cha\0", 4), 0);
  EXPECT_EQ(U32(b, layer2 + 32), 100u);
  EXPECT_NE(StageLayerMasks[2].bytes, nullptr);
  EXPECT_EQ(U32(b, layer2 + 48), 0u);
  EXPECT_EQ(U32(b, layer2 + 52), 0u);
  EXPECT_EQ(U32(b, layer2 + 96 + 4), 0x3FF00000u);  // the zoom factor 1.0 as a double at 96
  EXPECT_EQ(memcmp(&b[kSaveOffPicture + 56], "panel\0", 6), 0);
  EXPECT_EQ(U32(b, kSaveOffZoomPoints + 8), 412u);
  EXPECT_EQ(U32(b, kSaveOffQuake + 8), 9u);
  EXPECT_EQ(memcmp(&b[kSaveOffChapter], "abcdefghijklmnopqrstuvwxyz", 26), 0);
  // Variables 1000 and up live in save00, which was written too.
  EXPECT_EQ(ReadBytes(SavePath("save00")).size(), 516000u);
  EXPECT_EQ(b[kSaveOffVariables + 2 * 999 + 1], 0);

  // The same state saved again gives the same bytes but for the stamp.
  now += 5;
  g_stageClock = now;
  ASSERT_EQ(SaveGame(2, 0), 1);
  std::vector<uint8_t> again = ReadBytes(SavePath("save02"));
  ASSERT_EQ(again.size(), b.size());
  EXPECT_NE(U32(again, 0), U32(b, 0));
  EXPECT_TRUE(std::equal(b.begin() + 4, b.end(), again.begin() + 4));
}

TEST_F(SaveTest, LoadIntoAClearedGameGivesTheSameRecordsAndScene) {
  PlayScene();
  memcpy(ChapterTitle, "abcdefghijklmnopqrstuvwxyz", 26);
  MessageState.readBefore = 1;  // a load sets it
  BacklogRing.count = 1, BacklogRing.next = 1;  // the ring goes with the save
  snprintf(BacklogRing.entries[0].text, kBacklogTextField, "a line to read again");
  std::vector<uint8_t> records = Records();
  std::vector<uint8_t> pixels = ShownPixels();
  uint32_t pc = ScriptPosition.pc;
  ASSERT_EQ(SaveGame(3, 0), 1);

  ClearGame();
  BacklogClear();
  ASSERT_NE(ShownPixels(), pixels);
  ASSERT_EQ(LoadGame(3, 0), 1);
  EXPECT_STREQ(BacklogRing.entries[0].text, "a line to read again");
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(ScriptPosition.pc, pc);
  EXPECT_EQ(ScriptVariables[5], 1234);
  EXPECT_EQ(ScriptVariables[1500], 0);  // a global variable is not in the slot file
  EXPECT_STREQ(ChapterTitle, "abcdefghijklmnopqrstuvwxyz");  // read back terminated
  EXPECT_NE(StageLayerMasks[2].bytes, nullptr);
  // The loaded scene comes in through the line-noise transition of 500 ms.
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.kind, 43u);
  EXPECT_EQ(TransitionState.duration, 500u);
  EXPECT_EQ(AutosaveRequest, 0u);
  Settle();
  EXPECT_EQ(Records(), records);
  EXPECT_EQ(ShownPixels(), pixels);
  // The game goes on from there.
  ScriptVariables[1] = 0;
  Frame();
}

// A quake saved while it runs, also past its first periods, loads back as it was, and the player may stop it
// or not as before and ever after: who stops it is read from the saved record alone.
TEST_F(SaveTest, ARunningQuakeLoadsBackWithTheSameStopRule) {
  PlayScene();
  const struct {
    int32_t kind, count;
  } cases[] = {{kQuakeShake, 0},   {kQuakeShake, -1}, {kQuakeRowWave, 0}, {kQuakeRowWave, -1},
               {kQuakeColumnWave, 2}, {kQuakeFlash, 0}, {kQuakeFlash, -1}, {kQuakeFlash, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count);
    StageQuake(c.kind, c.count, 16, 0, 0);
    for (int frame = 0; frame < 6; frame++) StepScreenEffects(1);
    const QuakeStateRecord saved = QuakeState;
    const int waiting = QuakeWaiting();
    ASSERT_EQ(SaveGame(4, 0), 1);
    ClearGame();
    QuakeState = QuakeStateRecord{};
    ASSERT_EQ(LoadGame(4, 0), 1);
    EXPECT_EQ(memcmp(&QuakeState, &saved, sizeof saved), 0);
    EXPECT_EQ(QuakeWaiting(), waiting);
    EXPECT_EQ(QuakeStoppableByPlayer(), c.count >= 0);
    // A quake that runs until stopped still runs, under the same rule.
    for (int frame = 0; frame < 100; frame++) StepScreenEffects(1);
    if (c.count <= 0) {
      EXPECT_EQ(QuakeState.kind, c.kind);
      EXPECT_EQ(QuakeStoppableByPlayer(), c.count == 0);
    }
    StageQuakeStop();
    Settle();
  }
}

TEST_F(SaveTest, ThumbnailAndEffectBlockAreOptional) {
  PlayScene();
  MessageState.readBefore = 1;  // a load sets it
  BacklogRing.count = 1, BacklogRing.next = 1;  // the ring goes with the save
  snprintf(BacklogRing.entries[0].text, kBacklogTextField, "a line to read again");
  std::vector<uint8_t> records = Records();
  // With a thumbnail: "WIPF", one 24-bit frame of 144 x 108 and its packed size, then the same blocks.
  std::vector<uint8_t> picture(kSaveThumbnailBytes);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = (uint8_t)(i * 7 / 5);
  SaveThumbnail.picture = (uint8_t*)malloc(picture.size());
  memcpy(SaveThumbnail.picture, picture.data(), picture.size());
  SaveThumbnail.present = 1;
  ASSERT_EQ(SaveGame(4, 0), 1);
  std::vector<uint8_t> b = ReadBytes(SavePath("save04"));
  ASSERT_GT(b.size(), 472206u + 32);
  EXPECT_EQ(memcmp(b.data(), "WIPF\1\0\x18\0", 8), 0);
  EXPECT_EQ(U32(b, 8), 144u);
  EXPECT_EQ(U32(b, 12), 108u);
  uint32_t packed = U32(b, 28);
  EXPECT_EQ(b.size(), 32u + packed + 472206u);
  std::vector<uint8_t> planes(kSaveThumbnailBytes);
  size_t produced = 0;
  EXPECT_EQ(LzssDecode(b.data() + 32, packed, planes.data(), planes.size(), &produced), LZSS_DECODE_OK);
  EXPECT_EQ(planes, picture);
  ClearGame();
  ASSERT_EQ(LoadGame(4, 0), 1);
  Settle();
  EXPECT_EQ(Records(), records);

  // Without the effect manager the file has no effect block: 435 bytes shorter, and it loads.
  ResetSaveState();
  ReleaseEffectManager();
  ASSERT_EQ(SaveGame(6, 0), 1);
  EXPECT_EQ(ReadBytes(SavePath("save06")).size(), 471771u);
  CreateEffectManager();
  ClearGame();
  ASSERT_EQ(LoadGame(6, 0), 1);
  EXPECT_EQ(ScriptVariables[5], 1234);
}

TEST_F(SaveTest, RunningAnimationsComeBackRunning) {
  // An animated background, and an animated character on layer 3 at (200, 100): part 0 runs, image 2 is
  // moved to (30, 5) and image 3 to (0, 40), and the voice runs part 1 as its lip-sync.
  testing::internal::CaptureStderr();  // the voice is missing here: its box
  PlayScene(
      "ANIM_LOAD 0, 0, 0, 0, \"sky\"\nANIM_PART_START 0, 0, 0\n"
      "ANIM_LOAD 3, 200, 100, 0, \"face\"\nANIM_IMAGE_POS 3, 1, 0, 30, 5\nANIM_IMAGE_POS 3, 2, 0, 0, 40\n"
      "ANIM_PART_START 3, 0, 0\nVOICE_PLAY 0, 3, 1, \"v1\"\nTRANSITION 0, 0");
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(AnimationSlot[3].states[1].running, 1u);
  ASSERT_EQ(LipSyncLink.linked, 1u);
  static AnimationSlotRecord before[2];
  before[0] = AnimationSlot[0], before[1] = AnimationSlot[3];
  ASSERT_EQ(SaveGame(9, 0), 1);

  ClearGame();
  ASSERT_EQ(LoadGame(9, 0), 1);
  Settle();
  // The parts as the files wrote them (entries after the end markers too), the moved images in place, the
  // running parts running.
  for (int i = 0; i < 2; i++) {
    const AnimationSlotRecord& a = AnimationSlot[i == 0 ? 0 : 3];
    EXPECT_EQ(memcmp(a.parts, before[i].parts, sizeof a.parts), 0) << i;
    for (int p = 0; p < 2; p++) EXPECT_EQ(a.states[p].running, before[i].states[p].running) << i << p;
  }
  EXPECT_EQ(AnimationSlot[3].frames[2].x, 30);
  EXPECT_EQ(AnimationSlot[3].frames[3].y, 40);
  EXPECT_EQ(StageLayer[0].hasAnimation, 1u);
  EXPECT_EQ(StageLayer[3].hasAnimation, 1u);
  // Over 300 ms every image shows in turn, each where it was placed, the layer pictures between them.
  struct Spot {
    int32_t x, y;
    std::set<uint32_t> want, seen;
  } spots[] = {
      {600, 400, {0x500000, 0x780000, 0xA00000}, {}},  // the background's part
      {210, 120, {0x500000, 0x0000FF}, {}},            // image 1 of the character's part 0
      {230, 105, {0x780000, 0x0000FF}, {}},            // its image 2, moved
      {200, 140, {0xA00000, 0x0000FF}, {}},            // image 3 of the lip-sync part, moved
  };
  for (int f = 0; f < 16; f++) {
    Frame();
    for (Spot& s : spots) s.seen.insert(Shown(s.x, s.y));
  }
  for (const Spot& s : spots) EXPECT_EQ(s.seen, s.want) << s.x << "," << s.y;
}

// An automatic save written while the script waits for the lip-sync part to end its cycle stores the part
// as stopped: the wait on it is dropped by the load, and the script goes on once the load's transition is over.
TEST_F(SaveTest, AnAutosaveTakenDuringAWaitOnTheLipSyncPartLoadsIntoAGameThatGoesOn) {
  Settings.InstallType = 2;
  StartSoundWithTones(dir / "voice.arc", {"v001.ogg"});
  if (HasFatalFailure()) return;
  PlayScene(
      "ANIM_LOAD 3, 200, 100, 0, \"talk\"\nTRANSITION 0, 0\nAUTOSAVE\nVOICE_PLAY 0, 3, 1, \"v001\"\n"
      "ANIM_PART_STOP 3, 1, 1\nVAR 1, 2, 0, 1");
  for (int i = 0; i < 10 && !AnyAnimationWaiting(); i++) Frame();
  ASSERT_TRUE(AnyAnimationWaiting());
  ASSERT_EQ(LipSyncLink.voiceStarted, 1u);
  ASSERT_EQ(AnimationSlot[3].states[1].running, 1u);
  ASSERT_EQ(AutosaveRequest, 1u);
  AutosaveIfRequested();
  ASSERT_EQ(FindNewestSave(), 1);
  Frame();
  ASSERT_EQ(ScriptVariables[2], 0);  // the game that was saved still waits

  ClearGame();
  ASSERT_EQ(LoadGame(1, 1), 1);
  EXPECT_EQ(AnimationSlot[3].states[1].running, 0u);
  EXPECT_FALSE(AnyAnimationWaiting());
  Settle();
  for (int i = 0; i < 2 && ScriptVariables[2] == 0; i++) Frame();
  EXPECT_EQ(ScriptVariables[2], 1);
  DeleteSoundManager(Sound);
  Sound = nullptr;
  PlatformAudioClose();
}

// A fingerprint of the game a refused load must leave alone.
struct GameSnapshot {
  std::vector<uint8_t> records, pixels;
  std::string script;
  uint32_t pc;
  uint32_t transition;
};

TEST_F(SaveTest, RefusedFilesLeaveTheGameAsItWas) {
  PlayScene();
  ASSERT_EQ(SaveGame(7, 0), 1);
  const std::vector<uint8_t> good = ReadBytes(SavePath("save07"));
  // Another game is running when the bad files are loaded.
  PlayOther("BG_LOAD 0, 0, 0, 0, \"bg2\"\nVAR 1, 5, 0, 99\nTRANSITION 0, 0");
  auto snap = [&] {
    return GameSnapshot{Records(), ShownPixels(), ScriptPosition.name, ScriptPosition.pc, TransitionState.active};
  };
  GameSnapshot before = snap();

  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
    return b;
  };
  std::vector<uint8_t> unterminated(13, 'A');
  std::vector<uint8_t> random(good.size());
  std::mt19937 rng(5);
  for (auto& c : random) c = (uint8_t)rng();
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"padded", [&] { auto b = good; b.push_back(0); return b; }()},
      {"zeroed", std::vector<uint8_t>(good.size(), 0)},
      {"random", random},
      {"empty", {}},
      {"script name without terminator", patched(kSaveOffScriptName, unterminated)},
      {"script name with a path", patched(kSaveOffScriptName, {'.', '.', '/', 'x', 0})},
      {"missing script", patched(kSaveOffScriptName, {'N', 'O', 'P', 'E', 0})},
      {"offset past the script", patched(kSaveOffScriptOffset, {0, 0, 1, 0})},
      {"call depth 9", patched(kSaveOffCallStack, {9, 0, 0, 0})},
      {"window skin 100", patched(kSaveOffMessage + 60, {100, 0, 0, 0})},
      {"missing window skin", patched(kSaveOffMessage + 60, {7, 0, 0, 0})},
      {"window skin with a mask of another size", patched(kSaveOffMessage + 60, {8, 0, 0, 0})},
      {"choice count 5", patched(kSaveOffChoices + 12, {5, 0, 0, 0})},
      // An open choice (active, count 1) whose option 0 sets variable 3000.
      {"choice operation on variable 3000",
       patched(kSaveOffChoices, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0xB8, 0x0B, 0, 0})},
      {"weather parameter 2", patched(kSaveOffWeather + 8, {2, 0, 0, 0})},
      {"layer name without terminator", patched(kSaveOffLayers + 56, std::vector<uint8_t>(12, 'b'))},
      {"missing layer picture", patched(kSaveOffLayers + 56, {'g', 'o', 'n', 'e', 0})},
      // Layer 0's animation record follows its 184 bytes; part 0's frame count lies 82,824 bytes into it.
      {"animation frame count 101", patched(kSaveOffLayers + 184 + 82824, {101, 0, 0, 0})},
      {"bad effect block", patched(kSaveOffEffects, {2, 0, 0, 0})},
      {"backlog of 257 entries", patched(kSaveOffBacklog + 4, {1, 1, 0, 0})},
      {"backlog entry name without terminator", patched(kSaveOffBacklog + 12 + 190, std::vector<uint8_t>(45, 'n'))},
      {"region map click state 2", patched(kSaveOffRegionMap + 18, {2, 0})},
      {"thumbnail header cut", {'W', 'I', 'P', 'F', 1, 0}},
      {"thumbnail too long", [&] {
         std::vector<uint8_t> b = {'W', 'I', 'P', 'F', 1, 0, 24, 0};
         b.resize(32, 0);
         b[31] = 0x7F;
         b.insert(b.end(), good.begin(), good.end());
         return b;
       }()},
  };
  for (const auto& c : cases) {
    WriteBytes(SavePath("save08"), c.file);
    EXPECT_EQ(LoadGame(8, 0), 0) << c.what;
    GameSnapshot after = snap();
    EXPECT_EQ(after.records, before.records) << c.what;
    EXPECT_EQ(after.pixels, before.pixels) << c.what;
    EXPECT_EQ(after.script, before.script) << c.what;
    EXPECT_EQ(after.pc, before.pc) << c.what;
    EXPECT_EQ(after.transition, before.transition) << c.what;
  }
  // A missing quick save changes nothing either.
  EXPECT_EQ(LoadGame(99, 0), 0);
  EXPECT_EQ(Records(), before.records);
  // The good file still loads.
  WriteBytes(SavePath("save08"), good);
  EXPECT_EQ(LoadGame(8, 0), 1);
  EXPECT_EQ(ScriptVariables[5], 1234);
}

// Whatever these opcodes can store, at the ends of their operands' ranges, a save holds and a load gives
// back; the operands no record can hold are refused by the opcode (MalformedScriptTest.RefusedTable).
TEST_F(SaveTest, WhatTheOpcodesStoreLoadsBack) {
  WriteLoose("SUB", "SCENARIO 4095\nstop:\nWAIT\nGOTO stop\n");
  Settings.Mute[1] = Settings.Mute[2] = 1;  // sound records are kept without playing
  const struct {
    const char* tail;
    std::function<bool()> stored;
  } cases[] = {
      {"SCENARIO 65535", [] { return MessageState.scenario == 65535; }},
      // The caller's scenario number is in the call stack.
      {"SCENARIO 1000\nCALL \"SUB\"",
       [] { return ScriptCallStack.depth == 1 && ScriptCallStack.frames[0].scenario == 1000 &&
                   MessageState.scenario == 4095; }},
      {"WEATHER 127, 1", [] { return WeatherEffectState.on && WeatherEffectState.kind == 127 && WeatherEffectState.param == 1; }},
      {"WEATHER -128, 0", [] { return WeatherEffectState.on && WeatherEffectState.kind == 0xFFFFFF80u; }},
      {"WEATHER 5, 1", [] { return WeatherEffectState.kind == 5; }},
      // Kinds that use no variable (0 clears 0..999, 7 and up do nothing) keep any index; the others the
      // first and last variable.
      {"CHOICE 1 \"a\" var 255, -32768, 0, 0 | 2 \"b\" var 0, -1, 0, 5 | 3 \"c\" var 4, 2999, 0, 2999 | "
       "4 \"d\" var 7, 3000, 0, 0",
       [] { return ChoiceBlock.active && ChoiceBlock.count == 4 && ChoiceBlock.options[0].operationKind == 255 &&
                   ChoiceBlock.options[2].operand == 2999 && ChoiceBlock.options[3].variable == 3000; }},
      {"CHOICE 1 \"a\" var 1, 0, 0, -32768 | 2 \"b\" var 6, 2999, 0, 0",
       [] { return ChoiceBlock.options[0].operand == -32768 && ChoiceBlock.options[1].variable == 2999; }},
      // Names the game only looks up when the option is taken or the sound played.
      {"CHOICE 1 \"a\" load \"\" | 2 \"b\" load \"x/../y\"",
       [] { return strcmp(ChoiceBlock.options[1].scenarioName, "x/../y") == 0; }},
      {"SE_PLAY 1, 1, 0, \"a/b\"\nBGM_PLAY 0, 0, \"x/y\"",
       [] { return ScriptSoundEffects[1].active && strcmp(ScriptSoundEffects[1].name, "a/b.ogg") == 0 &&
                   ScriptBgmState.playing && strcmp(ScriptBgmState.name, "x/y.ogg") == 0; }},
  };
  int slot = 20;
  for (const auto& c : cases) {
    ClearGame();
    PlayScene(c.tail);
    ASSERT_EQ(ScriptHalted(), 0) << c.tail;
    ASSERT_TRUE(c.stored()) << c.tail;
    MessageState.readBefore = 1;  // a load sets it, and redraws an open choice
    if (ChoiceBlock.active) ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
    std::vector<uint8_t> records = Records();
    ASSERT_EQ(SaveGame(slot, 0), 1) << c.tail;
    ClearGame();
    ASSERT_EQ(LoadGame(slot, 0), 1) << c.tail;
    EXPECT_TRUE(c.stored()) << c.tail;
    EXPECT_EQ(Records(), records) << c.tail;
    slot++;
  }
  ClearGame();
}

// Loading a game that stands in "mainmenu" ends its waiting message as loading that script does: the saved
// records, which come in after the script, do not bring it back.
TEST_F(SaveTest, ALoadIntoTheMainMenuEndsTheWaitingMessage) {
  const struct {
    const char* script;
    uint32_t waiting;
  } cases[] = {{"START", 1}, {"MainMenu", 0}, {"mainmenu", 0}};
  for (const auto& c : cases) {
    WriteLoose(c.script, "stop:\nWAIT\nGOTO stop\n");
    ASSERT_EQ(LoadScript("RIO.ARC", c.script), 1);
    MessageState.messageWaiting = MessageState.pending = 1;
    MessageState.skip = 1;
    ASSERT_EQ(SaveGame(15, 0), 1);
    ClearGame();
    ASSERT_EQ(LoadGame(15, 0), 1) << c.script;
    EXPECT_EQ(MessageState.messageWaiting, c.waiting) << c.script;
    EXPECT_EQ(MsgWindowSkin.shown, c.waiting) << c.script;
    EXPECT_EQ(MessageState.pending, 1u) << c.script;
    EXPECT_EQ(MessageState.skip, 0u) << c.script;
    ClearGame();
  }
}

TEST_F(SaveTest, AutomaticSavesRotateAfterTheNewest) {
  PlayScene();
  EXPECT_EQ(FindNewestSave(), -1);
  // A request waits while a message is still being revealed and while a transition runs.
  AutosaveRequest = 1;
  MessageState.messageWaiting = 1;
  AutosaveIfRequested();
  EXPECT_EQ(AutosaveRequest, 1u);
  MessageState.fullyShown = 1;
  StartTransition(25, 500, now);
  AutosaveIfRequested();
  EXPECT_EQ(AutosaveRequest, 1u);
  Settle();
  EXPECT_EQ(FindNewestSave(), -1);
  std::vector<int> written;
  auto serve = [&] {
    now += 10;
    g_stageClock = now;
    AutosaveRequest = 1;
    AutosaveIfRequested();
    EXPECT_EQ(AutosaveRequest, 0u);
  };
  serve();
  EXPECT_EQ(FindNewestSave(), 1);
  EXPECT_EQ(ReadBytes(SavePath("asave1")).size() > 472206u, true);  // with its thumbnail
  // The same position again writes nothing.
  serve();
  EXPECT_FALSE(std::filesystem::exists(SavePath("asave2")));
  // Each new position writes the next file; after 4 comes 1 again. All files carry the same second, so
  // the stamps tell the newest.
  const uint32_t start = ScriptPosition.pc;
  for (int i = 1; i <= 5; i++) {
    ScriptPosition.pc = start + (uint32_t)i;
    serve();
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    for (int n = 1; n <= 4; n++) utimensat(AT_FDCWD, SavePath(("asave" + std::to_string(n)).c_str()).c_str(), times, 0);
    written.push_back(FindNewestSave());
  }
  EXPECT_EQ(written, (std::vector<int>{2, 3, 4, 1, 2}));
  uint32_t offset = 0;
  char name[kSaveScriptNameSize];
  ASSERT_EQ(ReadAutosaveHeader(2, &offset, name), 1);
  EXPECT_STREQ(name, "START");
  EXPECT_EQ(offset, start + 5);
  // A stored name of all 13 bytes reads back terminated; a header that cannot be read is a moved position.
  {
    std::vector<uint8_t> b = ReadBytes(SavePath("asave4"));
    int64_t at = SlotSaveDataStart(b.data(), b.size());
    ASSERT_GT(at, 0);
    memset(&b[(size_t)at + kSaveOffScriptName], 'A', 13);
    WriteBytes(SavePath("asave4"), b);
    struct timespec same[2] = {{1700000000, 0}, {1700000000, 0}};
    utimensat(AT_FDCWD, SavePath("asave4").c_str(), same, 0);
    ASSERT_EQ(ReadAutosaveHeader(4, &offset, name), 1);
    EXPECT_STREQ(name, "AAAAAAAAAAAA");
    EXPECT_EQ(ReadAutosaveHeader(9, &offset, name), 0);
  }

  // A later file time wins over a larger stamp.
  struct timespec later[2] = {{1700000100, 0}, {1700000100, 0}};
  utimensat(AT_FDCWD, SavePath("asave3").c_str(), later, 0);
  EXPECT_EQ(FindNewestSave(), 3);

  // Loading an automatic save asks for another; right after loading the newest it is dropped.
  ASSERT_EQ(LoadGame(3, 1), 1);
  EXPECT_EQ(AutosaveRequest, 1u);
  Settle();
  AutosaveIfRequested();
  EXPECT_EQ(AutosaveRequest, 0u);
  EXPECT_EQ(FindNewestSave(), 3);
}

// A request is dropped only when both the script (without regard to case) and the offset equal those of
// the newest automatic save.
TEST_F(SaveTest, AnAutosaveIsDroppedOnlyAtTheSameOffsetOfTheSameScript) {
  PlayScene();
  const uint32_t at = ScriptPosition.pc;
  const std::vector<uint8_t> code = ReadBytes(dir / "START.scr");
  WriteBytes(dir / "OTHER.scr", code);  // the same bytes under another name: the offset exists in both
  const struct {
    const char* script;
    uint32_t offset;
    bool written;
  } cases[] = {
      {"START", at, false},
      {"start", at, false},
      {"OTHER", at, true},
      {"START", at + 1, true},
  };
  for (const auto& c : cases) {
    for (int n = 1; n <= 4; n++) unlink(SavePath(("asave" + std::to_string(n)).c_str()).c_str());
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    ScriptPosition.pc = at;
    AutosaveRequest = 1;
    AutosaveIfRequested();
    ASSERT_EQ(FindNewestSave(), 1);
    ASSERT_EQ(LoadScript("RIO.ARC", c.script), 1);
    ScriptPosition.pc = c.offset;
    AutosaveRequest = 1;
    AutosaveIfRequested();
    EXPECT_EQ(AutosaveRequest, 0u) << c.script << " " << c.offset;
    EXPECT_EQ(std::filesystem::exists(SavePath("asave2")), c.written) << c.script << " " << c.offset;
  }
}

TEST_F(SaveTest, SystemSaveIsWrittenBeforeTheSlotAndAFailedSlotKeepsTheOldFile) {
  PlayScene();
  ASSERT_EQ(SaveGame(9, 0), 1);
  const std::vector<uint8_t> old = ReadBytes(SavePath("save09"));
  // A slot whose name is taken by a folder cannot be written; save00 is written all the same.
  mkdir(SavePath("save10").c_str(), 0755);
  unlink(SavePath("save00").c_str());
  ScriptVariables[1500] = 5;
  EXPECT_EQ(SaveGame(10, 0), 0);
  std::vector<uint8_t> sys = ReadBytes(SavePath("save00"));
  ASSERT_EQ(sys.size(), 516000u);
  EXPECT_EQ(sys[1000], 5);  // variable 1500 at (1500 - 1000) x 2

  // A full disk (the file size limit of a child process): the write fails and the old save stays whole.
  ScriptVariables[5] = 4321;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {300000, 300000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(SaveGame(9, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(SavePath("save09")), old);
  EXPECT_FALSE(std::filesystem::exists(SavePath("save09.tmp")));

  // A read-only folder (not for root, who may write anyway).
  if (geteuid() != 0) {
    chmod((dir / "savedata").c_str(), 0555);
    EXPECT_EQ(SaveGame(9, 0), 0);
    chmod((dir / "savedata").c_str(), 0755);
    EXPECT_EQ(ReadBytes(SavePath("save09")), old);
  }
  // Numbers outside the families are refused.
  EXPECT_EQ(SaveGame(0, 0), 0);
  EXPECT_EQ(SaveGame(40, 0), 0);
  EXPECT_EQ(SaveGame(5, 1), 0);
  EXPECT_EQ(LoadGame(-1, 0), 0);
  // Without a script there is no game to save.
  ReleaseScript();
  EXPECT_EQ(SaveGame(12, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(SavePath("save12")));
}

// A child saving in a loop is killed at random instants: the file is always one whole save that loads.
TEST_F(SaveTest, KilledWhileSavingLeavesAWholeSave) {
  PlayScene();
  ASSERT_EQ(SaveGame(11, 0), 1);
  std::mt19937 rng(11);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int kills = 0, loads = 0, midWrite = 0;
  while (kills < 120 && std::chrono::steady_clock::now() < until) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int16_t i = 0;; i++) {
        ScriptVariables[5] = i;
        SaveGame(11, 0);
      }
    }
    usleep((useconds_t)(rng() % 15000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    kills++;
    midWrite += std::filesystem::exists(SavePath("save11.tmp"));  // killed between open and rename
    std::vector<uint8_t> b = ReadBytes(SavePath("save11"));
    std::unique_ptr<SlotSaveImage> image(new SlotSaveImage());
    ASSERT_EQ(ParseSlotSave(b.data(), b.size(), image.get()), 1) << "after kill " << kills;
    if (kills % 10 == 0) {
      ASSERT_EQ(LoadGame(11, 0), 1);
      loads++;
    }
  }
  EXPECT_GE(kills, 100);
  EXPECT_GE(loads, 10);
  EXPECT_GT(midWrite, 0);
}

TEST_F(SaveTest, SaveOpcodesAndTheQuickSaveLock) {
  PlayScene(
      "SAVE_LOCK 1\nQUICK_SAVE\nVAR 1, 2, 0, 1\n"
      "SAVE_LOCK 0\nAUTOSAVE\nQUICK_SAVE\nVAR 1, 3, 0, 1\n");
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_EQ(ScriptVariables[3], 1);
  EXPECT_EQ(AutosaveRequest, 1u);
  std::vector<uint8_t> b = ReadBytes(SavePath("save99"));
  ASSERT_GT(b.size(), 472206u);  // with the screen's thumbnail
  EXPECT_EQ(memcmp(b.data(), "WIPF", 4), 0);
  EXPECT_EQ(SaveThumbnail.picture, nullptr);
  // The quick save was made with the lock off; while the lock is on the quick keys do nothing.
  SaveLock = 1;
  EXPECT_EQ(QuickLoad(), 0);
  EXPECT_EQ(QuickSave(), 0);
  SaveLock = 0;

  // QUICK_LOAD in another script goes on behind the saved QUICK_SAVE, with the saved scene.
  std::vector<uint8_t> pixels = ShownPixels();
  PlayOther("BG_LOAD 0, 0, 0, 0, \"bg2\"\nTRANSITION 0, 0");
  ASSERT_NE(ShownPixels(), pixels);
  WriteLoose("LOADER", "QUICK_LOAD\nEND\n");
  ASSERT_EQ(LoadScript("RIO.ARC", "LOADER"), 1);
  ScriptVariables[3] = 0;
  Frame();
  EXPECT_STREQ(ScriptPosition.name, "START");
  Settle();
  EXPECT_EQ(ShownPixels(), pixels);
  EXPECT_EQ(ScriptVariables[3], 0);  // as saved
  Frame();
  EXPECT_EQ(ScriptVariables[3], 1);
}

TEST_F(SaveTest, ReturnToTitleKeepsTheGameVariablesAndClearsTheStage) {
  PlayScene();
  memcpy(ChapterTitle, "chapter", 8);
  SaveLock = 1;
  AutosaveRequest = 1;
  WriteLoose("TITLE", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(ReturnToTitle(), 1);
  EXPECT_STREQ(ScriptPosition.name, "title");
  EXPECT_EQ(ScriptVariables[5], 1234);
  EXPECT_STREQ(ChapterTitle, "chapter");
  EXPECT_EQ(SaveLock, 1u);
  EXPECT_EQ(AutosaveRequest, 0u);
  for (int layer = 0; layer < 4; layer++) {
    EXPECT_EQ(StageLayer[layer].visible, 0u);
    EXPECT_EQ(StageLayer[layer].name[0], 0);
  }
  EXPECT_EQ(StageLayerMasks[2].bytes, nullptr);
  EXPECT_EQ(PictureLayer.visible, 0u);
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.kind, 25u);
  Settle();
  EXPECT_EQ(GetPixel(SlotSurface((SlotId)TransitionState.shown), 10, 10) & 0xFFFFFF, 0u);
  // Without a title script the cleared state stays and the caller is told.
  unlink((dir / "TITLE.scr").c_str());
  EXPECT_EQ(ReturnToTitle(), 0);
}

// The sounds of saving and loading: the quick-save sound on slot 4 (not for automatic saves, not while
// effects are muted); a load plays the saved music and the looping effects again.
TEST_F(SaveTest, QuickSaveSoundAndTheSoundsALoadPlaysAgain) {
  std::string error;
  ASSERT_TRUE(WriteArchiveFile((dir / "bgm.arc").c_str(), {{"theme.ogg", Ogg(OGG_SINE, 22050, 1, 2.0)}}, &error))
      << error;
  Settings.InstallType = 2;  // every sound archive from InstallDir
  StartSoundWithTones(dir / "se.arc", {"qsave.ogg", "rain.ogg"});
  if (HasFatalFailure()) return;
  SoundDevice* device = Sound->device;
  const int menu = SOUND_EFFECT_SLOT + SOUND_MENU_EFFECT_CHANNEL;

  PlayScene();
  ScriptSoundEffects[1] = ScriptSoundEffect{1, 1, 0, "rain.ogg"};
  ScriptBgmState.playing = 1;
  snprintf(ScriptBgmState.name, sizeof ScriptBgmState.name, "theme.ogg");
  ASSERT_EQ(SaveGame(13, 0), 1);
  EXPECT_NE(device->slots[menu], nullptr);
  DestroySoundSlot(device, menu);
  ASSERT_EQ(SaveGame(2, 1), 1);  // automatic: silent
  EXPECT_EQ(device->slots[menu], nullptr);
  Settings.Mute[1] = 1;
  ASSERT_EQ(SaveGame(13, 0), 1);
  EXPECT_EQ(device->slots[menu], nullptr);
  Settings.Mute[1] = 0;

  ClearGame();
  memset(ScriptSoundEffects, 0, sizeof ScriptSoundEffects);
  memset(&ScriptBgmState, 0, sizeof ScriptBgmState);
  ASSERT_EQ(LoadGame(13, 0), 1);
  EXPECT_NE(device->slots[SOUND_EFFECT_SLOT + 1], nullptr);  // the looping effect again
  EXPECT_NE(device->slots[SOUND_MUSIC_SLOT + Sound->currentMusicIndex], nullptr);
  EXPECT_STREQ(ScriptBgmState.name, "theme.ogg");

  // With music muted a load leaves the music off.
  Settings.Mute[2] = 1;
  ASSERT_EQ(LoadGame(13, 0), 1);
  EXPECT_EQ(device->slots[SOUND_MUSIC_SLOT + Sound->currentMusicIndex], nullptr);
  DeleteSoundManager(Sound);
  Sound = nullptr;
  PlatformAudioClose();
}

}  // namespace
