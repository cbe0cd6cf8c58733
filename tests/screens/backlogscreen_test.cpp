// The backlog screen: the display lines built from the ring (names, choices, separators, wrapping, lines cut
// on character boundaries), scrolling at both ends by buttons, keys and wheel, the hit items, the voice
// replay of a line, opening and closing with their cross-fades, the page drawn, and its failed opening.
#include "screens/backlogscreen.h"

#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "display/blend.h"
#include "display/display.h"
#include "platform/clock.h"
#include "screens/dispatch.h"
#include "script/interpreter.h"
#include "sound/scriptsound.h"
#include "sound/sound.h"
#include "stage/overlay.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/screens/screens.h"
#include "tests/sound/soundtest.h"
#include "tools/lib/wipwrite.h"

namespace {

const char kKa[] = "\x82\xa9";  // a double-byte character (か)

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

struct BacklogPage : WindowFolder {
  void SetUp() override { SetUpAt(kTestFormats[3]); }
  void SetUpAt(const TestFormat& f) {
    WindowFolder::SetUpAt(f);
    TestNow = 5000;
    PlatformSetTimeSource(TestClock, TestSleep);
    memset(&BacklogScreen, 0, sizeof BacklogScreen);
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    for (int i = 0; i < kScreenHooks; i++) ScreenInputHooks[i] = {};
    InstallInputDispatch();
  }
  void TearDown() override {
    FreeBacklog();
    BacklogRing.screenOpen = 0;
    if (Sound) DeleteSoundManager(Sound), Sound = nullptr, PlatformAudioClose();
    WindowFolder::TearDown();
  }
  // A message recorded as the message opcodes record it; `voice` marks it voiced.
  static void Add(const std::string& text, const char* name = nullptr, const char* voice = nullptr) {
    Message(text.c_str(), name);
    if (voice) BacklogMarkVoice(voice);
    BacklogRecordMessage(voice != nullptr);
  }
  static void AddChoice(std::vector<std::string> options, uint32_t chosen) {
    ChoiceBlock.count = (uint32_t)options.size();
    for (size_t k = 0; k < options.size(); k++)
      snprintf(ChoiceBlock.options[k].text, sizeof ChoiceBlock.options[k].text, "%s", options[k].c_str());
    AddBacklogEntry(kBacklogChoice, chosen);
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < BacklogScreen.lineCount; i++) v.push_back(BacklogScreen.lines[i].text);
    return v;
  }
  // Messages enough for `pages` pages of two-line entries (a line and its separator each).
  static void Fill(int entries) {
    for (int i = 0; i < entries; i++) Add("line " + std::to_string(i));
  }
  // Runs frames until the running transition has ended and one frame after it (the test clock moves 16 ms a
  // frame).
  static void FinishTransition() {
    for (int i = 0; i < 40 && TransitionRunning(); i++) {
      TestNow += 16;
      UpdateFrame(16, 1, TestNow);
    }
    UpdateFrame(16, 1, TestNow);
  }
  static uint32_t PageAt(int32_t x, int32_t y) { return GetPixel(SlotSurface((SlotId)TransitionState.shown), x, y); }
  // The pixel at the centre of frame k of "blog.wip" as its slot holds it.
  static uint32_t FrameCentre(uint32_t k) {
    const WipFrameRecord& r = BacklogScreen.frames[k - 1];
    return GetPixel(SlotSurface(kBacklogFirstSlot + (SlotId)k - 1), (int32_t)r.width / 2, (int32_t)r.height / 2);
  }
  static bool ShowsFrame(uint32_t k) {
    const WipFrameRecord& r = BacklogScreen.frames[k - 1];
    return PageAt(r.x + (int32_t)r.width / 2, r.y + (int32_t)r.height / 2) == FrameCentre(k);
  }
};

