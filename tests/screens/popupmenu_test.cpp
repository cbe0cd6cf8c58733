// The right-click popup menu: its pictures and their refusals, the slide steps, the hit items, keyboard
// navigation, the item actions, its input, drawing, and its place in the frame update.
#include "screens/popupmenu.h"

#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/framedraw.h"
#include "app/pointer.h"
#include "platform/files.h"
#include "screens/dispatch.h"
#include "screens/yesno.h"
#include "script/savegame.h"
#include "sound/sound.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/screens/screens.h"
#include "tests/sound/soundtest.h"
#include "screens/saveload.h"
#include "tools/lib/wipwrite.h"

namespace {

struct Popup : WindowFolder {
  void SetUp() override { SetUpAt(kTestFormats[3]); }
  void SetUpAt(const TestFormat& f) {
    WindowFolder::SetUpAt(f);
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    memset(&CursorGlide, 0, sizeof CursorGlide);
    ASSERT_EQ(LoadPopupMenuPictures(), 1);
  }
  void TearDown() override {
    if (Sound) DeleteSoundManager(Sound), Sound = nullptr, PlatformAudioClose();
    FreePopupMenuPictures();
    FreeYesNoDialog();
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    WindowFolder::TearDown();
  }
  // 1 when slot 0 shows the picture in `slot` (placed by record `r` from the origin) at its centre.
  static bool Shows(SlotId slot, const WipFrameRecord& r, int32_t originX, int32_t originY) {
    int32_t x = (int32_t)r.width / 2, y = (int32_t)r.height / 2;
    return GetPixel(SlotSurface(0), originX + r.x + x, originY + r.y + y) == GetPixel(SlotSurface(slot), x, y);
  }
  // The centre of item i (its highlighted frame's rectangle) on the frame.
  static void ItemCentre(int i, int32_t* x, int32_t* y) {
    const WipFrameRecord& r = PopupMenu.frames[i];
    *x = kPopupLeft + r.x + (int32_t)r.width / 2;
    *y = kPopupTop + r.y + (int32_t)r.height / 2;
  }
};

TEST_F(Popup, PicturesLoadedOnceWithTheKeptAreaAndRefusedWhenBad) {
  EXPECT_EQ(PopupMenu.frameCount, 16u);
  EXPECT_NE(PopupMenu.mask, nullptr);
  EXPECT_NE(PopupMenu.hitMap, nullptr);
  ASSERT_NE(SlotSurface(kPopupUnderSlot), nullptr);
  EXPECT_EQ(SlotSurface(kPopupUnderSlot)->width, (int32_t)PopupMenu.frames[0].width);
  EXPECT_EQ(SlotSurface(kPopupFirstSlot + 15)->width, kPopupCaptionWidth);  // the caption strip
  // More frames than the table holds.
  std::vector<WipFrameData> frames(102);
  for (auto& f : frames) f.width = f.height = 1, f.pixels.assign(3, 0);
  std::vector<ArcInputFile> art;
  std::string error;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  for (ArcInputFile& f : art)
    if (f.name == "sysmenu.wip") {
      ASSERT_TRUE(BuildWipFile(24, frames, &f.data, &error)) << error;
    }
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  EXPECT_EQ(LoadPopupMenuPictures(), 0);
  EXPECT_EQ(PopupMenu.mask, nullptr);
  EXPECT_EQ(PopupMenu.frameCount, 0u);
  // A hit map of another size than the menu.
  art.clear();
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  for (ArcInputFile& f : art)
    if (f.name == "sysmnip.msk") {
      std::vector<WipFrameData> small(1);
      small[0].width = small[0].height = 4;
      small[0].pixels.assign(16, 1);
      small[0].palette = GreyWipPalette();
      ASSERT_TRUE(BuildWipFile(8, small, &f.data, &error)) << error;
    }
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  EXPECT_EQ(LoadPopupMenuPictures(), 0);
  EXPECT_EQ(PopupMenu.mask, nullptr);
  EXPECT_EQ(PopupMenu.hitMap, nullptr);
}

TEST(PopupSlide, VisibleRows) {
  const int32_t rows[7] = {0, 24, 48, 72, 96, 119, 144};  // 5 x (1/6) x 144 falls just short of 120
  for (int step = 0; step <= 6; step++) EXPECT_EQ(PopupSlideHeight(step, 144), rows[step]) << step;
  EXPECT_EQ(PopupSlideHeight(1, 100), 16);  // 1/6 x 100 truncated
  EXPECT_EQ(PopupSlideHeight(5, 100), 83);
}

TEST_F(Popup, SlidesInAndOutByThePassTicks) {
  Settings.EffectSkip = 0;
  OpenPopupMenu();
  EXPECT_EQ(PopupMenu.open, 1u);
  EXPECT_EQ(PopupMenu.sliding, 1u);
  EXPECT_EQ(PopupMenu.slideStep, 0);
  std::vector<int32_t> steps;
  while (PopupMenu.sliding && steps.size() < 20) {
    steps.push_back(PopupMenu.slideStep);
    DrawPopupMenu(2);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 2, 4, 6}));
  // Ticks that jump past the end end the slide at once.
  OpenPopupMenu();
  PopupMenu.slideStep = 4;
  DrawPopupMenu(6);
  EXPECT_EQ(PopupMenu.sliding, 0u);
  ClosePopupMenu();
  EXPECT_EQ(PopupMenu.open, 0u);
  EXPECT_EQ(PopupMenu.slideStep, 6);
  steps.clear();
  while (PopupMenu.sliding && steps.size() < 20) {
    steps.push_back(PopupMenu.slideStep);
    DrawPopupMenu(1);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
  // Under EffectSkip: shown and gone at once.
  Settings.EffectSkip = 1;
  OpenPopupMenu();
  EXPECT_EQ(PopupMenu.sliding, 0u);
  ClosePopupMenu();
  EXPECT_EQ(PopupMenu.sliding, 0u);
}

