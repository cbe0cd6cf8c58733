// The yes/no dialog: opening and its refusals, the answers by key, pad and pointer, the zoom-and-fade, the
// drawing at every depth, and what each confirmed action does.
#include "screens/yesno.h"

#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "display/loaders.h"
#include "tests/screens/screens.h"
#include "tools/lib/wipwrite.h"

namespace {

struct YesNo : WindowFolder {
  void SetUp() override {
    WindowFolder::SetUp();
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    memset(&CursorGlide, 0, sizeof CursorGlide);
    MouseInUse = 1;  // the pointer glides only for the player on the mouse
    CursorX = 100, CursorY = 50;
  }
  void TearDown() override {
    MouseInUse = 1;
    FreeYesNoDialog();
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    WindowFolder::TearDown();
  }
  // Replaces CHIP.ARC's entry `name` with `file` (no entry when `file` is empty).
  void ReplaceChipEntry(const std::string& name, const std::vector<unsigned char>& file) {
    std::vector<ArcInputFile> art;
    std::string error;
    ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
    std::vector<ArcInputFile> kept;
    for (ArcInputFile& f : art)
      if (f.name != name) kept.push_back(f);
    if (!file.empty()) kept.push_back({name, file});
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), kept, &error)) << error;
  }
};

InputState Keys(uint32_t pressed, uint32_t held = 0) { return {held | pressed, pressed, 0}; }
uint32_t Key(int bit) { return 1u << bit; }
uint32_t PadButton(int n) { return 1u << (kPadBitButton0 + n); }

TEST_F(YesNo, OpensWithItsPicturesAndClosesAtOnceUnderEffectSkip) {
  ASSERT_EQ(OpenYesNoDialog(0, kAskQuit), 1);
  EXPECT_EQ(YesNoDialog.open, 1u);
  EXPECT_EQ(YesNoDialog.answer, 0);
  EXPECT_EQ(YesNoDialog.frameCount, 3u);
  EXPECT_EQ(YesNoDialog.fadeActive, 0u);  // EffectSkip: no zoom
  for (SlotId s : {413, 414, 415}) EXPECT_NE(SlotSurface(s), nullptr) << s;
  EXPECT_NE(YesNoDialog.mask, nullptr);
  EXPECT_NE(YesNoDialog.hitMap, nullptr);
  CloseYesNoDialog();
  EXPECT_EQ(YesNoDialog.open, 0u);
  EXPECT_EQ(YesNoDialog.finished, 1u);
  for (SlotId s : {413, 414, 415}) {
    EXPECT_EQ(SlotSurface(s), nullptr) << s;
    EXPECT_EQ(SlotSizes[s].width, 0u) << s;
  }
  EXPECT_EQ(YesNoDialog.mask, nullptr);
  EXPECT_EQ(YesNoDialog.hitMap, nullptr);
}

// Each key or pad input from a starting answer: the answer after it, whether the dialog closed, and whether
// the pass ends without tracking the direction keys.
TEST_F(YesNo, KeysAndPadMoveConfirmAndCancelWithTheNarrowerCancel) {
  struct Case {
    const char* what;
    int32_t start;
    InputState keyboard, pad;
    int32_t answer;
    bool closed, skipsTracking;
  } cases[] = {
      {"Escape answers no", 0, Keys(Key(kKeyBitEscape)), {}, 1, true, true},
      {"numeric-pad 0 answers no", -1, Keys(Key(kKeyBitPad0)), {}, 1, true, true},
      {"pad button 3 answers no", 0, {}, Keys(PadButton(3)), 1, true, true},
      {"Space does nothing", 0, Keys(Key(kKeyBitSpace)), {}, 0, false, false},
      {"pad button 1 does nothing", 0, {}, Keys(PadButton(1)), 0, false, false},
      {"Up from none selects yes", -1, Keys(Key(kKeyBitUp)), {}, 0, false, false},
      {"Right from none selects yes", -1, Keys(Key(kKeyBitRight)), {}, 0, false, false},
      {"Right from yes selects no", 0, Keys(Key(kKeyBitRight)), {}, 1, false, false},
      {"Down stays on no", 1, Keys(Key(kKeyBitDown)), {}, 1, false, false},
      {"Left from no selects yes", 1, Keys(Key(kKeyBitLeft)), {}, 0, false, false},
      {"pad left from no selects yes", 1, {}, Keys(1u << kPadBitLeft), 0, false, false},
      {"pad down from yes selects no", 0, {}, Keys(1u << kPadBitDown), 1, false, false},
      {"numeric-pad 8 held selects yes", 1, Keys(0, Key(kKeyBitPad8)), {}, 0, false, false},
      {"numeric-pad 6 held selects no", 0, Keys(0, Key(kKeyBitPad6)), {}, 1, false, false},
      {"a held arrow does not repeat", 0, Keys(0, Key(kKeyBitRight)), {}, 0, false, false},
      {"Return without an answer stays", -1, Keys(Key(kKeyBitReturn)), {}, -1, false, false},
      {"Return on yes closes", 0, Keys(Key(kKeyBitReturn)), {}, 0, true, false},
      {"pad button 0 on no closes", 1, {}, Keys(PadButton(0)), 1, true, false},
      {"Right then Return closes on no", 0, Keys(Key(kKeyBitRight) | Key(kKeyBitReturn)), {}, 1, true, false},
  };
  for (const Case& c : cases) {
    FreeYesNoDialog();
    ASSERT_EQ(OpenYesNoDialog(c.start, kAskTitle), 1) << c.what;
    YesNoDialog.finished = 0;
    YesNoDialog.redraw = 0;
    int skip = YesNoDialogKeys(&c.keyboard, &c.pad);
    EXPECT_EQ(YesNoDialog.answer, c.answer) << c.what;
    EXPECT_EQ(YesNoDialog.open == 0, c.closed) << c.what;
    EXPECT_EQ(YesNoDialog.finished == 1, c.closed) << c.what;
    EXPECT_EQ(skip == 1, c.skipsTracking) << c.what;
    if (!c.closed) {
      EXPECT_EQ(YesNoDialog.redraw == 1, c.answer != c.start) << c.what;
    }
  }
}