TEST_F(BacklogPage, LinesOfNamesChoicesSeparatorsAndWrappedTexts) {
  Add("first");
  Add("ab\\n" + std::string(50, 'x'), "Alder", "v001");
  AddChoice({"left", "right"}, 1);
  Add("last");
  ASSERT_EQ(BuildBacklogLines(), 1);
  const std::string label = "\x81\x79\x91\x49\x91\xf0\x8e\x88\x81\x7a";
  std::vector<std::string> want = {"first", "",     "\x81\x79" "Alder\x81\x7a", "ab", std::string(44, 'x'),
                                   "xxxxxx", "",    label, "\x81\x40left", ">>right", "", "last"};
  EXPECT_EQ(Lines(), want);
  // Only the first line of a message carries its entry.
  std::vector<int32_t> entries(BacklogScreen.entryOf, BacklogScreen.entryOf + BacklogScreen.lineCount);
  EXPECT_EQ(entries, (std::vector<int32_t>{0, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 3}));
  // A ring that wrapped starts at its oldest entry.
  BacklogClear();
  for (int i = 0; i < 258; i++) Add("m" + std::to_string(i));
  ASSERT_EQ(BuildBacklogLines(), 1);
  EXPECT_EQ(BacklogScreen.lineCount, 256 * 2 - 1);
  EXPECT_EQ(Lines().front(), "m2");
  EXPECT_EQ(Lines().back(), "m257");
  EXPECT_EQ(BacklogScreen.entryOf[0], 2);
}

TEST_F(BacklogPage, LinesAreCutOnCharacterBoundaries) {
  // The 44th byte of a piece is a lead byte: the line breaks after 43 bytes.
  std::string text = "a" + Repeat(kKa, 30);
  char out[kBacklogLineBytesMax + 1] = "unchanged";
  ASSERT_EQ(GetWrappedLine(text.c_str(), 0, out), 1);
  EXPECT_EQ(std::string(out), "a" + Repeat(kKa, 21));
  ASSERT_EQ(GetWrappedLine(text.c_str(), 1, out), 1);
  EXPECT_EQ(std::string(out), Repeat(kKa, 9));
  EXPECT_EQ(GetWrappedLine(text.c_str(), 2, out), 0);  // past the end: left unchanged
  EXPECT_EQ(std::string(out), Repeat(kKa, 9));
  // Name and option lines longer than 44 bytes lose whole characters only.
  Add("x", (Repeat(kKa, 22)).c_str());
  AddChoice({"a" + Repeat(kKa, 22), "b"}, 0);
  ASSERT_EQ(BuildBacklogLines(), 1);
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[0], "\x81\x79" + Repeat(kKa, 21));      // 44 bytes, the closing bracket cut
  EXPECT_EQ(lines[4], ">>a" + Repeat(kKa, 20));           // 43 bytes: the 44th would split a character
  for (const std::string& l : lines) EXPECT_LE(l.size(), 44u);
  // A loaded ring whose fields lack their terminators builds bounded lines.
  BacklogClear();
  Add("y");
  Add("z");
  BacklogEntry& e = BacklogRing.entries[0];
  memset(e.text, 'q', sizeof e.text);
  memset(e.name, 'n', sizeof e.name);
  e.hasName = 1;
  e.lineCount = 100000;  // not trusted: the lines are counted from the text
  ASSERT_EQ(BuildBacklogLines(), 1);
  lines = Lines();
  ASSERT_EQ(lines.size(), 1u + 5u + 1u + 1u);  // name, 189 bytes in 44-byte lines, separator, "z"
  EXPECT_EQ(lines[0], "\x81\x79" + std::string(42, 'n'));
  EXPECT_EQ(lines[5], std::string(189 - 4 * 44, 'q'));
}

