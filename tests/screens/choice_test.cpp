// The choice window: the slide's row positions and steps, the rows under the pointer, the highlight moved
// by keys, the rows drawn over the frame, and the CHOICE opcode that opens it.
#include <gtest/gtest.h>

#include "app/pointer.h"
#include "screens/backlog.h"
#include "screens/choice.h"
#include "tests/screens/screens.h"

namespace {

struct ChoiceWindowTest : WindowFolder {
  void SetUp() override {
    WindowFolder::SetUp();
    for (SlotId s : {1008, 1009}) ASSERT_TRUE(CreateSlotSurface(s, 388, 240));
    ASSERT_EQ(LoadChoiceWindowArt(), 1);
    BacklogClear();
  }
  void TearDown() override {
    FreeChoiceWindowArt();
    ChoiceSlide = ChoiceSlideRecord{};
    WindowFolder::TearDown();
  }
  static void Options(std::initializer_list<const char*> texts) {
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
    for (const char* t : texts) snprintf(ChoiceBlock.options[ChoiceBlock.count++].text, 1024, "%s", t);
    ChoiceBlock.active = ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
  }
  // Pixels of slot 0 inside the rectangle that differ from `fill`.
  static int Changed(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t fill) {
    PlatformSurface* s = SlotSurface(0);
    int n = 0;
    for (int32_t y = t; y < b; y++)
      for (int32_t x = l; x < r; x++) n += GetPixel(s, x, y) != fill;
    return n;
  }
  static uint32_t Fill() {
    FillSurface(SlotSurface(0), 0);
    return GetPixel(SlotSurface(0), 0, 0);
  }
};

TEST(ChoiceSlideRows, PositionsBySideAndDirection) {
  EXPECT_EQ(ChoiceSlideRowX(0, 1, 1), -344);
  EXPECT_EQ(ChoiceSlideRowX(0, 10, 1), 16);
  EXPECT_EQ(ChoiceSlideRowX(1, 1, 1), 760);
  EXPECT_EQ(ChoiceSlideRowX(1, 10, 1), 400);
  EXPECT_EQ(ChoiceSlideRowX(2, 5, 1), -184);
  EXPECT_EQ(ChoiceSlideRowX(3, 5, 1), 600);
  // Sliding out runs the same places backwards.
  EXPECT_EQ(ChoiceSlideRowX(0, 1, 0), ChoiceSlideRowX(0, 9, 1));
  EXPECT_EQ(ChoiceSlideRowX(1, 10, 0), 800);
  EXPECT_EQ(ChoiceSlideRowX(0, 10, 0), -384);
}

TEST_F(ChoiceWindowTest, SlideStepsByTicksAndIsSkippedBySettingsAndSkipModes) {
  Options({"one", "two"});
  Settings.EffectSkip = 0;
  StartChoiceSlideIn();
  ASSERT_EQ(ChoiceSlide.active, 1u);
  std::vector<int32_t> steps;
  while (ChoiceSlide.active && steps.size() < 20) {
    steps.push_back(ChoiceSlide.step);
    uint32_t fill = Fill();
    DrawChoiceWindow(3);
    // While sliding, row 0 is drawn at its place of this step and the composed window is not shown.
    int32_t x = ChoiceSlideRowX(0, steps.back(), 1);
    if (x >= 0) {
      EXPECT_GT(Changed(x, 180, x + 384, 221, fill), 0) << steps.back();
    }
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{1, 4, 7, 10}));
  StartChoiceSlideOut();
  EXPECT_EQ(ChoiceSlide.direction, 0u);
  EXPECT_EQ(ChoiceSlide.active, 1u);
  Settings.EffectSkip = 1;
  ChoiceSlide = ChoiceSlideRecord{};
  StartChoiceSlideIn();
  StartChoiceSlideOut();
  EXPECT_EQ(ChoiceSlide.active, 0u);
  Settings.EffectSkip = 0;
  MessageState.readSkip = 1;
  StartChoiceSlideIn();
  EXPECT_EQ(ChoiceSlide.active, 0u);
  MessageState.readSkip = 0;
}

