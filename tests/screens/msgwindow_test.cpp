// The message window: skin loading and its failures, the show and hide animation, hit tests, button
// frames, the face and click-wait icons, and the message opcodes that drive the window.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "display/blitlist.h"
#include "display/loaders.h"
#include "screens/novelpage.h"
#include "script/savegame.h"
#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "stage/animation.h"
#include "stage/stage.h"
#include "tests/screens/screens.h"
#include "tests/sound/soundtest.h"

namespace {

// A fixture with "voice.arc" holding "v001.ogg" and the sound manager on the manual mixer.
template <class Base>
struct Voiced : Base {
  void SetUp() override {
    Base::SetUp();
    Settings.InstallType = 2;
    StartSoundWithTones(this->dir / "voice.arc", {"v001.ogg"});
  }
  void TearDown() override {
    if (Sound) DeleteSoundManager(Sound), Sound = nullptr, PlatformAudioClose();
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    ResetAnimations();
    Base::TearDown();
  }
  // The channel on the script's voice slot, null when none plays.
  static StreamChannel* Voice() { return Sound->device->slots[SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL]; }
};

TEST(MsgWindowFade, SizesOfTheTenSteps) {
  const int32_t hide[9][2] = {{720, 126}, {640, 112}, {560, 98}, {480, 84}, {400, 70},
                              {319, 55},  {239, 41},  {159, 27}, {79, 13}};
  for (int step = 1; step <= 9; step++) {
    int32_t w, h;
    MsgWindowFadeSize(step, 0, &w, &h);
    EXPECT_EQ(w, hide[step - 1][0]) << step;
    EXPECT_EQ(h, hide[step - 1][1]) << step;
    MsgWindowFadeSize(step, 1, &w, &h);
    EXPECT_EQ(w, 80 * step) << step;
    EXPECT_EQ(h, 14 * step) << step;
  }
  int32_t w, h;
  MsgWindowFadeSize(10, 1, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 140);
  MsgWindowFadeSize(10, 0, &w, &h);
  EXPECT_EQ(w, 0);
}

using MsgWindow = WindowFolder;

TEST_F(MsgWindow, ShowRunsTenStepsHideNineAndSkipModesAreInstant) {
  Settings.EffectSkip = 0;
  ShowMsgWindow();
  ASSERT_EQ(MsgWindowSkin.fadeActive, 1u);
  std::vector<int32_t> steps;
  while (MsgWindowSkin.fadeActive && steps.size() < 20) {
    steps.push_back(MsgWindowSkin.fadeStep);
    ASSERT_EQ(StepMsgWindowFade(3), 1);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 4, 7, 10}));  // ticks of 3: drawn at 1, 4, 7 and 10
  EXPECT_EQ(MsgWindowSkin.shown, 1u);
  EXPECT_EQ(SlotSurface(6), nullptr);  // the work surface goes after each step
  ShowMsgWindow();  // already shown: nothing to animate
  EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  HideMsgWindow();
  int drawn = 0;
  while (MsgWindowSkin.fadeActive && drawn < 20) {
    int32_t step = MsgWindowSkin.fadeStep;
    StepMsgWindowFade(1);
    if (step <= 9) drawn++;
  }
  EXPECT_EQ(drawn, 9);
  EXPECT_EQ(MsgWindowSkin.shown, 0u);
  MessageState.skip = 1;
  ShowMsgWindow();
  EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  EXPECT_EQ(MsgWindowSkin.shown, 1u);
  MessageState.skip = 0;
}

TEST_F(MsgWindow, HitTestAnswersTheButtonUnderThePointerAndMinusOneOutside) {
  const InterfaceArtLayout& L = InterfaceArt();
  Settings.MsgPos[1] = 460;
  for (int b = 1; b <= 6; b++)
    EXPECT_EQ(HitTestMsgWindow(L.buttonX + 3, 460 + L.buttonY + L.buttonPitch * (b - 1) + 2), b);
  EXPECT_EQ(HitTestMsgWindow(300, 500), 0);
  EXPECT_EQ(HitTestMsgWindow(800, 500), -1);  // on the right edge: outside
  EXPECT_EQ(HitTestMsgWindow(10, 459), -1);
  EXPECT_EQ(HitTestMsgWindow(10, 600), -1);
  EXPECT_EQ(HitTestMsgWindow(-1, 500), -1);
  Settings.MsgPos[1] = 900;  // kept inside the frame: at 460
  EXPECT_EQ(HitTestMsgWindow(300, 500), 0);
}