// Rings that no game writes (a foreign or damaged save): counts and indices out of range, choice lists of
// too many options or a taken option past them. Each builds lines within bounds.
TEST_F(BacklogPage, AForeignRingBuildsBoundedLines) {
  struct Case {
    uint32_t count, next, choiceCount, chosen;
    int32_t lines;  // display lines built
  } kCases[] = {
      {1000, 0, 0, 0, 256 * 2 - 1},       // a count past the ring: 256 entries
      {2, 700, 0, 0, 3},                  // next past the ring: taken modulo 256
      {2, 2, 9, 0, 1 + 1 + 1 + 4},        // 9 options: 4 shown
      {2, 2, 2, 7, 1 + 1 + 1 + 2},        // the taken option past the list: none marked
  };
  for (const Case& c : kCases) {
    BacklogClear();
    for (int i = 0; i < 256; i++) Add("m");
    BacklogEntry& e = BacklogRing.entries[(c.next + kBacklogEntries - 1) % kBacklogEntries];
    if (c.choiceCount) {
      memset(&e, 0, sizeof e);
      e.isChoice = 1, e.choiceCount = e.lineCount = c.choiceCount, e.chosenIndex = c.chosen;
      for (int k = 0; k < 4; k++) e.text[kBacklogOptionPitch * k] = 'a';
    }
    BacklogRing.count = c.count, BacklogRing.next = c.next;
    ASSERT_EQ(BuildBacklogLines(), 1) << c.count << " " << c.next;
    EXPECT_EQ(BacklogScreen.lineCount, c.lines) << c.count << " " << c.next;
    std::vector<std::string> lines = Lines();
    for (const std::string& l : lines) EXPECT_LE(l.size(), 44u);
    if (c.choiceCount) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), ">>a"), c.chosen < 4 ? 1 : 0);
    }
  }
}

TEST_F(BacklogPage, ScrollingStopsAtBothEnds) {
  Fill(20);  // 39 lines
  ASSERT_EQ(OpenBacklog(1), 1);
  BacklogScreenRecord& b = BacklogScreen;
  EXPECT_EQ(b.lineCount, 39);
  EXPECT_EQ(b.top, 20);  // the newest page
  EXPECT_EQ(CanScrollBacklogDown(), 0);
  // {item clicked, top after it}: nothing past the newest line, nothing before the first; page down from
  // near the end stops with the last line at the bottom of the page.
  static const int32_t kSteps[][2] = {{kBacklogLineDown, 20}, {kBacklogPageDown, 20}, {kBacklogLineUp, 19},
                                      {kBacklogPageUp, 0},    {kBacklogPageUp, 0},    {kBacklogLineUp, 0},
                                      {kBacklogLineDown, 1},  {kBacklogPageDown, 20}};
  for (const auto& step : kSteps) {
    b.item = step[0];
    ClickBacklogItem();
    EXPECT_EQ(b.top, step[1]) << "item " << step[0];
  }
  // The wheel: one line, then two while it keeps turning, never past either end.
  FinishTransition();
  ScreenInputHook& h = ScreenInputHooks[kScreenBacklog];
  ASSERT_EQ(h.open(), 1);
  h.hover(0, 0, 120);
  EXPECT_EQ(b.top, 19);
  h.hover(0, 0, 120);
  EXPECT_EQ(b.top, 17);
  h.hover(0, 0, 0);
  h.hover(0, 0, -120);
  EXPECT_EQ(b.top, 18);
  h.hover(0, 0, -120);
  h.hover(0, 0, -120);
  EXPECT_EQ(b.top, 20);
  b.top = 1;
  h.hover(0, 0, 120);
  h.hover(0, 0, 120);
  EXPECT_EQ(b.top, 0);
}