TEST_F(YesNo, PointerHoverFollowsTheButtonsAndAClickClosesOnlyOnAnAnswer) {
  ASSERT_EQ(AskYesNo(kAskQuit, 1, 0), 1);
  EXPECT_EQ(YesNoDialog.answer, -1);  // a mouse-opened dialog shows neither button
  // The pointer glides onto the dialog.
  EXPECT_EQ(CursorGlide.active, 1u);
  EXPECT_EQ(CursorGlide.toX, kYesNoGlideX);
  EXPECT_EQ(CursorGlide.toY, kYesNoGlideY);
  YesNoDialogLeftClick();
  EXPECT_EQ(YesNoDialog.open, 1u);  // nothing highlighted: the click does nothing
  int32_t x, y;
  YesNoButtonCentre(0, &x, &y);
  YesNoDialogHover(x, y);
  EXPECT_EQ(YesNoDialog.answer, 0);
  EXPECT_EQ(YesNoDialog.redraw, 1u);
  YesNoButtonCentre(1, &x, &y);
  YesNoDialogHover(x, y);
  EXPECT_EQ(YesNoDialog.answer, 1);
  YesNoDialogHover(kYesNoLeft + 5, kYesNoTop + 5);  // on the dialog, off the buttons
  EXPECT_EQ(YesNoDialog.answer, -1);
  YesNoDialogHover(10, 10);
  EXPECT_EQ(YesNoDialog.answer, -1);
  YesNoButtonCentre(1, &x, &y);
  YesNoDialogHover(x, y);
  YesNoDialogLeftClick();
  EXPECT_EQ(YesNoDialog.open, 0u);
  EXPECT_EQ(YesNoDialog.answer, 1);
}

TEST_F(YesNo, HitTestEdgesAndBytesThatAreNoButton) {
  ASSERT_EQ(OpenYesNoDialog(-1, kAskQuit), 1);
  int32_t w = (int32_t)YesNoDialog.frames[0].width, h = (int32_t)YesNoDialog.frames[0].height;
  const WipFrameRecord& yes = YesNoDialog.frames[1];
  int32_t x = kYesNoLeft + yes.x, y = kYesNoTop + yes.y;
  EXPECT_EQ(HitTestYesNoDialog(x, y), 0);
  EXPECT_EQ(HitTestYesNoDialog(x - 1, y), -1);
  EXPECT_EQ(HitTestYesNoDialog(kYesNoLeft + w, kYesNoTop + h - 1), -1);  // right of the dialog
  EXPECT_EQ(HitTestYesNoDialog(kYesNoLeft, kYesNoTop - 1), -1);
  // A hit-map byte beyond the two buttons answers nothing (it would pick a frame that is no button).
  YesNoDialog.hitMap[(size_t)yes.y * w + yes.x] = 7;
  EXPECT_EQ(HitTestYesNoDialog(x, y), -1);
  FreeYesNoDialog();
  EXPECT_EQ(HitTestYesNoDialog(x + 1, y), -1);  // no hit map: nothing
}