// The frame index drawn for button `b`: the slot of the frame whose pixels the button's place shows.
int ShownFrame(int b) {
  FillSurface(SlotSurface(0), 0);
  DrawMsgWindowButtons(0);
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  const InterfaceArtLayout& L = InterfaceArt();
  int32_t x = ox + L.buttonX + 4, y = oy + L.buttonY + L.buttonPitch * (b - 1) + 10;  // inside the plate
  uint32_t shown = GetPixel(SlotSurface(0), x, y);
  if (shown == 0) return 0;
  for (int f = 1; f < 20; f++) {
    const WipFrameRecord& r = MsgWindowSkin.frames[f];
    if (r.x == L.buttonX && r.y == L.buttonY + L.buttonPitch * (b - 1) &&
        GetPixel(SlotSurface(716 + f), 4, 10) == shown && GetPixel(SlotSurface(716 + f), 8, 7) ==
        GetPixel(SlotSurface(0), ox + r.x + 8, oy + r.y + 7))
      return f;
  }
  return -1;
}

TEST_F(MsgWindow, ButtonFramesFollowHoverSkipAutoAndTheBacklog) {
  // Nothing hovered, nothing on: the frame shows buttons 1..3 at rest; the backlog is empty and there is no
  // voice to replay, so 4 and 5 are disabled.
  EXPECT_EQ(ShownFrame(1), 0);
  EXPECT_EQ(ShownFrame(4), 11);
  EXPECT_EQ(ShownFrame(5), 12);
  MsgWindowSkin.hoveredButton = 2;
  EXPECT_EQ(ShownFrame(2), 2);
  MsgWindowSkin.hoveredButton = 6;
  EXPECT_EQ(ShownFrame(6), 6);
  Settings.RButtonMode = 1;
  EXPECT_EQ(ShownFrame(6), 7);
  Settings.RButtonMode = 0;
  // Skip on: button 1 lit even while hovered, the rest disabled; auto mode lights button 2.
  MsgWindowSkin.hoveredButton = 1;
  MessageState.skip = 1;
  EXPECT_EQ(ShownFrame(1), 15);
  EXPECT_EQ(ShownFrame(2), 9);
  EXPECT_EQ(ShownFrame(3), 10);
  EXPECT_EQ(ShownFrame(6), 13);
  SkipState.autoMode = 1;
  EXPECT_EQ(ShownFrame(2), 16);
  MessageState.skip = 0;
  SkipState.autoMode = 0;
  // SkipType with an unread message: button 1 disabled.
  Settings.SkipType = 1;
  MessageState.readBefore = 0;
  EXPECT_EQ(ShownFrame(1), 8);
  Settings.SkipType = 0;
  MsgWindowSkin.hoveredButton = 0;
}

TEST_F(MsgWindow, ButtonSixFollowsTheRightClickModeAlsoAfterAReload) {
  const InterfaceArtLayout& L = InterfaceArt();
  int32_t x = L.buttonX + 9, y = L.buttonY + L.buttonPitch * 5 + 8;  // on the pictogram
  uint32_t rest = GetPixel(SlotSurface(716 + 17), 9, 8), menu = GetPixel(SlotSurface(716 + 18), 9, 8);
  ASSERT_NE(rest, menu);
  EXPECT_EQ(GetPixel(SlotSurface(716), x, y), rest);
  Settings.RButtonMode = 1;
  ComposeMsgWindowBase();
  EXPECT_EQ(GetPixel(SlotSurface(716), x, y), menu);
  // A display reload reads the frame back from its file; the stage's restore composes the button again.
  ASSERT_EQ(LoadWipToSurface(716, 1, "CHIP.ARC", "WinBase0.wip"), 1);
  EXPECT_NE(GetPixel(SlotSurface(716), x, y), menu);
  RestoreSceneAfterReload();
  EXPECT_EQ(GetPixel(SlotSurface(716), x, y), menu);
  EXPECT_EQ(MessageState.textRedraw, 1u);  // and the window base is rebuilt over the new scene
  Settings.RButtonMode = 0;
}