TEST_F(BacklogPage, FewerThanAPageCannotScroll) {
  Fill(10);  // 19 lines
  ASSERT_EQ(OpenBacklog(1), 1);
  EXPECT_EQ(BacklogScreen.top, 0);
  for (int32_t item : {kBacklogPageUp, kBacklogLineUp, kBacklogLineDown, kBacklogPageDown}) {
    BacklogScreen.item = item;
    ClickBacklogItem();
    EXPECT_EQ(BacklogScreen.top, 0);
  }
  FinishTransition();
  BacklogScreen.item = 0;
  BacklogScreen.redraw = 1;
  UpdateFrame(16, 1, TestNow);
  for (uint32_t k : {7u, 8u, 9u, 10u}) EXPECT_TRUE(ShowsFrame(k)) << k;  // every scroll button disabled
}

TEST_F(BacklogPage, HitItemsKeysAndTheNextVoicedLine) {
  Fill(3);
  Add("voiced one", nullptr, "v001");
  Add("plain");
  Add("voiced two", "Birch", "v002");
  ASSERT_EQ(OpenBacklog(1), 1);
  // Buttons and line rows of the hit map; outside and unknown bytes are no item.
  for (int32_t i = 1; i <= 5; i++) {
    const WipFrameRecord& r = BacklogScreen.frames[i];
    EXPECT_EQ(HitTestBacklog(r.x + (int32_t)r.width / 2, r.y + (int32_t)r.height / 2), i);
  }
  EXPECT_EQ(HitTestBacklog(300, kBacklogIconY + 5), kBacklogFirstLineItem);
  EXPECT_EQ(HitTestBacklog(300, kBacklogIconY + 5 + 26 * 18), kBacklogFirstLineItem + 18);
  EXPECT_EQ(HitTestBacklog(-1, 10), 0);
  EXPECT_EQ(HitTestBacklog(800, 10), 0);
  BacklogScreen.hitMap[0] = 200;
  EXPECT_EQ(HitTestBacklog(0, 0), 0);

  FinishTransition();
  ScreenInputHook& h = ScreenInputHooks[kScreenBacklog];
  InputState kb{}, pad{};
  // Tab: the first voiced line of the page, then the next, then round again.
  std::vector<std::string> lines = Lines();
  int32_t voiced1 = (int32_t)(std::find(lines.begin(), lines.end(), "voiced one") - lines.begin());
  int32_t voiced2 = (int32_t)(std::find(lines.begin(), lines.end(), "voiced two") - lines.begin());
  kb.pressed = 1u << kKeyBitTab;
  EXPECT_EQ(h.keys(TestNow, &kb, &pad), 1);
  EXPECT_EQ(BacklogScreen.item, kBacklogFirstLineItem + voiced1);
  pad.pressed = 1u << (kPadBitButton0 + 7), kb.pressed = 0;
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(BacklogScreen.item, kBacklogFirstLineItem + voiced2);
  pad.pressed = 0, kb.pressed = 1u << kKeyBitPad7;
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(BacklogScreen.item, kBacklogFirstLineItem + voiced1);
  EXPECT_STREQ(BacklogScreenVoice(), "v001.ogg");
  // An arrow acts at once, and the button it lit goes dark at the next pass without a key.
  kb = {1u << kKeyBitUp, 1u << kKeyBitUp, 0};
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(BacklogScreen.item, kBacklogLineUp);
  kb = {};
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(BacklogScreen.item, kBacklogNoItem);
  // Nothing while a transition runs; cancel closes with a 300 ms cross-fade.
  StartTransition(kTransitionCrossFade, 300, TestNow);
  kb.pressed = 1u << kKeyBitEscape;
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(h.open(), 1);
  FinishTransition();
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(h.open(), 0);
  EXPECT_EQ(TransitionState.active, 1u);
  EXPECT_EQ(TransitionState.kind, (uint32_t)kTransitionCrossFade);
  EXPECT_EQ(TransitionState.duration, 300u);
}