TEST_F(Popup, HitTestGivesEachItemNoneOnTheMenuAndMinusOneOutside) {
  for (int i = 1; i <= 7; i++) {
    int32_t x, y;
    ItemCentre(i, &x, &y);
    EXPECT_EQ(HitTestPopupMenu(x, y), i) << i;
  }
  int32_t w = (int32_t)PopupMenu.frames[0].width, h = (int32_t)PopupMenu.frames[0].height;
  EXPECT_EQ(HitTestPopupMenu(kPopupLeft + 2, kPopupTop + h - 2), 0);  // on the menu between items
  EXPECT_EQ(HitTestPopupMenu(kPopupLeft - 1, kPopupTop + 20), -1);
  EXPECT_EQ(HitTestPopupMenu(kPopupLeft + w, kPopupTop + 20), -1);
  EXPECT_EQ(HitTestPopupMenu(kPopupLeft + 20, kPopupTop + h), -1);
  // A byte that is no item number is no item (it would pick frames and caption rows beyond the items).
  int32_t x, y;
  ItemCentre(3, &x, &y);
  PopupMenu.hitMap[(size_t)(y - kPopupTop) * w + (x - kPopupLeft)] = 200;
  EXPECT_EQ(HitTestPopupMenu(x, y), 0);
}

TEST(PopupNav, MovesBetweenTheTwoRows) {
  struct Case {
    int32_t from;
    int32_t (*move)();
    int32_t to;
  } cases[] = {
      {0, PopupNavUp, 1},    {-1, PopupNavDown, 1}, {0, PopupNavLeft, 1},  {-1, PopupNavRight, 1},
      {1, PopupNavUp, 1},    {4, PopupNavUp, 4},    {5, PopupNavUp, 2},    {6, PopupNavUp, 3},
      {7, PopupNavUp, 4},    {1, PopupNavDown, 5},  {2, PopupNavDown, 5},  {3, PopupNavDown, 6},
      {4, PopupNavDown, 7},  {5, PopupNavDown, 5},  {7, PopupNavDown, 7},  {1, PopupNavLeft, 1},
      {5, PopupNavLeft, 4},  {7, PopupNavRight, 7}, {4, PopupNavRight, 5}, {3, PopupNavRight, 4},
  };
  for (const Case& c : cases) {
    PopupMenu.item = c.from;
    EXPECT_EQ(c.move(), c.to) << c.from;
    EXPECT_EQ(PopupMenu.item, c.to) << c.from;
  }
  PopupMenu.item = 0;
}