TEST_F(MsgWindow, ClickWaitIconOnceTheMessageIsFullyShown) {
  Settings.MsgPos[1] = 460;
  Settings.MsgSpeed = 0;
  Message("a longer message");
  DrawMessageText(1, 0);
  PlatformSurface* frame = SlotSurface(0);
  FillSurface(frame, 0);
  DrawClickWaitIcon();
  int32_t lit = 0;
  for (int32_t y = 570; y < 590; y++)
    for (int32_t x = 600; x < 620; x++) lit += GetPixel(frame, x, y) != 0;
  EXPECT_EQ(lit, 0);  // still being revealed
  RevealAll();
  FillSurface(frame, 0);
  DrawClickWaitIcon();
  for (int32_t y = 570; y < 590; y++)
    for (int32_t x = 600; x < 620; x++) lit += GetPixel(frame, x, y) != 0;
  EXPECT_GT(lit, 10);
  for (int32_t x = 0; x < 800; x++) ASSERT_EQ(GetPixel(frame, x, 569), 0u);  // only its 20 x 20
}

// On the full-screen page the icon follows the message's column and the page line, which a save may hold
// at any value: one that puts it past 32 bits draws nothing.
TEST_F(MsgWindow, ClickWaitIconAtSavedPlacesBeyondThirtyTwoBits) {
  Settings.MsgSpeed = 0;
  Message("a message");
  RevealAll();
  struct Case {
    uint32_t column;
    int32_t pageLine;
  } cases[] = {{0x7FFFFFFFu, 1}, {0x80000000u, 1}, {2, INT32_MAX}, {2, INT32_MIN}, {0x7FFFFFFFu, INT32_MIN}};
  PlatformSurface* frame = SlotSurface(0);
  for (const Case& c : cases) {
    FullScreenTextState.mode = 1;
    FullScreenTextState.pageLine = c.pageLine;
    MessageState.column = c.column;
    FillSurface(frame, 0);
    DrawClickWaitIcon();
    int32_t lit = 0;
    for (int32_t y = 0; y < 600; y++)
      for (int32_t x = 0; x < 800; x++) lit += GetPixel(frame, x, y) != 0;
    EXPECT_EQ(lit, 0) << c.column << ", " << c.pageLine;
  }
  memset(&FullScreenTextState, 0, sizeof FullScreenTextState);
}

TEST_F(MsgWindow, FaceIconLoadsOnceComposesOverTheWindowAndFrees) {
  EXPECT_EQ(LoadFaceIcon("face01"), 1);
  EXPECT_EQ(FaceIconState.loaded, 1u);
  void* mask = FaceIconState.maskRaw;
  EXPECT_EQ(LoadFaceIcon("face01"), 1);  // the same face: nothing is loaded again
  EXPECT_EQ(FaceIconState.maskRaw, mask);
  Settings.MsgSpeed = 3;
  Message("hello", "Alder");
  DrawMessageText(1, 0);
  FillSurface(SlotSurface(1012), 0);
  DrawFaceIcon();
  EXPECT_EQ(FaceIconState.composed, 1u);
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  EXPECT_NE(GetPixel(SlotSurface(0), ox + 12 + 50, oy + 32 + 50), GetPixel(SlotSurface(1), 12 + 50, 32 + 50));
  RedrawMessageWindow();
  EXPECT_EQ(FaceIconState.composed, 0u);
  MsgWindowSkin.fadeActive = 1;  // while the window grows the face waits for it
  DrawFaceIcon();
  EXPECT_EQ(FaceIconState.composed, 0u);
  MsgWindowSkin.fadeActive = 0;
  EXPECT_EQ(LoadFaceIcon("nosuch"), 0);  // a missing face leaves none
  EXPECT_EQ(FaceIconState.loaded, 0u);
  EXPECT_EQ(FaceIconState.mask, nullptr);
  EXPECT_EQ(LoadFaceIcon("a_name_of_12"), 0);  // longer than 11 bytes
  EXPECT_EQ(LoadFaceIcon("face01"), 1);
  FreeFaceIcon();
  EXPECT_EQ(FaceIconState.loaded, 0u);
}

using MsgWindowVoice = Voiced<WindowFolder>;