TEST_F(BacklogPage, AVoiceIsReplayedOnTheVoiceChannelAndAMissingOneIsNot) {
  Settings.InstallType = 2;
  StartSoundWithTones(dir / "voice.arc", {"v001.ogg"});
  if (HasFatalFailure()) return;
  auto* voice = &Sound->device->slots[SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL];
  Add("present", "Alder", "v001");
  Add("missing", nullptr, "v404");
  Add("silent");
  ASSERT_EQ(OpenBacklog(1), 1);
  FinishTransition();
  std::vector<std::string> lines = Lines();
  auto lineOf = [&](const char* t) { return (int32_t)(std::find(lines.begin(), lines.end(), t) - lines.begin()); };
  ScreenInputHook& h = ScreenInputHooks[kScreenBacklog];
  InputState kb{1u << kKeyBitReturn, 1u << kKeyBitReturn, 0}, pad{};
  // The name line of a voiced message is no voiced line: nothing plays.
  BacklogScreen.item = kBacklogFirstLineItem + lineOf("present") - 1;
  h.keys(TestNow, &kb, &pad);
  EXPECT_EQ(*voice, nullptr);
  BacklogScreen.item = kBacklogFirstLineItem + lineOf("present");
  h.keys(TestNow, &kb, &pad);
  EXPECT_NE(*voice, nullptr);
  ScriptStopVoice();
  // The middle button replays the hovered line too; muted voices stay silent.
  HandleMiddleClick();
  EXPECT_NE(*voice, nullptr);
  ScriptStopVoice();
  Settings.Mute[0] = 1;
  HandleMiddleClick();
  EXPECT_EQ(*voice, nullptr);
  Settings.Mute[0] = 0;
  // A voice file that voice.arc lacks plays nothing, and the page stays as it was.
  BacklogScreen.item = kBacklogFirstLineItem + lineOf("missing");
  BacklogScreen.redraw = 0;
  int32_t top = BacklogScreen.top;
  h.leftClick(0, 0);
  EXPECT_EQ(*voice, nullptr);
  EXPECT_EQ(BacklogScreen.top, top);
  EXPECT_EQ(BacklogScreen.redraw, 0u);
  EXPECT_EQ(h.open(), 1);
  BacklogScreen.item = kBacklogFirstLineItem + lineOf("silent");
  h.leftClick(0, 0);
  EXPECT_EQ(*voice, nullptr);
  // A line item below the last line of a short page is nothing.
  BacklogScreen.item = kBacklogLastLineItem;
  h.leftClick(0, 0);
  EXPECT_EQ(*voice, nullptr);
}

TEST_F(BacklogPage, OpensOverTheFrameAndClosesBackToTheScene) {
  Fill(3);
  ASSERT_EQ(FillSurface(SlotSurface(0), 0x00123456), 1);
  const uint32_t frameColour = GetPixel(SlotSurface(0), 400, 300);
  ScriptTimer = {0, 1, 0, 0, 9000};
  ASSERT_EQ(OpenBacklogIfAny(), 1);
  EXPECT_EQ(GameScreenOpen(), 1);
  EXPECT_EQ(TransitionState.kind, (uint32_t)kTransitionCrossFade);
  EXPECT_EQ(TransitionState.duration, 300u);
  // The old picture is the current frame, the new one the page.
  EXPECT_EQ(GetPixel(SlotSurface((SlotId)TransitionState.shown), 400, 300), frameColour);
  EXPECT_EQ(GetPixel(SlotSurface((SlotId)TransitionState.newScene), 5, 5), GetPixel(SlotSurface(kBacklogFirstSlot), 5, 5));
  EXPECT_EQ(OpenBacklogIfAny(), 0);  // already open
  FinishTransition();
  const uint32_t pageColour = GetPixel(SlotSurface(kBacklogFirstSlot), 5, 5);
  EXPECT_EQ(GetPixel(SlotSurface(0), 5, 5), pageColour);
  // After the display made its surfaces again (a switch of the screen mode) the page is whole again.
  const int32_t tx = kBacklogTextX + kBacklogLineX, ty = kBacklogTextY + kBacklogLineY;
  std::vector<uint32_t> text;
  for (int32_t x = 0; x < 60; x++) text.push_back(GetPixel(SlotSurface(0), tx + x, ty + 12));
  ReleaseSlotSurfaces();
  ASSERT_EQ(ReloadAllSurfaces(), 1);
  UpdateFrame(16, 1, TestNow);
  EXPECT_EQ(GetPixel(SlotSurface(0), 5, 5), pageColour);
  for (int32_t x = 0; x < 60; x++) EXPECT_EQ(GetPixel(SlotSurface(0), tx + x, ty + 12), text[(size_t)x]) << x;
  // A right click closes: the page's pictures are given back, the clocks move by the time it was open.
  TestNow += 1000;
  uint32_t openFor = TestNow - BacklogScreen.openTime;
  HandleRightClick();
  EXPECT_EQ(GameScreenOpen(), 0);
  EXPECT_EQ(BacklogRing.screenOpen, 0u);
  EXPECT_EQ(SlotSurface(kBacklogFirstSlot), nullptr);
  EXPECT_EQ(SlotSurface(kBacklogTextSlot), nullptr);
  EXPECT_EQ(BacklogScreen.lines, nullptr);
  EXPECT_EQ(ScriptTimer.end, 9000u + openFor);
  EXPECT_EQ(TransitionState.active, 1u);
  EXPECT_EQ(TransitionState.kind, (uint32_t)kTransitionCrossFade);
  FinishTransition();
  EXPECT_NE(GetPixel(SlotSurface(0), 5, 5), pageColour);
}