TEST_F(Popup, QuitAndTitleAskTheirQuestionsAndCloseTheMenu) {
  Settings.EffectSkip = 0;
  // From the keyboard: yes preselected, no glide.
  OpenPopupMenu();
  PopupMenu.sliding = 0;
  PopupMenu.item = 1;
  PopupMenuKeys(kPopupDirRight | kPopupDirDown, 0, 0);  // down first: 1 -> 5 -> 6
  EXPECT_EQ(PopupMenu.item, 6);
  PopupMenu.item = 7;
  PopupMenuKeys(0, 1, 0);
  EXPECT_EQ(YesNoDialog.open, 1u);
  EXPECT_EQ(YesNoDialog.question, (uint32_t)kAskQuit);
  EXPECT_EQ(YesNoDialog.answer, 0);
  EXPECT_EQ(YesNoDialog.quitPending, 1u);
  EXPECT_EQ(CursorGlide.active, 0u);
  EXPECT_EQ(PopupMenu.open, 0u);
  EXPECT_EQ(PopupMenu.sliding, 1u);  // slides out
  CloseYesNoDialog();
  RunConfirmedAction();
  EXPECT_TRUE(CloseMessagePending());
  TakeCloseMessage();
  // From the mouse: no answer, the pointer glides to the dialog.
  Settings.EffectSkip = 1;
  OpenPopupMenu();
  int32_t x, y;
  ItemCentre(5, &x, &y);
  PopupMenuHover(x, y);
  EXPECT_EQ(PopupMenu.item, 5);
  PopupMenuLeftClick();
  EXPECT_EQ(YesNoDialog.question, (uint32_t)kAskTitle);
  EXPECT_EQ(YesNoDialog.titlePending, 1u);
  EXPECT_EQ(YesNoDialog.answer, -1);
  EXPECT_EQ(CursorGlide.toX, kYesNoGlideX);
  EXPECT_EQ(PopupMenu.open, 0u);
  YesNoDialog.answer = 1;
  CloseYesNoDialog();
  RunConfirmedAction();
  EXPECT_EQ(YesNoDialog.titlePending, 0u);
  EXPECT_FALSE(CloseMessagePending());
}

TEST_F(Popup, OtherItemsAndTheInputThatClosesIt) {
  // Quick load without a quick save fails and leaves the menu open.
  OpenPopupMenu();
  EXPECT_EQ(PopupMenu.hasQuickSave, 0u);
  ActivatePopupItem(kPopupQuickLoad, 1);
  EXPECT_EQ(PopupMenu.open, 1u);
  // The save, load and configuration screens take the menu away without a slide.
  for (int item : {kPopupSave, kPopupLoad, kPopupConfig}) {
    Settings.EffectSkip = 0;
    OpenPopupMenu();
    PopupMenu.sliding = 0;
    ActivatePopupItem(item, 0);
    EXPECT_EQ(PopupMenu.open, 0u) << item;
    EXPECT_EQ(PopupMenu.sliding, 0u) << item;
    // The save and load screens opened in their modes.
    EXPECT_EQ(SaveLoadScreenOpen(), item != kPopupConfig) << item;
    if (item != kPopupConfig) {
      EXPECT_EQ(SaveLoadScreen.mode, item == kPopupLoad ? 1u : 0u);
    }
    CloseSaveLoadScreen();
  }
  Settings.EffectSkip = 1;
  // Values that are no items do nothing.
  OpenPopupMenu();
  for (int item : {-1, 0, 8, 255}) ActivatePopupItem(item, 1);
  EXPECT_EQ(PopupMenu.open, 1u);
  EXPECT_EQ(YesNoDialog.open, 0u);
  // Nothing while it slides.
  PopupMenu.sliding = 1;
  PopupMenu.item = 6;
  PopupMenuKeys(kPopupDirLeft, 1, 1);
  PopupMenuLeftClick();
  EXPECT_EQ(PopupMenu.item, 6);
  EXPECT_EQ(PopupMenu.open, 1u);
  PopupMenu.sliding = 0;
  // Item 6, the cancel and the right click close it.
  ActivatePopupItem(kPopupClose, 0);
  EXPECT_EQ(PopupMenu.open, 0u);
  OpenPopupMenu();
  PopupMenuKeys(0, 0, 1);
  EXPECT_EQ(PopupMenu.open, 0u);
  OpenPopupMenu();
  PopupMenuRightClick();
  EXPECT_EQ(PopupMenu.open, 0u);
  // A quick save on disk is noticed at opening.
  ASSERT_EQ(PlatformMakeDir((dir / "savedata").c_str()), 1);
  WriteBytes((dir / "savedata") + "/save99", std::vector<uint8_t>(16, 0));
  OpenPopupMenu();
  EXPECT_EQ(PopupMenu.hasQuickSave, 1u);
}