// Replaying the newest backlog entry's voice: not while a choice is open or voices are muted; at next 0 the
// newest entry is 255 of a full ring and none of a ring that never wrapped; the voice and a running
// lip-sync part stop first, and the link is dropped.
TEST_F(MsgWindowVoice, ReplayTheNewestVoiceAndStopTheLipSyncPart) {
  BacklogMarkVoice("v001");
  Message("voiced");
  BacklogRecordMessage(1);
  EXPECT_EQ(CanReplayVoice(), 1);
  ChoiceBlock.active = 1;
  EXPECT_EQ(CanReplayVoice(), 0);
  ChoiceBlock.active = 0;
  Settings.Mute[0] = 1;
  EXPECT_EQ(CanReplayVoice(), 0);
  Settings.Mute[0] = 0;

  // The ring wrapped: entry 255 is the newest (254 names a voice that is missing).
  BacklogClear();
  BacklogRing.entries[255].hasVoice = BacklogRing.entries[254].hasVoice = 1;
  strcpy(BacklogRing.entries[255].voice, "v001.ogg");
  strcpy(BacklogRing.entries[254].voice, "v404.ogg");
  BacklogRing.count = 256;
  EXPECT_EQ(CanReplayVoice(), 1);
  EXPECT_EQ(ReplayVoice(), 1);
  EXPECT_NE(Voice(), nullptr);
  ScriptStopVoice();
  BacklogRing.count = 255;  // next 0 of a ring that is not full: no newest entry
  EXPECT_EQ(CanReplayVoice(), 0);
  EXPECT_EQ(ReplayVoice(), 1);
  EXPECT_EQ(Voice(), nullptr);

  // A voice with its lip-sync part running: the part is asked to stop, the link cleared, the voice stopped
  // even when the replayed one (here missing) cannot start.
  BacklogRing.count = 256;
  BacklogRing.next = 255;
  AnimationPartState& part = AnimationSlot[2].states[7];
  part.running = 1;
  ASSERT_EQ(ScriptPlayVoice("v001", 0), SCRIPT_VOICE_PLAYING);
  LipSyncLink = {2, 7, 1, 1};
  EXPECT_EQ(ReplayVoice(), 0);
  EXPECT_EQ(Voice(), nullptr);
  EXPECT_EQ(part.stopRequest, 1u);
  EXPECT_EQ(LipSyncLink.voiceStarted, 0u);
  EXPECT_EQ(LipSyncLink.linked, 0u);
  // Whatever the link, it is dropped; a linked part that runs is stopped, also when its voice failed to
  // play (it would run on for ever); one that no longer runs, or a part that is not linked, is left alone.
  const struct {
    const char* what;
    uint32_t running;
    LipSyncLinkRecord link;
    uint32_t stopped;
  } links[] = {
      {"voice failed to play", 1, {2, 7, 0, 1}, 1},
      {"part no longer runs", 0, {2, 7, 1, 1}, 0},
      {"part not linked", 1, {2, 7, 1, 0}, 0},
  };
  for (const auto& c : links) {
    part.stopRequest = 0;
    part.running = c.running;
    LipSyncLink = c.link;
    ReplayVoice();
    EXPECT_EQ(part.stopRequest, c.stopped) << c.what;
    EXPECT_EQ(LipSyncLink.voiceStarted, 0u) << c.what;
    EXPECT_EQ(LipSyncLink.linked, 0u) << c.what;
  }
}

TEST_F(MsgWindow, MissingInterfacePicturesFailInitialisation) {
  ReleaseMsgWindow();
  for (const char* missing : {"clkwait.wip", "clkwait.msk", "WinBase0.wip", "WinBase0.msk", "Winip0.msk",
                              "NmBase0.wip", "NmBase0.msk"}) {
    std::vector<ArcInputFile> art, kept;
    std::string error;
    ASSERT_TRUE(BuildInterfaceArt(&art, &error));
    for (auto& f : art)
      if (f.name != missing) kept.push_back(f);
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), kept, &error)) << error;
    memset(&MsgWindowSkin, 0, sizeof MsgWindowSkin);
    MessageState.skinNumber = 0;
    EXPECT_EQ(InitMsgWindow(), 0) << missing;
    EXPECT_EQ(MsgWindowSkin.windowMask, nullptr) << missing;
    EXPECT_EQ(MsgWindowSkin.hitMap, nullptr) << missing;
    EXPECT_EQ(MsgWindowSkin.textLayer, nullptr) << missing;
    EXPECT_EQ(ClickWaitMask, nullptr) << missing;
  }
}