TEST_F(YesNo, RefusesBadPicturesAndDropsThePendingAction) {
  // Too many frames for the table of 101.
  std::vector<WipFrameData> frames(102);
  for (auto& f : frames) f.width = f.height = 1, f.pixels.assign(3, 0);
  std::vector<unsigned char> many;
  std::string error;
  ASSERT_TRUE(BuildWipFile(24, frames, &many, &error)) << error;
  ReplaceChipEntry("yesno3.wip", many);
  EXPECT_EQ(AskYesNo(kAskQuit, 0, 0), 0);
  EXPECT_EQ(YesNoDialog.open, 0u);
  EXPECT_EQ(YesNoDialog.quitPending, 0u);
  for (SlotId s = 413; s <= 513; s++) ASSERT_EQ(SlotSurface(s), nullptr) << s;
  // A hit map of another size than the dialog.
  std::vector<WipFrameData> small(1);
  small[0].width = small[0].height = 4;
  small[0].pixels.assign(16, 1);
  small[0].palette = GreyWipPalette();
  std::vector<unsigned char> hit;
  ASSERT_TRUE(BuildWipFile(8, small, &hit, &error)) << error;
  ReplaceChipEntry("yesnoip.msk", hit);
  EXPECT_EQ(AskOverwriteSave(1), 0);
  EXPECT_EQ(YesNoDialog.overwritePending, 0u);
  EXPECT_EQ(YesNoDialog.glideBack, 0u);
  EXPECT_EQ(YesNoDialog.mask, nullptr);
  for (SlotId s = 413; s <= 415; s++) EXPECT_EQ(SlotSurface(s), nullptr) << s;
  // A missing picture.
  ReplaceChipEntry("yesno2.wip", {});
  EXPECT_EQ(OpenYesNoDialog(0, kAskTitle), 0);
  EXPECT_EQ(OpenYesNoDialog(0, 4), 0);  // no such question
}

// What a finished dialog does on the next pass: a "no" keeps the game, a "yes" to quit requests the close,
// and an action whose dialog never opened does not run on a later "yes".
TEST_F(YesNo, ConfirmedActions) {
  ASSERT_EQ(AskYesNo(kAskQuit, 0, 0), 1);
  YesNoDialog.answer = 1;
  CloseYesNoDialog();
  RunConfirmedAction();
  EXPECT_FALSE(CloseMessagePending());
  EXPECT_EQ(YesNoDialog.quitPending, 0u);
  EXPECT_EQ(YesNoDialog.finished, 0u);

  ASSERT_EQ(AskYesNo(kAskQuit, 0, 0), 1);
  InputState escape = Keys(Key(kKeyBitEscape)), none{};
  YesNoDialogKeys(&escape, &none);
  RunConfirmedAction();
  EXPECT_FALSE(CloseMessagePending());

  ASSERT_EQ(AskYesNo(kAskQuit, 0, 0), 1);
  InputState ret = Keys(Key(kKeyBitReturn));
  YesNoDialogKeys(&ret, &none);
  EXPECT_FALSE(CloseMessagePending());  // the action waits for the next pass
  RunConfirmedAction();
  EXPECT_TRUE(CloseMessagePending());
  TakeCloseMessage();
  RunConfirmedAction();  // consumed: nothing again
  EXPECT_FALSE(CloseMessagePending());

  // The quit question cannot be shown; the player then answers yes to the title question.
  WriteLoose("title", "start:\nWAIT\nGOTO start");  // the title script the return loads
  ReplaceChipEntry("yesno3.wip", {});
  EXPECT_EQ(AskYesNo(kAskQuit, 0, 0), 0);
  ASSERT_EQ(AskYesNo(kAskTitle, 0, 0), 1);
  YesNoDialogKeys(&ret, &none);
  RunConfirmedAction();
  EXPECT_FALSE(CloseMessagePending());
  EXPECT_EQ(YesNoDialog.titlePending, 0u);
  EXPECT_EQ(YesNoDialog.quitPending, 0u);
}