// A screen opened from the menu takes the pointer; the item the menu was left on goes with it, so a menu
// opened again by Tab has nothing lit and Return does not open that screen once more.
TEST_F(Popup, AScreenOpenedFromTheMenuLeavesNoItemForTheNextOpening) {
  InstallInputDispatch();
  ResetInputDispatch();
  Settings.EffectSkip = 1;
  Message("Waiting.");
  RevealAll();
  auto press = [](int bit) {
    InputState kb{}, pad{};
    kb.pressed = kb.held = 1u << bit;
    HandleKeyInput(1000, &kb, &pad);
  };
  OpenPopupMenu();
  PopupMenu.item = kPopupLoad;
  press(kKeyBitReturn);
  ASSERT_TRUE(SaveLoadScreenOpen());
  EXPECT_EQ(PopupMenu.open, 0u);
  TransitionState.active = 0;
  CursorX = 5, CursorY = 5;
  HandleMouseHover(0);
  CloseSaveLoadScreen();
  TransitionState.active = 0;
  press(kKeyBitTab);
  ASSERT_EQ(PopupMenu.open, 1u);
  EXPECT_EQ(PopupMenu.item, 0);
  press(kKeyBitReturn);
  EXPECT_FALSE(SaveLoadScreenOpen());
  EXPECT_EQ(PopupMenu.open, 1u);
  for (auto& h : ScreenInputHooks) h = ScreenInputHook{};
  MessageState.messageWaiting = MessageState.pending = 0;
}

// Opening plays "popup.ogg" on effect channel 4, except with sound effects muted or under EffectSkip.
TEST_F(Popup, TheOpeningSoundPlaysUnlessMutedOrUnderEffectSkip) {
  Settings.InstallType = 2;
  StartSoundWithTones(dir / "se.arc", {"popup.ogg"});
  if (HasFatalFailure()) return;
  StreamChannel* const* channel = &Sound->device->slots[kPopupSoundChannel];
  const struct {
    uint32_t effectSkip, muted;
    bool plays;
  } cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {0, 0, true}};
  for (const auto& c : cases) {
    StopSound(Sound, kPopupSoundChannel, 0);
    Settings.EffectSkip = c.effectSkip;
    Settings.Mute[1] = c.muted;
    OpenPopupMenu();
    EXPECT_EQ(*channel != nullptr, c.plays) << c.effectSkip << c.muted;
    EXPECT_EQ(PopupMenu.open, 1u);
    ClosePopupMenu();
  }
}

// The menu opened by the pointer glides it to item 1; should the keys be in use, the menu opens without the
// glide (none waits for the mouse).
TEST_F(Popup, PointerOpeningGlidesToItemOne) {
  for (uint32_t mouseInUse : {1u, 0u}) {
    ClosePopupMenu();
    CursorGlide = CursorGlideRecord{};
    MouseInUse = mouseInUse;
    CursorX = 10, CursorY = 10;
    OpenPopupMenuByPointer();
    int32_t x, y;
    ItemCentre(1, &x, &y);
    EXPECT_EQ(CursorGlide.active, mouseInUse);
    if (mouseInUse) {
      EXPECT_EQ(CursorGlide.toX, x);
      EXPECT_EQ(CursorGlide.toY, y);
    }
    EXPECT_EQ(PopupMenu.open, 1u);
  }
  MouseInUse = 1;
}

// The open menu over slot 0: the hovered item's highlighted frame, its caption row, the disabled quick load
// without a quick save, and the erase putting the kept frame back. At every depth.
struct PopupDraw : Popup, ::testing::WithParamInterface<int> {
  void SetUp() override { Popup::SetUpAt(kTestFormats[GetParam()]); }
};

TEST_P(PopupDraw, ItemCaptionDisabledLookAndErase) {
  PlatformSurface* frame = SlotSurface(0);
  ASSERT_TRUE(FillSurface(frame, 0x402010));
  std::vector<unsigned char> before = Snapshot(frame);
  uint32_t ground = GetPixel(frame, 10, 10);
  OpenPopupMenu();  // no quick save: item 1 disabled
  PopupMenu.item = 3;
  DrawPopupMenu(1);
  EXPECT_TRUE(Shows(kPopupFirstSlot + 3, PopupMenu.frames[3], kPopupLeft, kPopupTop));  // item 3 lit
  EXPECT_TRUE(Shows(kPopupFirstSlot + 8, PopupMenu.frames[8], kPopupLeft, kPopupTop));  // item 1 disabled
  for (int32_t cx : {0, 40, 135})
    for (int32_t cy : {0, 7, 15})
      EXPECT_EQ(GetPixel(frame, kPopupCaptionX + cx, kPopupCaptionY + cy),
                GetPixel(SlotSurface(kPopupFirstSlot + 15), cx, 2 * kPopupCaptionHeight + cy));
  EXPECT_EQ(GetPixel(frame, kPopupLeft - 1, kPopupTop), ground);
  ErasePopupMenu();
  EXPECT_EQ(Snapshot(frame), before);
  // While sliding, only the rising top rows are drawn at the bottom of the area.
  Settings.EffectSkip = 0;
  ASSERT_TRUE(FillSurface(frame, 0x402010));
  OpenPopupMenu();
  PopupMenu.slideStep = 1;
  DrawPopupMenu(1);
  int32_t h = (int32_t)PopupMenu.frames[0].height, v = PopupSlideHeight(1, h);
  EXPECT_EQ(GetPixel(frame, kPopupLeft + 100, kPopupTop + h - v - 1), ground);
  EXPECT_NE(GetPixel(frame, kPopupLeft + 100, kPopupTop + h - v + 1), ground);  // the menu's rim
}

