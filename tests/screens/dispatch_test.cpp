// The input dispatch: the order of the screens, the message advance by key and click, skip with Ctrl, auto
// mode, hiding the window, the direction repeat, choices taken by click and by keys, the quakes the player
// stops, the movie skip, and the waiting message's quick-save and voice keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/framedraw.h"
#include "app/pointer.h"
#include "screens/backlog.h"
#include "screens/choice.h"
#include "screens/dispatch.h"
#include "screens/popupmenu.h"
#include "screens/regionmap.h"
#include "script/savegame.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "stage/screenfx.h"
#include "tests/screens/screens.h"
#include "tests/sound/soundtest.h"

namespace {

struct Input {
  InputState kb{}, pad{};
  Input& Press(int bit) {
    kb.pressed |= 1u << bit;
    kb.held |= 1u << bit;
    return *this;
  }
  Input& Hold(int bit) {
    kb.held |= 1u << bit;
    return *this;
  }
  Input& Release(int bit) {
    kb.released |= 1u << bit;
    return *this;
  }
  Input& PadPress(int bit) {
    pad.pressed |= 1u << bit;
    pad.held |= 1u << bit;
    return *this;
  }
};

struct Dispatch : WindowFolder {
  void SetUp() override {
    WindowFolder::SetUp();
    for (SlotId s : {1008, 1009}) ASSERT_TRUE(CreateSlotSurface(s, 388, 240));
    ASSERT_EQ(LoadChoiceWindowArt(), 1);
    BacklogClear();
    ResetInputDispatch();
    Settings.MsgSpeed = 1;
  }
  void TearDown() override {
    for (auto& h : ScreenInputHooks) h = ScreenInputHook{};
    if (Sound) DeleteSoundManager(Sound), Sound = nullptr, PlatformAudioClose();
    FreeChoiceWindowArt();
    ChoiceSlide = ChoiceSlideRecord{};
    CursorGlide = CursorGlideRecord{};
    WindowFolder::TearDown();
  }
  static void Keys(const Input& in, uint32_t now = 1000) { HandleKeyInput(now, &in.kb, &in.pad); }
  static void ClickAt(int32_t x, int32_t y) {
    CursorX = x, CursorY = y;
    HandleMouseHover(0);
    HandleLeftClick(x, y);
  }
  static void Options3() {
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    ChoiceBlock.count = 3;
    ChoiceBlock.active = 1;
  }
  // The script: a question, two options that set v1000, then a line of each.
  void ChoiceScript() {
    WriteLoose("CH", "MSG 3, 0, \"Which way?\"\n"
                     "CHOICE 7 \"Left\" var 1, 1000, 0, 1 | 8 \"Right\" var 1, 1000, 0, 2\n"
                     "IF 1000 == 1, right\n"  // true: goes on
                     "MSG 4, 0, \"You went left.\"\nEND\n"
                     "right: MSG 5, 0, \"You went right.\"\nEND\n");
    ASSERT_EQ(LoadScript(nullptr, "CH"), 1);
    MessageState.pending = MessageState.messageWaiting = 0;  // a line of an earlier run
    ASSERT_EQ(RunScript(0, 0), 1);
    RevealAll();
    Keys(Input().Press(kKeyBitReturn));
    ASSERT_EQ(RunScript(0, 0), 1);
    ASSERT_EQ(ChoiceBlock.active, 1u);
  }
};

TEST_F(Dispatch, ConfirmAndClickFirstCompleteTheRevealThenRelease) {
  for (int byClick = 0; byClick < 2; byClick++) {
    Message("A message typed out slowly.");
    DrawMessageText(1, 0);
    ASSERT_EQ(MessageState.fullyShown, 0u);
    if (byClick) ClickAt(400, 300); else Keys(Input().Press(kKeyBitReturn));
    EXPECT_EQ(MessageState.showAll, 1u);
    EXPECT_EQ(MessageState.messageWaiting, 1u) << byClick;
    DrawMessageText(1, 0);
    EXPECT_EQ(MessageState.fullyShown, 1u);
    if (byClick) ClickAt(400, 300); else Keys(Input().PadPress(kPadBitButton0));  // pad button 0 confirms too
    EXPECT_EQ(MessageState.messageWaiting, 0u) << byClick;
    EXPECT_EQ(MessageState.pending, 0u) << byClick;
  }
  // A click outside the frame's rows of buttons, far away, still only advances.
  Message("Far.");
  RevealAll();
  ClickAt(799, 599);
  EXPECT_EQ(MessageState.pending, 0u);
}

TEST_F(Dispatch, AnOpenScreenTakesTheInputBeforeTheMessageWindow) {
  static std::vector<std::string> calls;
  calls.clear();
  ScreenInputHooks[kScreenYesNo] = {
      [] { return 1; },
      [](uint32_t, const InputState*, const InputState*) { calls.push_back("keys"); return 1; },
      [](int32_t, int32_t, int32_t) { calls.push_back("hover"); return 1; },
      [](int32_t, int32_t) { calls.push_back("left"); return 1; },
      [] { calls.push_back("right"); return 1; }};
  // A later screen that is open too never sees the input.
  ScreenInputHooks[kScreenPopup] = {[] { return 1; },
                                    [](uint32_t, const InputState*, const InputState*) { calls.push_back("popup"); return 1; },
                                    nullptr, nullptr, nullptr};
  Message("Waiting.");
  RevealAll();
  Keys(Input().Press(kKeyBitReturn));
  ClickAt(400, 300);
  HandleRightClick();
  EXPECT_EQ(calls, (std::vector<std::string>{"keys", "hover", "left", "right"}));
  EXPECT_EQ(MessageState.messageWaiting, 1u);
  EXPECT_EQ(MessageState.windowHidden, 0u);
  // Closed, the message window has the keys again; a mail panel that lets the keys pass changes nothing.
  ScreenInputHooks[kScreenYesNo].open = [] { return 0; };
  ScreenInputHooks[kScreenPopup].open = nullptr;
  ScreenInputHooks[kScreenMailPanel] = {[] { return 1; },
                                        [](uint32_t, const InputState*, const InputState*) { calls.push_back("mail"); return 0; },
                                        nullptr, nullptr, nullptr};
  Keys(Input().Press(kKeyBitReturn));
  EXPECT_EQ(calls.back(), "mail");
  EXPECT_EQ(MessageState.messageWaiting, 0u);
}

// A screen that takes the hover leaves nothing hovered under it: the region map reads no region, no window
// button stays lit, and the popup's item is dropped (the popup keeps its own while it is the screen).
TEST_F(Dispatch, AScreenUnderThePointerClearsWhatIsHoveredBeneathIt) {
  const struct {
    int screen;
    int32_t popupItem;
  } cases[] = {{kScreenYesNo, 0}, {kScreenSaveLoad, 0}, {kScreenConfig, 0}, {kScreenBacklog, 0}, {kScreenPopup, 4}};
  Message("Under the screen.");
  RevealAll();
  for (const auto& c : cases) {
    for (auto& h : ScreenInputHooks) h = ScreenInputHook{};
    ScreenInputHooks[c.screen] = {[] { return 1; }, nullptr, [](int32_t, int32_t, int32_t) { return 1; }, nullptr,
                                  nullptr};
    RegionMap = RegionMapRecord{};
    RegionMap.loaded = 1;
    RegionMap.hoverRegion = 2;
    MsgWindowSkin.hoveredButton = 3;
    PopupMenu.item = 4;
    CursorX = 400, CursorY = 300;
    HandleMouseHover(0);
    EXPECT_EQ(RegionMap.hoverRegion, 0) << c.screen;
    EXPECT_EQ(MsgWindowSkin.hoveredButton, 0) << c.screen;
    EXPECT_EQ(PopupMenu.item, c.popupItem) << c.screen;
  }
  // With no screen open the pointer reaches the window again.
  for (auto& h : ScreenInputHooks) h = ScreenInputHook{};
  const InterfaceArtLayout& L = InterfaceArt();
  CursorX = L.buttonX + 5, CursorY = L.buttonY + L.buttonPitch + 5;
  HandleMouseHover(0);
  EXPECT_EQ(MsgWindowSkin.hoveredButton, 2);
  RegionMap = RegionMapRecord{};
  PopupMenu.item = 0;
}

TEST_F(Dispatch, CtrlHeldSkipsReadTextOnlyWhenSkipTypeAsks) {
  Message("Read before.");
  const struct {
    uint32_t skipType, readBefore, choices, skips;
  } cases[] = {{1, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 0}};
  for (const auto& c : cases) {
    Settings.SkipType = c.skipType;
    MessageState.readBefore = c.readBefore;
    MessageState.skip = 0;
    ChoiceBlock.active = c.choices;
    Keys(Input().Hold(kKeyBitRightCtrl));
    EXPECT_EQ(MessageState.skip, c.skips) << c.skipType << c.readBefore << c.choices;
  }
  ChoiceBlock.active = 0;
  // Skipping, a message is shown whole and the script releases it by itself.
  WriteLoose("SK", "MSG 1, 0, \"one\"\nMSG 2, 0, \"two\"\nVAR 1, 1000, 0, 5\nWAIT\nEND\n");
  ASSERT_EQ(LoadScript(nullptr, "SK"), 1);
  MessageState.skip = 0;
  Settings.SkipType = 0;
  ASSERT_EQ(RunScript(0, 0), 1);
  Keys(Input().Press(kKeyBitLeftCtrl));
  ASSERT_EQ(MessageState.skip, 1u);
  for (int frame = 0; frame < 10 && ScriptVariables[1000] == 0; frame++) {
    DrawMessageText(1, 0);
    Keys(Input().Hold(kKeyBitLeftCtrl));
    ASSERT_EQ(RunScript(0, 0), 1);
  }
  EXPECT_EQ(ScriptVariables[1000], 5);
  // The release ends it; so does a confirm or a click, which mark the skip as interrupted.
  Keys(Input().Release(kKeyBitLeftCtrl));
  EXPECT_EQ(MessageState.skip, 0u);
  EXPECT_EQ(MessageState.clickInterrupted, 1u);
  MessageState.skip = 1, MessageState.clickInterrupted = 0;
  ClickAt(400, 300);
  EXPECT_EQ(MessageState.skip, 0u);
  EXPECT_EQ(MessageState.clickInterrupted, 1u);
}

TEST_F(Dispatch, AutoModeByTheRightKeyAndTheWindowButtonReleasesAfterTheWait) {
  Settings.AutoMsg = 1;
  Message("Auto.");
  RevealAll();
  Keys(Input().Press(kKeyBitRight), 5000);
  EXPECT_EQ(SkipState.autoMode, 1u);
  EXPECT_EQ(SkipState.autoClock, 5000u);
  UpdateTimers(5999);
  EXPECT_EQ(MessageState.pending, 1u);
  UpdateTimers(6000);
  EXPECT_EQ(MessageState.pending, 0u);
  // Window button 2 toggles it back off (the button under the pointer, from the hit map).
  Message("Again.");
  RevealAll();
  const InterfaceArtLayout& L = InterfaceArt();
  ClickAt(L.buttonX + 5, L.buttonY + L.buttonPitch + 5);
  EXPECT_EQ(MsgWindowSkin.hoveredButton, 2);
  EXPECT_EQ(SkipState.autoMode, 0u);
  EXPECT_EQ(MessageState.messageWaiting, 1u);  // a button click does not advance
}

TEST_F(Dispatch, SpaceAndTheRightButtonHideAndShowTheWindow) {
  Message("Hide me.");
  RevealAll();
  Settings.RButtonMode = 0;
  Keys(Input().Press(kKeyBitSpace));
  EXPECT_EQ(MessageState.windowHidden, 1u);
  Keys(Input().Press(kKeyBitReturn));  // a hidden window is not advanced
  EXPECT_EQ(MessageState.messageWaiting, 1u);
  HandleRightClick();
  EXPECT_EQ(MessageState.windowHidden, 0u);
  HandleRightClick();
  EXPECT_EQ(MessageState.windowHidden, 1u);
  Settings.RButtonMode = 1;
  HandleRightClick();  // a right click always shows a hidden window again
  EXPECT_EQ(MessageState.windowHidden, 0u);
  Keys(Input().Press(kKeyBitTab));
  EXPECT_EQ(MessageState.windowHidden, 1u);
  Settings.RButtonMode = 0;
}

TEST_F(Dispatch, HeldDirectionRepeatsAfter300Ms) {
  Message("Q");
  BacklogRecordMessage(0);
  Options3();
  ChoiceBlock.options[0].hovered = 1;
  Keys(Input().Press(kKeyBitDown), 1000);
  EXPECT_EQ(ChoiceHighlighted(), 1);
  Keys(Input().Hold(kKeyBitDown), 1100);
  ReleaseHeldDirections(1100);
  EXPECT_EQ(ChoiceHighlighted(), 1);
  ReleaseHeldDirections(1301);  // held more than 300 ms: fires again, then every pass
  Keys(Input().Hold(kKeyBitDown), 1301);
  EXPECT_EQ(ChoiceHighlighted(), 2);
  Keys(Input().Hold(kKeyBitDown).Release(kKeyBitDown), 1317);
  // A tap inside one snapshot acts once and leaves no repeat armed.
  ChoiceBlock.options[2].hovered = 0, ChoiceBlock.options[0].hovered = 1;
  // (the snapshot shows a tap shorter than a poll as pressed, then released at the next one)
  Keys(Input().Press(kKeyBitDown), 2000);
  EXPECT_EQ(ChoiceHighlighted(), 1);
  Keys(Input().Release(kKeyBitDown), 2016);
  EXPECT_EQ(DirectionKeyTable[kDirDown].held, 0u);
  Keys(Input(), 2400);
  EXPECT_EQ(ChoiceHighlighted(), 1);
  // The numeric pad's 8 moves up, as the arrow does.
  Keys(Input().Press(kKeyBitPad8), 2032);
  EXPECT_EQ(ChoiceHighlighted(), 0);
}

TEST_F(Dispatch, ChoicesTakenByClickOnTheirRowAndByDownAndReturn) {
  Settings.EffectSkip = 1;
  ChoiceScript();
  // A click beside the rows, or far outside, takes nothing.
  ClickAt(100, 250);
  ClickAt(-70000, 90000);
  EXPECT_EQ(ChoiceBlock.active, 1u);
  ClickAt(400, 250);  // row 1
  EXPECT_EQ(ChoiceBlock.active, 0u);
  EXPECT_EQ(ScriptVariables[1000], 2);
  const BacklogEntry& e = BacklogRing.entries[BacklogNewestIndex()];
  EXPECT_EQ(e.isChoice, 1u);
  EXPECT_EQ(e.chosenIndex, 1u);
  ASSERT_EQ(RunScript(0, 0), 1);
  EXPECT_STREQ(MessageState.text, "You went right.");

  ScriptVariables[1000] = 0;
  ChoiceScript();
  Keys(Input().Press(kKeyBitDown), 3000);  // none highlighted: the first
  Keys(Input().Press(kKeyBitDown), 3016);
  Keys(Input().Press(kKeyBitUp), 3032);
  Keys(Input().Press(kKeyBitReturn), 3048);
  EXPECT_EQ(ChoiceBlock.active, 0u);
  EXPECT_EQ(ScriptVariables[1000], 1);
  ASSERT_EQ(RunScript(0, 0), 1);
  EXPECT_STREQ(MessageState.text, "You went left.");
}

TEST_F(Dispatch, NoChoiceIsTakenWhileTheRowsSlideOrTheWindowIsHidden) {
  Settings.EffectSkip = 0;
  ChoiceScript();
  ASSERT_EQ(ChoiceSlide.active, 1u);
  ClickAt(400, 200);
  EXPECT_EQ(ChoiceBlock.active, 1u);
  ChoiceSlide.active = 0;
  MessageState.windowHidden = 1;
  ClickAt(400, 200);
  Keys(Input().Press(kKeyBitReturn));
  EXPECT_EQ(ChoiceBlock.active, 1u);
  MessageState.windowHidden = 0;
  ClickAt(400, 200);
  EXPECT_EQ(ChoiceBlock.active, 0u);
  EXPECT_EQ(ScriptVariables[1000], 1);
  EXPECT_EQ(ChoiceSlide.active, 1u);  // sliding out
  EXPECT_EQ(ChoiceSlide.direction, 0u);
}

}  // namespace