TEST_F(ChoiceWindowTest, RowsUnderThePointer) {
  Options({"a", "b", "c"});
  const struct {
    int32_t x, y, row;
  } cases[] = {
      {208, 180, 0},  {591, 220, 0},  {592, 200, -1}, {207, 200, -1}, {300, 221, -1}, {300, 240, -1},
      {300, 241, 1},  {300, 302, 2},  {300, 342, 2},  {300, 363, -1}, {300, 380, -1},  // no row 3
      {-100000, 200, -1}, {300, 2000000000, -1}, {INT32_MIN, INT32_MIN, -1}, {INT32_MAX, INT32_MAX, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ChoiceRowAt(c.x, c.y), c.row) << c.x << "," << c.y;
  ChoiceHoverAt(300, 250);
  EXPECT_EQ(ChoiceHighlighted(), 1);
  ChoiceBlock.redrawRows = 0;
  ChoiceHoverAt(300, 255);
  EXPECT_EQ(ChoiceBlock.redrawRows, 0u);  // the same row: nothing to redraw
  ChoiceHoverAt(-5000, 99999);
  EXPECT_EQ(ChoiceHighlighted(), -1);
  EXPECT_EQ(ChoiceBlock.redrawRows, 1u);
  ChoiceBlock.active = 0;
  EXPECT_EQ(ChoiceRowAt(300, 200), -1);
}

TEST_F(ChoiceWindowTest, KeysMoveTheHighlightAndStopAtTheEnds) {
  Options({"a", "b", "c"});
  ChoiceHighlightNext();  // none highlighted: the first
  EXPECT_EQ(ChoiceHighlighted(), 0);
  ChoiceHighlightNext();
  ChoiceHighlightNext();
  EXPECT_EQ(ChoiceHighlighted(), 2);
  ChoiceBlock.redrawRows = 0;
  ChoiceHighlightNext();  // the last stays, without a redraw
  EXPECT_EQ(ChoiceHighlighted(), 2);
  EXPECT_EQ(ChoiceBlock.redrawRows, 0u);
  ChoiceHighlightPrevious();
  EXPECT_EQ(ChoiceHighlighted(), 1);
  EXPECT_EQ(ChoiceBlock.redrawRows, 1u);
  ChoiceHighlightPrevious();
  ChoiceBlock.redrawRows = 0;
  ChoiceHighlightPrevious();  // the first stays
  EXPECT_EQ(ChoiceHighlighted(), 0);
  EXPECT_EQ(ChoiceBlock.redrawRows, 0u);
  for (auto& o : ChoiceBlock.options) o.hovered = 0;
  ChoiceHighlightPrevious();  // none highlighted: the first
  EXPECT_EQ(ChoiceHighlighted(), 0);
}

TEST_F(ChoiceWindowTest, RowsAreDrawnWithTheHoveredOneApartAndLongTextsClipped) {
  Options({"left", "right"});
  Settings.EffectSkip = 1;
  uint32_t fill = Fill();
  DrawChoiceWindow(1);
  EXPECT_EQ(ChoiceBlock.redrawRows, 0u);
  int row0 = Changed(208, 180, 592, 221, fill), row1 = Changed(208, 241, 592, 282, fill);
  EXPECT_GT(row0, 384 * 41 / 2);
  EXPECT_GT(row1, 384 * 41 / 2);
  EXPECT_EQ(Changed(208, 302, 592, 343, fill), 0);  // no third row
  EXPECT_EQ(Changed(0, 0, 800, 170, fill), 0);      // nothing above the window
  // Hovering option 1 redraws its row in the other picture, shifted by 3 pixels.
  PlatformSurface* s = SlotSurface(0);
  uint32_t before = GetPixel(s, 400, 243);
  ChoiceHoverAt(400, 250);
  Fill();
  DrawChoiceWindow(1);
  EXPECT_NE(GetPixel(s, 400, 243), before);
  // Options far too long for a row, and texts in the window's own colour table: drawn inside the surfaces.
  std::string longText(900, 'W');
  Options({longText.c_str(), "\x82\xa0\x82\xa0", "x", longText.c_str()});
  ChoiceBlock.options[3].readId = 9;
  MarkTextRead(9);
  ChoiceBlock.options[1].readId = 60000;  // outside the read-text table: unread
  fill = Fill();
  DrawChoiceWindow(1);
  EXPECT_GT(Changed(208, 363, 592, 404, fill), 0);
  GlyphTextMode = 0;  // the plain path keys its text surface onto the rows
  ChoiceBlock.redrawRows = 1;
  DrawChoiceWindow(1);
  EXPECT_EQ(ChoiceBlock.redrawRows, 0u);
}

TEST_F(ChoiceWindowTest, TheQuestionIsTheNewestBacklogMessageAndHidingHidesAll) {
  Settings.EffectSkip = 1;
  Message("Which way?", "Alder");
  BacklogRecordMessage(0);
  Options({"left", "right"});
  uint32_t fill = Fill();
  DrawChoiceWindow(1);
  EXPECT_EQ(ChoiceBlock.redrawQuestion, 0u);
  EXPECT_GT(Changed(0, 0, 800, 140, fill), 800 * 140 / 2);  // the window at MsgPos (0, 0)
  MessageState.windowHidden = 1;
  ChoiceBlock.redrawRows = ChoiceBlock.redrawQuestion = 1;
  fill = Fill();
  DrawChoiceWindow(1);
  EXPECT_EQ(Changed(0, 0, 800, 600, fill), 0);
  // A slide that runs still draws its rows.
  Settings.EffectSkip = 0;
  StartChoiceSlideOut();
  DrawChoiceWindow(1);
  EXPECT_GT(Changed(0, 180, 800, 221, fill), 0);
  MessageState.windowHidden = 0;
}

// The question is composed in slot 1: the window frame blended over the scene under the window (where the
// frame's mask is clear, the scene shows through; nothing of what slot 1 held before), the message window's
// base in slot 3 untouched; its text is laid out as the window lays it out (a backslash escape cut at the
// line's end keeps its backslash on the line).
TEST_F(ChoiceWindowTest, TheQuestionIsComposedOverTheSceneAndLeavesTheWindowBase) {
  Settings.EffectSkip = 1;
  std::string text = std::string(43, 'a') + "\\kb";
  Message(text.c_str(), "Alder");
  BacklogRecordMessage(0);
  Options({"left", "right"});
  ASSERT_TRUE(FillSurface(SlotSurface(0), 0x00102030));
  ASSERT_TRUE(FillSurface(SlotSurface(1), 0x00A0B0C0));
  ASSERT_TRUE(FillSurface(SlotSurface(3), 0x00405060));
  uint32_t scene = GetPixel(SlotSurface(0), 0, 0);
  std::vector<unsigned char> base = Snapshot(SlotSurface(3));
  ASSERT_EQ(MsgWindowSkin.windowMask[0], 0);  // the frame's corner is clear
  DrawChoiceWindow(1);
  EXPECT_TRUE(Snapshot(SlotSurface(3)) == base) << "the window base in slot 3 is left alone";
  EXPECT_EQ(GetPixel(SlotSurface(1), 0, 0), scene);
  EXPECT_EQ(GetPixel(SlotSurface(0), 0, 0), scene);  // the window at MsgPos (0, 0)
  int32_t rim = 5 * 800 + 400;  // on the frame's opaque rim: the frame's own pixel
  ASSERT_EQ(MsgWindowSkin.windowMask[rim], 255);
  EXPECT_EQ(GetPixel(SlotSurface(1), 400, 5), GetPixel(SlotSurface(716), 400, 5));
  // Ink in the last cell of line 0 (the backslash) and in the first of line 1 ("k").
  auto inked = [](int32_t x0, int32_t y0) {
    for (int32_t y = y0; y < y0 + 26; y++)
      for (int32_t x = x0; x < x0 + 10; x++)
        if (MsgWindowSkin.textLayer[y * 800 + x]) return true;
    return false;
  };
  EXPECT_TRUE(inked(156 + 430, 52));
  EXPECT_TRUE(inked(156, 78));
}

// CHOICE from a script: the block, a variable operand read when the options are built, the wait, the take.
struct ChoiceOpcode : ChoiceWindowTest {};

TEST_F(ChoiceOpcode, BuildsTheBlockWaitsAndTheTakenOptionActs) {
  Settings.EffectSkip = 1;
  WriteLoose("CH", "VAR 1, 5, 0, 42\n"
                   "MSG 3, 0, \"Pick\"\n"
                   "CHOICE 7 \"Add\" var 2, 1000, 1, 5 | 8 \"Jump\" goto b\n"
                   "VAR 1, 1001, 0, 1\nWAIT\nEND\n"
                   "b: VAR 1, 1001, 0, 2\nWAIT\nEND\n");
  ASSERT_EQ(LoadScript(nullptr, "CH"), 1);
  ASSERT_EQ(RunScript(0, 0), 1);
  RevealAll();
  ReleaseWaitingMessage();
  MessageState.skip = 1;  // CHOICE ends the skip modes
  ASSERT_EQ(RunScript(0, 0), 1);
  ASSERT_EQ(ChoiceBlock.active, 1u);
  EXPECT_EQ(MessageState.skip, 0u);
  EXPECT_EQ(ChoiceBlock.count, 2u);
  EXPECT_EQ(ChoiceBlock.options[0].operand, 42);  // var 5, read now
  EXPECT_STREQ(ChoiceBlock.options[1].text, "Jump");
  EXPECT_EQ(CursorGlide.active, 1u);
  EXPECT_EQ(CursorGlide.toX, 400);
  EXPECT_EQ(CursorGlide.toY, 200);
  ScriptVariables[5] = 0;
  ASSERT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1001], 0);  // it waits
  ASSERT_EQ(TakeChoice(0), 1);
  EXPECT_EQ(ChoiceBlock.active, 0u);
  EXPECT_EQ(ScriptVariables[1000], 42);
  EXPECT_EQ(IsTextRead(1, 7), 1);
  EXPECT_EQ(BacklogRing.entries[BacklogNewestIndex()].isChoice, 1u);
  ASSERT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1001], 1);
  EXPECT_EQ(TakeChoice(0), 0);  // nothing to take any more
  CursorGlide = CursorGlideRecord{};
}