// The disabled looks: item 1 without a quick save or under SaveLock, items 2 and 3 only under SaveLock.
TEST_P(PopupDraw, DisabledLooksFollowSaveLockAndTheQuickSave) {
  ASSERT_EQ(PlatformMakeDir((dir / "savedata").c_str()), 1);
  const struct {
    uint32_t saveLock;
    int quickSave;
    bool item1Off, items23Off;
  } cases[] = {{0, 0, true, false}, {0, 1, false, false}, {1, 1, true, true}, {1, 0, true, true}};
  for (const auto& c : cases) {
    std::string save99 = (dir / "savedata") + "/save99";
    if (c.quickSave)
      WriteBytes(save99, std::vector<uint8_t>(16, 0));
    else
      remove(save99.c_str());
    SaveLock = c.saveLock;
    ASSERT_TRUE(FillSurface(SlotSurface(0), 0x402010));
    OpenPopupMenu();
    DrawPopupMenu(1);
    const WipFrameRecord* f = PopupMenu.frames;
    EXPECT_EQ(Shows(kPopupFirstSlot + 8, f[8], kPopupLeft, kPopupTop), c.item1Off) << c.saveLock << c.quickSave;
    EXPECT_EQ(Shows(kPopupFirstSlot + 9, f[9], kPopupLeft, kPopupTop), c.items23Off) << c.saveLock << c.quickSave;
    EXPECT_EQ(Shows(kPopupFirstSlot + 10, f[10], kPopupLeft, kPopupTop), c.items23Off) << c.saveLock << c.quickSave;
  }
  SaveLock = 0;
}

// Under SaveLock the save and load items do nothing: no screen opens and the menu stays.
TEST_F(Popup, SaveAndLoadItemsAreRefusedUnderSaveLock) {
  SaveLock = 1;
  for (int item : {kPopupSave, kPopupLoad}) {
    OpenPopupMenu();
    PopupMenu.item = item;
    PopupMenuKeys(0, 1, 0);
    EXPECT_FALSE(SaveLoadScreenOpen()) << item;
    EXPECT_EQ(PopupMenu.open, 1u) << item;
  }
  SaveLock = 0;
  PopupMenuKeys(0, 1, 0);  // the load item again, unlocked
  EXPECT_TRUE(SaveLoadScreenOpen());
  EXPECT_EQ(PopupMenu.open, 0u);
  CloseSaveLoadScreen();
}