// The overwrite question asked by a click glides the pointer onto the dialog; the pointer goes back to
// where it was clicked after a "yes" given with the mouse only. A "no" leaves it, and an answer from the keys
// starts no glide (the keys are in use: no glide waits for the mouse).
TEST_F(YesNo, OverwriteAskedByAClickGlidesThePointerBackOnlyAfterAYesByTheMouse) {
  InputState none{};
  const struct {
    const char* what;
    InputState keys;  // answered by these keys, or else by a click on the button `clickOn`
    int32_t clickOn;
    bool glidesBack;
  } cases[] = {
      {"yes by a click", {}, 0, true},
      {"no by a click", {}, 1, false},
      {"no by Escape", Keys(Key(kKeyBitEscape)), -1, false},
      {"yes by Left and Return", Keys(Key(kKeyBitLeft) | Key(kKeyBitReturn)), -1, false},
  };
  for (const auto& c : cases) {
    memset(&CursorGlide, 0, sizeof CursorGlide);
    MouseInUse = 1;  // the question is asked by a click
    CursorX = 100, CursorY = 50;
    ASSERT_EQ(AskOverwriteSave(1), 1) << c.what;
    EXPECT_EQ(YesNoDialog.overwritePending, 1u);
    EXPECT_EQ(YesNoDialog.glideBack, 1u);
    EXPECT_EQ(CursorGlide.active, 1u);
    EXPECT_EQ(CursorGlide.fromX, 100);
    CursorGlide.active = 0;
    CursorX = kYesNoGlideX, CursorY = kYesNoGlideY;  // the glide landed
    if (c.clickOn >= 0) {
      int32_t x, y;
      YesNoButtonCentre(c.clickOn, &x, &y);
      YesNoDialogHover(x, y);
      YesNoDialogLeftClick();
    } else {
      MouseInUse = 0;  // what a key press does to the pointer mode
      YesNoDialogKeys(&c.keys, &none);
    }
    ASSERT_EQ(YesNoDialog.finished, 1u) << c.what;
    RunConfirmedAction();
    EXPECT_EQ(YesNoDialog.overwritePending, 0u) << c.what;
    EXPECT_EQ(YesNoDialog.glideBack, 0u) << c.what;
    EXPECT_EQ(CursorGlide.active == 1, c.glidesBack) << c.what;
    if (c.glidesBack) {
      EXPECT_EQ(CursorGlide.toX, 100);
      EXPECT_EQ(CursorGlide.toY, 50);
      EXPECT_EQ(CursorGlide.duration, (uint32_t)kYesNoGlideMs);
    }
  }
  // From the keyboard: yes preselected, no glide either way (not even with the mouse mode left on).
  memset(&CursorGlide, 0, sizeof CursorGlide);
  MouseInUse = 1;
  ASSERT_EQ(AskOverwriteSave(0), 1);
  EXPECT_EQ(YesNoDialog.answer, 0);
  EXPECT_EQ(YesNoDialog.glideBack, 0u);
  EXPECT_EQ(CursorGlide.active, 0u);
}

TEST(YesNoFade, ScaledSizes) {
  int32_t sw, sh;
  EXPECT_DOUBLE_EQ(YesNoFadeScale(1, 1, 320, 180, &sw, &sh), 0.1);
  EXPECT_EQ(sw, 32);
  EXPECT_EQ(sh, 18);
  YesNoFadeScale(10, 1, 320, 180, &sw, &sh);
  EXPECT_EQ(sw, 320);
  EXPECT_EQ(sh, 180);
  YesNoFadeScale(3, 0, 320, 180, &sw, &sh);
  EXPECT_EQ(sw, 224);
  EXPECT_EQ(sh, 125);
  YesNoFadeScale(10, 0, 320, 180, &sw, &sh);
  EXPECT_EQ(sw, 0);
  EXPECT_EQ(sh, 0);
}