// The overlay picture stays over the open page and glides on there; the save/load and configuration screens
// hide it, and its glide stands still under them.
TEST_F(BacklogPage, TheOverlayPictureStaysOverThePageAndGlidesOn) {
  Fill(3);
  ASSERT_EQ(LoadOverlayImage(0, 200, "face01"), 1);  // the interface art's face, opaque at its centre
  const uint32_t face = GetPixel(SlotSurface(kSlotOverlayImage), 50, 50);
  ASSERT_EQ(OpenBacklog(1), 1);
  FinishTransition();
  MoveOverlayImage(400, 200, 1000, TestNow);
  TestNow += 500;
  UpdateFrame(16, 1, TestNow);
  EXPECT_EQ(OverlayImage.x, 200);
  EXPECT_EQ(GetPixel(SlotSurface(0), 250, 250), face);
  for (uint32_t* open : {&SaveLoadScreen.saveOpen, &SaveLoadScreen.loadOpen, &ConfigScreen.open}) {
    *open = 1;
    ASSERT_EQ(FillSurface(SlotSurface(0), 0), 1);
    DrawOverlayImage(TestNow + 250);
    *open = 0;
    EXPECT_EQ(OverlayImage.x, 200);
    EXPECT_EQ(GetPixel(SlotSurface(0), 250, 250), 0u);
  }
  // Closing the page shifts the stage's clocks by the time it was open, but not the glide that ran on.
  const uint32_t glideStart = OverlayImage.startTime;
  BacklogScreen.openTime = PlatformTimeMs() - 5000;
  ScriptTimer.armed = 1, ScriptTimer.elapsed = 0, ScriptTimer.end = 100;
  CloseBacklog();
  EXPECT_GE(ScriptTimer.end, 5100u);
  EXPECT_EQ(OverlayImage.startTime, glideStart);
  ScriptTimer = ScriptTimerRecord{};
  ResetOverlayImage();
}