INSTANTIATE_TEST_SUITE_P(Depths, PopupDraw, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

// The frame update: the popup drawn after the message window (over it where they meet), and the yes/no
// dialog last, over the frame that goes to the back buffer.
TEST_F(Popup, FrameUpdateDrawsThePopupOverTheWindowAndTheDialogLast) {
  ResetStage();
  ASSERT_TRUE(CreateStageSurfaces());
  ASSERT_TRUE(FillSurface(SlotSurface((SlotId)TransitionState.shown), 0x402010));
  Settings.MsgPos[1] = 460;  // the window under the menu
  Message("\x82\xa0");
  RevealAll();
  OpenPopupMenu();
  PopupMenu.item = 4;
  ASSERT_EQ(OpenYesNoDialog(0, kAskQuit), 1);
  UpdateFrame(16, 1, 1000);
  EXPECT_TRUE(Shows(kPopupFirstSlot + 4, PopupMenu.frames[4], kPopupLeft, kPopupTop));
  EXPECT_TRUE(Shows(414, YesNoDialog.frames[1], kYesNoLeft, kYesNoTop));
  // Closed and not sliding: the menu is no longer drawn, and the window is what lay under it.
  PopupMenu.open = 0;
  CloseYesNoDialog();
  UpdateFrame(16, 1, 1016);
  EXPECT_FALSE(Shows(kPopupFirstSlot + 4, PopupMenu.frames[4], kPopupLeft, kPopupTop));
  int32_t x, y;
  ItemCentre(4, &x, &y);
  ASSERT_GE(y, 460);
  EXPECT_NE(GetPixel(SlotSurface(0), x, y), GetPixel(SlotSurface((SlotId)TransitionState.shown), x, y));
  ResetStage();
}

// The frame update with the mail panel and the menu both up: the panel is drawn after the menu (over it where
// they meet), so the picture the menu keeps from under itself holds no panel; while a mail image is shown
// and no transition runs, nothing of the message layer (the menu included) is drawn.
TEST_F(Popup, FrameUpdateDrawsTheMailPanelOverTheMenu) {
  ASSERT_EQ(InitMailScreens(), 1);
  ResetMailState();
  ResetStage();
  ASSERT_TRUE(CreateStageSurfaces());
  PlatformSurface* scene = SlotSurface((SlotId)TransitionState.shown);
  ASSERT_TRUE(FillSurface(scene, 0x402010));
  // A pixel both cover: the panel's bottom row in the middle, the menu's second row.
  const MailArtLayout& M = MailArt();
  const int32_t x = kMailPanelX + M.panelWidth / 2, y = kMailPanelY + M.panelHeight - 1;
  const int32_t menuW = (int32_t)PopupMenu.frames[0].width;
  ASSERT_EQ(y, kPopupTop + 1);
  ASSERT_GT(MailState.panelMask[(y - kMailPanelY) * M.panelWidth + (x - kMailPanelX)], 0);
  ASSERT_GT(PopupMenu.mask[(y - kPopupTop) * menuW + (x - kPopupLeft)], 0);
  OpenPopupMenu();
  SetMailPanelShown(1);
  UpdateFrame(16, 1, 1000);
  uint32_t both = GetPixel(SlotSurface(0), x, y);
  EXPECT_EQ(GetPixel(SlotSurface(kPopupUnderSlot), x - kPopupLeft, y - kPopupTop), GetPixel(scene, x, y));
  // The same as the panel drawn over a frame with the menu alone.
  SetMailPanelShown(0);
  UpdateFrame(16, 1, 1016);
  uint32_t menuOnly = GetPixel(SlotSurface(0), x, y);
  SetMailPanelShown(1);
  DrawMailPanel();
  EXPECT_EQ(GetPixel(SlotSurface(0), x, y), both);
  EXPECT_NE(both, menuOnly);
  // A mail image shown: the menu is not drawn; the panel still is.
  MailState.shown = 1;
  UpdateFrame(16, 1, 1032);
  int32_t cx, cy;
  ItemCentre(4, &cx, &cy);
  EXPECT_EQ(GetPixel(SlotSurface(0), cx, cy), GetPixel(scene, cx, cy));
  EXPECT_NE(GetPixel(SlotSurface(0), x, y), GetPixel(scene, x, y));
  ResetMailState();
  ReleaseMailScreens();
  ResetStage();
}

}  // namespace

namespace {

// The automatic advance waits while the popup menu or the yes/no dialog is open, or a quit is pending.
TEST_F(Popup, AutoAdvanceWaitsForTheMenuAndTheDialog) {
  Settings.AutoMsg = 0;
  SkipState.autoMode = 1;
  SkipState.autoClockStarted = 1;
  SkipState.autoClock = 0;
  auto waitingAfterTimers = [](uint32_t now) {
    MessageState.messageWaiting = MessageState.pending = 1;
    UpdateTimers(now);
    return MessageState.messageWaiting == 1;
  };
  OpenPopupMenu();
  EXPECT_TRUE(waitingAfterTimers(1000));
  PopupMenu.open = 0;
  ASSERT_EQ(OpenYesNoDialog(1, kAskTitle), 1);
  EXPECT_TRUE(waitingAfterTimers(2000));
  YesNoDialog.open = 0;
  YesNoDialog.quitPending = 1;
  EXPECT_TRUE(waitingAfterTimers(3000));
  YesNoDialog.quitPending = 0;
  EXPECT_FALSE(waitingAfterTimers(4000));
  SkipState.autoMode = 0;
  MessageState.messageWaiting = MessageState.pending = 0;
}

}  // namespace