// A save naming another window skin loads it; one naming a skin with a file missing or a mask of another
// size than what it weights is refused before the skin on show is released, so the game keeps its window.
TEST_F(MsgWindow, ALoadSwitchesToTheSavedSkinOnlyWhenItCanBeLoaded) {
  WriteLoose("START", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  ASSERT_EQ(SaveGame(1, 0), 1);
  std::vector<uint8_t> save = ReadBytes(dir / "savedata/save01");
  ASSERT_EQ(save.size(), (size_t)kSlotSaveSizeNoEffects);  // no thumbnail, no effect manager here
  save[kSaveOffMessage + 60] = 1;  // the skin number
  WriteBytes(dir / "savedata/save01", save);
  // Skin 1: the files of skin 0 under its names, but for the one left out, and with one file's bytes
  // replaced by those of another.
  std::vector<ArcInputFile> art;
  std::string error;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  auto bytesOf = [&](const char* name) {
    for (const ArcInputFile& f : art)
      if (f.name == name) return f.data;
    ADD_FAILURE() << name;
    return std::vector<unsigned char>();
  };
  const char* const skin0[] = {"WinBase0.wip", "WinBase0.msk", "Winip0.msk", "NmBase0.wip", "NmBase0.msk"};
  auto withSkin1 = [&](const std::string& left, const std::string& replaced = "",
                       const std::vector<unsigned char>& by = {}) {
    std::vector<ArcInputFile> files = art;
    for (const ArcInputFile& f : art)
      for (const char* name : skin0)
        if (f.name == name) {
          std::string renamed = f.name;
          renamed[renamed.find('0')] = '1';
          if (renamed != left) files.push_back({renamed, renamed == replaced ? by : f.data});
        }
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  };
  auto keptSkin0 = [&](const std::string& what) {
    EXPECT_EQ(MessageState.skinNumber, 0u) << what;
    EXPECT_NE(MsgWindowSkin.windowMask, nullptr) << what;
    EXPECT_NE(MsgWindowSkin.hitMap, nullptr) << what;
    EXPECT_NE(MsgWindowSkin.namePlateMask, nullptr) << what;
    EXPECT_NE(SlotSurface(716), nullptr) << what;
  };
  // A byte of each of the skin's masks, of the window's first frame and of the name plate, as they are now.
  auto skinBytes = [] {
    const PlatformSurface* frame = SlotSurface(716);
    const PlatformSurface* plate = SlotSurface(736);
    return std::vector<uint8_t*>{MsgWindowSkin.windowMask, MsgWindowSkin.hitMap, MsgWindowSkin.namePlateMask,
                                 frame ? frame->pixels : nullptr, plate ? plate->pixels : nullptr};
  };
  // Marks the skin on show where its files differ; a release and reload would bring the files' bytes back,
  // so marks still there after a refused load show the skin was never released.
  std::vector<uint8_t*> marked;
  std::vector<uint8_t> marks;
  auto markSkin = [&] {
    marked = skinBytes();
    marks.clear();
    for (uint8_t* p : marked) {
      ASSERT_NE(p, nullptr);
      *p ^= 0xFF;
      marks.push_back(*p);
    }
  };
  auto neverReleased = [&](const std::string& what) {
    keptSkin0(what);
    std::vector<uint8_t*> now = skinBytes();
    for (size_t i = 0; i < now.size(); i++) {
      EXPECT_EQ(now[i], marked[i]) << what << ": byte " << i;
      if (now[i]) {
        EXPECT_EQ(*now[i], marks[i]) << what << ": byte " << i;
      }
    }
  };
  for (const char* left : {"WinBase1.wip", "WinBase1.msk", "Winip1.msk", "NmBase1.wip", "NmBase1.msk"}) {
    withSkin1(left);
    markSkin();
    EXPECT_EQ(LoadGame(1, 0), 0) << left;
    neverReleased(left);
  }
  // The plate's mask stands for the window's and the other way round: each is refused for its size.
  const std::vector<unsigned char> plateMask = bytesOf("NmBase0.msk"), windowMask = bytesOf("WinBase0.msk");
  const struct {
    const char* file;
    const std::vector<unsigned char>& by;
  } sized[] = {{"WinBase1.msk", plateMask}, {"Winip1.msk", plateMask}, {"NmBase1.msk", windowMask}};
  for (const auto& c : sized) {
    withSkin1("", c.file, c.by);
    markSkin();
    EXPECT_EQ(LoadGame(1, 0), 0) << c.file;
    neverReleased(c.file);
  }
  // A window picture whose frames do not decode passes the headers' check: the load goes on without it
  // and the skin that was on show is loaded again.
  std::vector<unsigned char> cut = bytesOf("WinBase0.wip");
  cut.resize(cut.size() / 2);
  withSkin1("", "WinBase1.wip", cut);
  EXPECT_EQ(LoadGame(1, 0), 0);
  keptSkin0("frames cut short");

  withSkin1("");
  ASSERT_EQ(LoadGame(1, 0), 1);
  EXPECT_EQ(MessageState.skinNumber, 1u);
  EXPECT_NE(MsgWindowSkin.windowMask, nullptr);
  EXPECT_NE(SlotSurface(716), nullptr);
}

// The message opcodes, run from scripts.
struct MessageOpcodes : WindowFolder {
  void Run(const std::string& source) {
    WriteLoose("MSGS", source);
    ASSERT_EQ(LoadScript(nullptr, "MSGS"), 1);
    ASSERT_EQ(RunScript(0, 1000), 1);
  }
};

TEST_F(MessageOpcodes, NamedMessageWithTheColoursOfTheList) {
  WriteBytes(dir / "txtcolor.def", {'1', '3', ' ', 'B', 'r', 'i', 'a', 'r', '\n'});
  ASSERT_EQ(LoadTxtColorDef("RIO.ARC"), 1);
  Run("MSG_NAMED 7, 4, 2, \"Alder\", \"Hi Briar.\"\nTEXT_STYLE 1\nMSG 8, 3, \"next\"\nEND");
  EXPECT_EQ(MessageState.nameShown, 1u);
  EXPECT_STREQ(MessageState.name, "Alder");
  EXPECT_EQ(MessageState.nameColour, 4);
  EXPECT_EQ(MessageState.textColour, 2);
  EXPECT_EQ(std::string((char*)MessageState.colourBytes, 9), std::string("\2\2\2\15\15\15\15\15\2", 9));
  EXPECT_EQ(MessageState.pending, 1u);
  EXPECT_EQ(MsgWindowSkin.shown, 1u);
  EXPECT_EQ(IsTextRead(1, 7), 1);
  // Released by the click after it was shown whole, the script goes on to the next message.
  RevealAll();
  ReleaseWaitingMessage();
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(MessageState.nameShown, 0u);
  EXPECT_EQ(MessageState.style, 1u);
  EXPECT_STREQ(MessageState.text, "next");
  EXPECT_EQ(MessageState.revealedBytes, 0u);
}

TEST_F(MessageOpcodes, AppendGoesOnBehindTheShownTextAndIsRefusedBeforeIt) {
  Run("APPEND 3, \"too early\"\nMSG 4, 0, \"Start\"\nAPPEND 5, \" and more\"\nEND");
  EXPECT_STREQ(MessageState.text, "");  // refused (a box), the script went on at the next frame
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(MessageState.text, "Start");
  Settings.MsgSpeed = 3;
  DrawMessageText(1, 0);
  ReleaseWaitingMessage();
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(MessageState.text, "Start and more");
  EXPECT_EQ(MessageState.revealedBytes, 5u);  // the reveal goes on behind the shown text
  EXPECT_EQ(MessageState.fullyShown, 0u);
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.revealedBytes, 14u);
}