namespace {

// A loaded region map hears every button and the confirm and cancel keys, and passes them on: the message
// under it is released by the same click that sets the click state.
TEST_F(Dispatch, ARegionMapTakesItsStatesAndLetsTheInputGoOn) {
  InstallInputDispatch();
  RegionMap = RegionMapRecord{};
  RegionMap.loaded = 1;  // no mask: the hit test finds no region, the states still follow the buttons
  Message("Pick a place.");
  RevealAll();
  ClickAt(400, 300);
  EXPECT_EQ(RegionMap.clickState, 1);
  EXPECT_EQ(MessageState.messageWaiting, 0u);  // the click went on to the window
  HandleRightClick();
  EXPECT_EQ(RegionMap.clickState, -1);
  InputDispatch.NoButtonPressed();
  EXPECT_EQ(RegionMap.clickState, 0);
  // Keys: cancel wins over confirm in one pass; a pass with neither clears the state.
  Keys(Input().Press(kKeyBitReturn).Press(kKeyBitPad7));
  EXPECT_EQ(RegionMap.clickState, -1);
  Keys(Input().Press(kKeyBitReturn));
  EXPECT_EQ(RegionMap.clickState, 1);
  Keys(Input().Press(kKeyBitLeft));
  EXPECT_EQ(RegionMap.clickState, 0);
  RegionMap = RegionMapRecord{};
}

}  // namespace