// The ways in from the game and what the open screen holds back: the wheel, and Left with Return in the same
// pass (the message under the page keeps waiting); no automatic advance while the page is open.
TEST_F(BacklogPage, OpenedFromTheGameItHoldsTheMessage) {
  Add("one");
  Add("two");
  MessageState.fullyShown = 1;
  CursorX = 400, CursorY = 300;
  HandleMouseHover(-120);  // toward the player: nothing
  EXPECT_EQ(GameScreenOpen(), 0);
  HandleMouseHover(120);
  EXPECT_EQ(GameScreenOpen(), 1);
  FinishTransition();
  HandleRightClick();
  FinishTransition();
  ASSERT_EQ(GameScreenOpen(), 0);
  InputState kb{(1u << kKeyBitLeft) | (1u << kKeyBitReturn), (1u << kKeyBitLeft) | (1u << kKeyBitReturn), 0}, pad{};
  HandleKeyInput(TestNow, &kb, &pad);
  EXPECT_EQ(GameScreenOpen(), 1);
  EXPECT_EQ(MessageState.messageWaiting, 1u);
  FinishTransition();
  SkipState.autoMode = 1;
  SkipState.autoClockStarted = 1;
  SkipState.autoClock = TestNow;
  Settings.AutoMsg = 0;
  TestNow += 100;
  UpdateTimers(TestNow);
  EXPECT_EQ(MessageState.messageWaiting, 1u);
  SkipState = SkipStateRecord{};
}

TEST_F(BacklogPage, AFailedOpeningLeavesNothingTaken) {
  Fill(3);
  std::vector<ArcInputFile> art;
  std::string error;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  std::vector<ArcInputFile> without;
  for (ArcInputFile& f : art)
    if (f.name != "vicon.msk") without.push_back(f);
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), without, &error)) << error;
  TransitionState.active = 0;
  EXPECT_EQ(OpenBacklog(1), 0);
  EXPECT_EQ(BacklogRing.screenOpen, 0u);
  EXPECT_EQ(GameScreenOpen(), 0);
  EXPECT_EQ(TransitionState.active, 0u);
  for (SlotId s : {kBacklogFirstSlot, kBacklogTextSlot, kBacklogIconSlot}) EXPECT_EQ(SlotSurface(s), nullptr) << s;
  EXPECT_EQ(BacklogScreen.hitMap, nullptr);
  EXPECT_EQ(BacklogScreen.coverage, nullptr);
  // A picture of more frames than the slots hold is refused too.
  std::vector<WipFrameData> frames(102);
  for (auto& f : frames) f.width = f.height = 1, f.pixels.assign(3, 0);
  for (ArcInputFile& f : art)
    if (f.name == "blog.wip") {
      ASSERT_TRUE(BuildWipFile(24, frames, &f.data, &error)) << error;
    }
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  EXPECT_EQ(OpenBacklog(1), 0);
  EXPECT_EQ(BacklogScreen.frameCount, 0u);
}

// The page at each depth: background, the hovered button and its caption, the disabled buttons, the text
// and the voice icon of the first line of a voiced message (lit when that line is selected).
struct BacklogDraw : BacklogPage, ::testing::WithParamInterface<int> {
  void SetUp() override { BacklogPage::SetUpAt(kTestFormats[GetParam()]); }
};