TEST_F(MessageOpcodes, ChapterTitleOf26BytesIsKept27Refused) {
  Run("CHAPTER_TITLE \"" + std::string(26, 'c') + "\"\nWAIT\nCHAPTER_TITLE \"" + std::string(27, 'd') +
      "\"\nWAIT\nEND");
  EXPECT_EQ(std::string(ChapterTitle), std::string(26, 'c'));
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(ChapterTitle, "");
}

TEST_F(MessageOpcodes, AMissingFaceIsAFatalScriptError) {
  WriteLoose("MSGS", "FACE_LOAD \"face01\"\nFACE_FREE\nFACE_LOAD \"nosuch\"\nEND");
  ASSERT_EQ(LoadScript(nullptr, "MSGS"), 1);
  EXPECT_EQ(RunScript(0, 1000), 0);
  EXPECT_EQ(FaceIconState.loaded, 0u);
  EXPECT_EQ(CloseMessagePending(), 1);
  EXPECT_EQ(ScriptHalted(), 1);
}

TEST_F(MessageOpcodes, AutoOnceArmsTheAdvanceUnlessSkipping) {
  Run("AUTO_ONCE\nAUTO_ONCE\nEND");
  EXPECT_EQ(SkipState.autoOnce, 1u);
  EXPECT_EQ(SkipState.autoClock, 1000u);
  EXPECT_EQ(RunScript(0, 1000), 1);  // waits while armed
  SkipState.autoOnce = 0;
  MessageState.skip = 1;
  ASSERT_EQ(RunScript(0, 2000), 1);
  EXPECT_EQ(SkipState.autoOnce, 0u);
  MessageState.skip = 0;
}