namespace {

// Who stops a quake, of every kind, also past its first periods (where a flash begins its next round): the
// confirm and the left click stop one the script started with a count of 0 or more; a negative count runs
// on until QUAKE_STOP. The confirm that stops a quake ends its pass, so the message under it keeps waiting;
// a click goes on to the message either way, as does a confirm the quake did not take.
TEST_F(Dispatch, TheConfirmAndTheClickStopAQuakeStartedWithACountOf0OrMore) {
  const struct {
    int32_t kind, count;
    bool stops;
  } cases[] = {
      {kQuakeShake, 0, true},     {kQuakeShake, 3, true},     {kQuakeShake, -1, false},
      {kQuakeRowWave, 0, true},   {kQuakeRowWave, 3, true},   {kQuakeRowWave, -1, false},
      {kQuakeColumnWave, 0, true}, {kQuakeColumnWave, 3, true}, {kQuakeColumnWave, -1, false},
      {kQuakeFlash, 0, true},     {kQuakeFlash, 3, true},     {kQuakeFlash, -1, false},
  };
  for (const auto& c : cases)
    for (int byClick = 0; byClick < 2; byClick++) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count << " click " << byClick);
      Message("The ground shakes.");
      RevealAll();
      StageQuake(c.kind, c.count, 16, 0, 0);
      for (int frame = 0; frame < 6; frame++) StepScreenEffects(1);
      ASSERT_EQ(QuakeState.kind, c.kind);
      if (byClick)
        ClickAt(400, 300);
      else
        Keys(Input().Press(kKeyBitReturn));
      EXPECT_EQ(QuakeState.kind, c.stops ? kQuakeOff : c.kind);
      EXPECT_EQ(MessageState.messageWaiting, c.stops && !byClick ? 1u : 0u);
      // What the player could not stop runs on.
      for (int frame = 0; frame < 50; frame++) StepScreenEffects(3);
      EXPECT_EQ(QuakeState.kind, c.stops ? kQuakeOff : c.kind);
      StageQuakeStop();
    }
}