TEST_F(YesNo, FadesInAndOutInTenStepsAndAYesToQuitSkipsTheFadeOut) {
  Settings.EffectSkip = 0;
  ASSERT_EQ(OpenYesNoDialog(-1, kAskTitle), 1);
  EXPECT_EQ(YesNoDialog.fadeActive, 1u);
  EXPECT_EQ(YesNoDialog.fadeDirection, 1u);
  std::vector<int32_t> steps;
  while (YesNoDialog.fadeActive && steps.size() < 20) {
    steps.push_back(YesNoDialog.fadeStep);
    DrawYesNoDialog(3);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 4, 7, 10}));
  EXPECT_EQ(SlotSurface(6), nullptr);  // the work surface goes after each step
  EXPECT_EQ(YesNoDialog.open, 1u);
  // A fade-out landing exactly on step 10 (its size 0) still ends and frees the dialog.
  YesNoDialog.answer = 1;
  CloseYesNoDialog();
  EXPECT_EQ(YesNoDialog.fadeActive, 1u);
  EXPECT_NE(SlotSurface(413), nullptr);  // still drawn while it fades
  EXPECT_EQ(StepYesNoDialogFade(9), 1);
  EXPECT_EQ(YesNoDialog.fadeStep, 10);
  EXPECT_EQ(StepYesNoDialogFade(1), 1);
  EXPECT_EQ(YesNoDialog.fadeActive, 0u);
  EXPECT_EQ(SlotSurface(413), nullptr);
  EXPECT_EQ(YesNoDialog.mask, nullptr);
  EXPECT_EQ(StepYesNoDialogFade(1), 0);  // nothing left to fade
  // Quit answered yes: freed at once.
  ASSERT_EQ(OpenYesNoDialog(0, kAskQuit), 1);
  CloseYesNoDialog();
  EXPECT_EQ(YesNoDialog.fadeActive, 0u);
  EXPECT_EQ(SlotSurface(413), nullptr);
  // A dialog opened while an old one fades out takes its slots and starts its own fade.
  ASSERT_EQ(OpenYesNoDialog(1, kAskTitle), 1);
  CloseYesNoDialog();
  StepYesNoDialogFade(2);
  ASSERT_EQ(OpenYesNoDialog(1, kAskQuit), 1);
  EXPECT_EQ(YesNoDialog.fadeDirection, 1u);
  EXPECT_EQ(YesNoDialog.fadeStep, 1);
  EXPECT_EQ(YesNoDialog.open, 1u);
}

// The dialog over slot 0: frame 1 blended through its mask at (240, 210), the highlighted button copied
// opaquely at its place; the frame around it untouched. At every depth.
struct YesNoDraw : YesNo, ::testing::WithParamInterface<int> {
  void SetUp() override {
    WindowFolder::SetUpAt(kTestFormats[GetParam()]);
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
  }
};

TEST_P(YesNoDraw, DialogAndHighlightedButton) {
  ASSERT_EQ(OpenYesNoDialog(1, kAskQuit), 1);
  PlatformSurface* frame = SlotSurface(0);
  ASSERT_TRUE(FillSurface(frame, 0x402010));
  uint32_t ground = GetPixel(frame, 10, 10);
  DrawYesNoDialog(1);
  EXPECT_EQ(YesNoDialog.redraw, 0u);
  EXPECT_EQ(GetPixel(frame, kYesNoLeft - 1, kYesNoTop), ground);
  const WipFrameRecord& no = YesNoDialog.frames[2];
  int32_t x = no.x + (int32_t)no.width / 2, y = no.y + 3;
  EXPECT_EQ(GetPixel(frame, kYesNoLeft + x, kYesNoTop + y), GetPixel(SlotSurface(415), x - no.x, y - no.y));
  // The yes button shows frame 1's own look (its mask is opaque there).
  const WipFrameRecord& yes = YesNoDialog.frames[1];
  x = yes.x + (int32_t)yes.width / 2;
  EXPECT_EQ(GetPixel(frame, kYesNoLeft + x, kYesNoTop + y), GetPixel(SlotSurface(413), x, y));
  EXPECT_NE(GetPixel(SlotSurface(413), x, y), GetPixel(SlotSurface(414), x - yes.x, y - yes.y));
  // A fade step draws at every depth too.
  Settings.EffectSkip = 0;
  ASSERT_EQ(OpenYesNoDialog(1, kAskQuit), 1);
  ASSERT_TRUE(FillSurface(frame, 0xFFFFFF));
  uint32_t white = GetPixel(frame, 10, 10);
  YesNoDialog.fadeStep = 8;
  EXPECT_EQ(StepYesNoDialogFade(5), 1);
  EXPECT_NE(GetPixel(frame, 400, 300), white);  // the centre of the grown dialog
  EXPECT_EQ(GetPixel(frame, kYesNoLeft + 2, kYesNoTop + 2), white);
}

INSTANTIATE_TEST_SUITE_P(Depths, YesNoDraw, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

}  // namespace

namespace {

using YesNoScript = YesNo;

// The script waits while the dialog is open (its fade-out does not hold it).
TEST_F(YesNoScript, TheInterpreterWaitsWhileTheDialogIsOpen) {
  WriteArchive({{"START", "VAR 1, 2, 0, 1\nWAIT\nEND"}});
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  ASSERT_EQ(OpenYesNoDialog(0, kAskQuit), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[2], 0);
  Settings.EffectSkip = 0;
  YesNoDialog.answer = 1;
  CloseYesNoDialog();
  ASSERT_EQ(YesNoDialog.fadeActive, 1u);
  RunScript(0, 0);
  EXPECT_EQ(ScriptVariables[2], 1);
}

}  // namespace