TEST_F(MessageOpcodes, ReadSkipForReadMessagesAndSkipTypeStopsAtUnreadOnes) {
  Settings.AutoSkip = 1;
  MarkTextRead(20);
  Run("MSG 20, 0, \"read\"\nMSG 21, 0, \"unread\"\nEND");
  EXPECT_EQ(MessageState.readSkip, 1u);
  EXPECT_EQ(MessageState.readBefore, 1u);
  DrawMessageText(1, 0);  // skipping: shown whole at once and released by the next pass
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(MessageState.text, "unread");
  EXPECT_EQ(MessageState.readSkip, 0u);
  EXPECT_EQ(MessageState.readBefore, 0u);
  Settings.AutoSkip = 0;
  // Skip ends at an unread message when SkipType asks for it, and goes on over a read one or without it.
  // Read is asked with force: a script that ignores read text for read-skip still keeps skip going.
  ScriptVariables[VAR_IGNORE_READ_TEXT] = 1;
  MarkTextRead(30);
  const struct {
    uint32_t skipType;
    int id;
    uint32_t skip;
  } cases[] = {{1, 30, 1}, {1, 31, 0}, {0, 32, 1}};
  for (const auto& c : cases) {
    RevealAll();
    ReleaseWaitingMessage();  // the message before, so that the next script runs
    Settings.SkipType = c.skipType;
    MessageState.skip = 1;
    Run("MSG " + std::to_string(c.id) + ", 0, \"m\"\nEND");
    EXPECT_EQ(MessageState.skip, c.skip) << c.id;
    EXPECT_EQ(IsTextRead(1, (uint16_t)c.id), 1);
  }
  MessageState.skip = 0;
}

using VoicedMessageOpcodes = Voiced<MessageOpcodes>;

// VOICE_PLAY plays nothing while read-skip runs: the voice of the message where read-skip ends is replayed
// then (when VOICE_PLAY came just before it and voices are not muted); a voice playing when read-skip starts
// is stopped.
TEST_F(VoicedMessageOpcodes, ReadSkipEndingReplaysTheVoiceAndStartingStopsIt) {
  Settings.AutoSkip = 1;
  const struct {
    const char* between;
    uint32_t mute;
    bool replayed;
  } cases[] = {
      {"VOICE_PLAY 0, -1, 0, \"v001\"\n", 0, true},
      {"VOICE_PLAY 0, -1, 0, \"v001\"\n", 1, false},
      {"VOICE_PLAY 0, -1, 0, \"v001\"\nVAR 1, 20, 0, 1\n", 0, false},  // not just before the message
  };
  int id = 40;
  for (const auto& c : cases) {
    Settings.Mute[0] = c.mute;
    MarkTextRead((uint16_t)id);
    ScriptPlayVoice("v001", 0);
    Run("MSG " + std::to_string(id) + ", 0, \"read\"\n" + c.between + "MSG " + std::to_string(id + 1) +
        ", 0, \"unread\"\nEND");
    EXPECT_EQ(MessageState.readSkip, 1u);
    EXPECT_EQ(Voice(), nullptr) << "stopped as read-skip starts";
    DrawMessageText(1, 0);
    ASSERT_EQ(RunScript(0, 1000), 1);
    EXPECT_STREQ(MessageState.text, "unread");
    EXPECT_EQ(MessageState.readSkip, 0u);
    EXPECT_EQ(Voice() != nullptr, c.replayed) << c.between << " mute " << c.mute;
    ScriptStopVoice();
    RevealAll();
    ReleaseWaitingMessage();
    id += 2;
  }
  Settings.AutoSkip = 0;
  Settings.Mute[0] = 0;
}

}  // namespace