// A playing movie ends at Return, either Ctrl, pad button 0 or 2, with its blend slot; other keys leave it,
// and so does every key while the message window fades. A left click ends it too.
TEST_F(Dispatch, ReturnCtrlAndPadButtons0And2SkipAPlayingMovie) {
  const struct {
    Input in;
    int fading;
    bool skips;
  } cases[] = {
      {Input().Press(kKeyBitReturn), 0, true},
      {Input().Press(kKeyBitLeftCtrl), 0, true},
      {Input().Press(kKeyBitRightCtrl), 0, true},
      {Input().PadPress(kPadBitButton0), 0, true},
      {Input().PadPress(kPadBitButton0 + 2), 0, true},
      {Input().Press(kKeyBitSpace), 0, false},
      {Input().Press(kKeyBitEscape), 0, false},
      {Input().PadPress(kPadBitButton0 + 1), 0, false},
      {Input().Hold(kKeyBitLeftCtrl), 0, false},  // held since earlier: no new press
      {Input().Press(kKeyBitReturn), 1, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    MovieMode = 3;
    MovieWaitMode = 1;
    ASSERT_TRUE(CreateSlotSurface(kMovieBlendSlot, 800, 600));
    MsgWindowSkin.fadeActive = c.fading;
    Keys(c.in);
    EXPECT_EQ(MovieMode, c.skips ? 0u : 3u);
    EXPECT_EQ(MovieWaitMode, c.skips ? 0u : 1u);
    EXPECT_EQ(SlotSurface(kMovieBlendSlot) == nullptr, c.skips);
    MessageState.skip = 0;
  }
  MsgWindowSkin.fadeActive = 0;
  // A left click skips it too.
  MovieMode = 1;
  ClickAt(400, 300);
  EXPECT_EQ(MovieMode, 0u);
}

// The waiting message's keys: F1, pad button 4 and numeric-pad 9 write the quick save; F2, pad button 5 and
// numeric-pad 3 replay the newest voice. Neither while the window is hidden or fading, while skipping, when
// a transition ran at the start of the pass, or without a waiting message or choices; no save under the
// save lock, no voice when voices are muted or choices are up.
TEST_F(Dispatch, QuickSaveAndVoiceKeysOfTheWaitingMessage) {
  StartSoundWithTones(dir / "voice.arc", {"v001.ogg"});
  if (HasFatalFailure()) return;
  auto* const voice = &Sound->device->slots[SOUND_VOICE_SLOT + SOUND_SCRIPT_VOICE_CHANNEL];
  WriteLoose("QS", "WAIT\nEND\n");
  ASSERT_EQ(LoadScript(nullptr, "QS"), 1);  // a save needs a running game
  const std::string save99 = dir / "savedata/save99";

  enum Condition { kPlain, kHidden, kFading, kSkipping, kTransition, kNothingWaits, kChoices, kLocked, kMuted };
  const int F1 = kKeyBitF1, F2 = kKeyBitF2;
  const struct {
    Input in;
    Condition when;
    bool saves, replays;
  } cases[] = {
      {Input().Press(F1), kPlain, true, false},
      {Input().PadPress(kPadBitButton0 + 4), kPlain, true, false},
      {Input().Press(kKeyBitPad9), kPlain, true, false},
      {Input().Press(F2), kPlain, false, true},
      {Input().PadPress(kPadBitButton0 + 5), kPlain, false, true},
      {Input().Press(kKeyBitPad3), kPlain, false, true},
      {Input().Hold(F1).Hold(F2), kPlain, false, false},  // held, not pressed
      {Input().Press(F1).Press(F2), kHidden, false, false},
      {Input().Press(F1).Press(F2), kFading, false, false},
      {Input().Press(F1).Press(F2), kSkipping, false, false},
      {Input().Press(F1).Press(F2), kTransition, false, false},
      {Input().Press(F1).Press(F2), kNothingWaits, false, false},
      {Input().Press(F1).Press(F2), kChoices, true, false},
      {Input().Press(F1), kLocked, false, false},
      {Input().Press(F2), kMuted, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Message("Remember this.");
    BacklogMarkVoice("v001");
    BacklogRecordMessage(1);
    RevealAll();
    std::filesystem::remove(save99);
    MessageState.windowHidden = c.when == kHidden;
    MsgWindowSkin.fadeActive = c.when == kFading;
    MessageState.skip = c.when == kSkipping;
    if (c.when == kTransition) StartTransition(25, 300, 1000);
    if (c.when == kNothingWaits || c.when == kChoices) MessageState.messageWaiting = 0;
    if (c.when == kChoices) Options3();
    SaveLock = c.when == kLocked;
    Settings.Mute[0] = c.when == kMuted;
    Keys(c.in);
    EXPECT_EQ(std::filesystem::exists(save99), c.saves);
    EXPECT_EQ(*voice != nullptr, c.replays);
    ScriptStopVoice();
    MessageState.windowHidden = MessageState.skip = 0;
    MsgWindowSkin.fadeActive = 0;
    TransitionState = TransitionStateRecord{};
    ChoiceBlock.active = 0;
    SaveLock = 0;
    Settings.Mute[0] = 0;
  }
}

}  // namespace