// CHOICE glides the pointer towards the options for the player on the mouse; reading with the keys, no glide
// starts (it would wait and take the pointer at the next touch of the mouse).
TEST_F(ChoiceOpcode, TheGlideTowardsTheOptionsIsForThePlayerOnTheMouse) {
  Settings.EffectSkip = 1;
  WriteLoose("CH", "CHOICE 7 \"Left\" goto b | 8 \"Right\" goto b\nb: WAIT\nEND\n");
  for (uint32_t mouseInUse : {1u, 0u}) {
    CursorGlide = CursorGlideRecord{};
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);  // the last row's choice would hold the script
    MouseInUse = mouseInUse;
    ASSERT_EQ(LoadScript(nullptr, "CH"), 1);
    ASSERT_EQ(RunScript((int)mouseInUse, 0), 1);
    ASSERT_EQ(ChoiceBlock.active, 1u);
    EXPECT_EQ(CursorGlide.active, mouseInUse) << mouseInUse;
  }
  MouseInUse = 1;
  CursorGlide = CursorGlideRecord{};
  memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
}

TEST_F(ChoiceOpcode, AVariableOperandOutsideTheTableIsAFatalScriptError) {
  WriteLoose("CH", "CHOICE 7 \"Add\" var 2, 1000, 1, 3000\nEND\n");
  ASSERT_EQ(LoadScript(nullptr, "CH"), 1);
  EXPECT_EQ(RunScript(0, 0), 0);
  EXPECT_EQ(ScriptHalted(), 1);
  CursorGlide = CursorGlideRecord{};
}

}  // namespace