TEST_P(BacklogDraw, ThePage) {
  for (int plain = 0; plain < 2; plain++) {
    GlyphTextMode = plain ? 0 : 1;
    BacklogClear();
    Fill(12);
    Add("\x82\xa0\x82\xa2\x82\xa4 voiced", "Alder", "v001");
    ASSERT_EQ(OpenBacklog(1), 1);
    FinishTransition();
    const BacklogScreenRecord& b = BacklogScreen;
    ASSERT_EQ(b.top, b.lineCount - kBacklogPageLines);
    int32_t row = b.lineCount - 1 - b.top;  // the voiced message's only line, at the bottom of the page
    // The icon at rest: its opaque pixels are the icon's own.
    const int32_t ix = kBacklogIconX + 5, iy = kBacklogIconY + kBacklogLinePitch * row + 9;
    ASSERT_EQ(b.iconMask[9 * b.icon.width + 5], 255);
    EXPECT_EQ(PageAt(ix, iy), GetPixel(SlotSurface(kBacklogIconSlot), 5, 9)) << plain;
    // No icon on the name line above it, nor on lines of messages without a voice.
    EXPECT_EQ(PageAt(ix, iy - kBacklogLinePitch), PageAt(ix, iy - 3 * kBacklogLinePitch));
    // Text: the line's pixels differ from the empty area around it.
    int differing = 0;
    uint32_t empty = PageAt(kBacklogTextX + 5, kBacklogTextY + 3);
    for (int32_t y = 0; y < kBacklogCellHeight; y++)
      for (int32_t x = 0; x < 6 * kBacklogCellWidth; x++)
        differing += PageAt(kBacklogTextX + kBacklogLineX + x, kBacklogTextY + kBacklogLineY + kBacklogLinePitch * row + y) != empty;
    EXPECT_GT(differing, 20) << plain;
    // Page down and line down are disabled at the newest page; page up is not.
    EXPECT_TRUE(ShowsFrame(9));
    EXPECT_TRUE(ShowsFrame(10));
    EXPECT_FALSE(ShowsFrame(7));
    // Hovering page up lights it with its caption; selecting the line lights its icon.
    const WipFrameRecord& up = b.frames[1];
    ScreenInputHooks[kScreenBacklog].hover(up.x + 3, up.y + 3, 0);
    EXPECT_EQ(b.item, kBacklogPageUp);
    UpdateFrame(16, 1, TestNow);
    EXPECT_TRUE(ShowsFrame(2));
    int captionDiffers = 0;
    for (int32_t y = 0; y < kBacklogCaptionHeight; y++)
      for (int32_t x = 0; x < kBacklogCaptionWidth; x++)
        captionDiffers += PageAt(kBacklogCaptionX + x, kBacklogCaptionY + y) !=
                          GetPixel(SlotSurface(kBacklogFirstSlot + kBacklogCaptionFrame - 1), x, y);
    EXPECT_EQ(captionDiffers, 0);
    ScreenInputHooks[kScreenBacklog].hover(300, kBacklogIconY + kBacklogLinePitch * row + 5, 0);
    EXPECT_EQ(b.item, kBacklogFirstLineItem + row);
    UpdateFrame(16, 1, TestNow);
    EXPECT_EQ(PageAt(ix, iy), GetPixel(SlotSurface(kBacklogIconSlot), kBacklogIconSize + 5, 9));
    EXPECT_NE(GetPixel(SlotSurface(kBacklogIconSlot), kBacklogIconSize + 5, 9),
              GetPixel(SlotSurface(kBacklogIconSlot), 5, 9));
    // The frame shows the page.
    EXPECT_EQ(GetPixel(SlotSurface(0), ix, iy), PageAt(ix, iy));
    CloseBacklog();
  }
  GlyphTextMode = 1;
}

// With no button hovered the place of the buttons' caption strip, (380, 552), is the page's own: the bottom of
// the text area, its rim and the ground below run through it as they do beside it, with no box of the strip's.
TEST_P(BacklogDraw, TheCaptionPlaceIsThePagesOwnUntilAButtonIsHovered) {
  Fill(3);
  ASSERT_EQ(OpenBacklog(1), 1);
  FinishTransition();
  ASSERT_EQ(BacklogScreen.item, kBacklogNoItem);
  for (int32_t y = kBacklogCaptionY - 4; y < kBacklogCaptionY + kBacklogCaptionHeight + 4; y++) {
    const uint32_t left = PageAt(kBacklogCaptionX - 20, y);
    ASSERT_EQ(PageAt(kBacklogCaptionX + kBacklogCaptionWidth + 20, y), left) << y;
    for (int32_t x = kBacklogCaptionX - 10; x < kBacklogCaptionX + kBacklogCaptionWidth + 10; x++)
      ASSERT_EQ(PageAt(x, y), left) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BacklogDraw, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kTestFormats[info.param].name);
                         });

}  // namespace
