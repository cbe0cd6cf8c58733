// The full-screen text page: its line layout (names, wraps, "\n", three lines a message, the page's last
// line), a new page, the darkening's steps and the mode switch, the page rebuilt from the backlog against the
// live page at every depth, the save block, and the opcodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/interface.h"
#include "display/pixelformat.h"
#include "script/savegame.h"
#include "script/savehooks.h"
#include "screens/novelpage.h"
#include "tests/screens/screens.h"

namespace {

enum { kGuard = 64 };

// The window's folder with the page's surfaces and its coverage layer (between guard bytes), the mode on.
struct PageFolder : WindowFolder {
  std::vector<uint8_t> layerBuffer;
  void SetUp() override { SetUpPage(kTestFormats[3]); }
  void SetUpPage(const TestFormat& f) {
    WindowFolder::SetUpAt(f);
    ASSERT_TRUE(CreateSlotSurface(kPageTextSlot, 800, 600));
    ASSERT_TRUE(CreateSlotSurface(kPageImageSlot, 800, 600));
    layerBuffer.assign(kGuard + 800 * 600 + kGuard, 0xCC);
    memset(Layer(), 0, 800 * 600);
    InterfacePictures.fullScreenTextLayer = Layer();
    ResetFullScreenText();
    FullScreenTextState.mode = 1;
    MessageState.textRedraw = 1;
    PaintScene();
  }
  void TearDown() override {
    EXPECT_TRUE(GuardsIntact());
    InterfacePictures.fullScreenTextLayer = nullptr;
    ResetFullScreenText();
    WindowFolder::TearDown();
  }
  uint8_t* Layer() { return layerBuffer.data() + kGuard; }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; i++)
      if (layerBuffer[i] != 0xCC || layerBuffer[kGuard + 800 * 600 + i] != 0xCC) return false;
    return true;
  }
  std::vector<uint8_t> LayerCopy() { return std::vector<uint8_t>(Layer(), Layer() + 800 * 600); }
  // The scene under the page: a pattern in every channel, so that the darkening shows in every pixel.
  static void PaintScene() {
    PlatformSurface* s = SlotSurface(0);
    for (int32_t y = 0; y < 600; y++)
      for (int32_t x = 0; x < 800; x++)
        PutPixel(s, x, y, PackPixel(&DisplayPixelFormat, (uint32_t)(x * 7 + y) & 0xFF, (uint32_t)(y * 3) & 0xFF,
                                    (uint32_t)(x ^ y) & 0xFF));
  }
  // A message as MSG and MSG_NAMED put it (the backlog entry included), in colours `text` and `name`.
  static void PageMessage(const char* text, const char* name = nullptr, int32_t textColour = 0,
                          int32_t nameColour = 0) {
    Message(text, name);
    MessageState.textColour = textColour;
    MessageState.nameColour = nameColour;
    ApplyTxtColors(textColour);
    BacklogRecordMessage(0);
  }
  // Frames until the message is shown whole, then the player's click releases it.
  static void ShowAndRelease(uint32_t ticks = 6) {
    for (int n = 0; n < 1000 && !MessageState.fullyShown; n++) DrawFullScreenText(ticks);
    ASSERT_EQ(MessageState.fullyShown, 1u);
    ReleaseWaitingMessage();
  }
  // 1 when any coverage byte of page line n's cell rows is set.
  bool Inked(int32_t n) {
    int32_t top = kPageTop + kPagePitch * n;
    for (int32_t y = top; y < top + kPageCellHeight && y < 600; y++)
      for (int32_t x = 0; x < 800; x++)
        if (Layer()[y * 800 + x]) return true;
    return false;
  }
  bool InkedAt(int32_t n, int32_t column) {
    int32_t top = kPageTop + kPagePitch * n, left = kPageLeft + kPageCellWidth * column;
    for (int32_t y = top; y < top + kPageCellHeight; y++)
      for (int32_t x = left; x < left + kPageCellWidth; x++)
        if (Layer()[y * 800 + x]) return true;
    return false;
  }
};

using PageLayout = PageFolder;

TEST_F(PageLayout, SixNamedMessagesFillThePageAndLaterTextIsNotDrawn) {
  Settings.MsgSpeed = 0;
  std::vector<int32_t> lines;
  for (int k = 0; k < 6; k++) {
    PageMessage("Briar walks on.", "Alder");
    ShowAndRelease();
    lines.push_back(FullScreenTextState.pageLine);
  }
  // Name, text, an empty line: lines 2, 5, 8, 11 and 14 stay empty; the sixth message's name is on line 15,
  // its text on 16.
  EXPECT_EQ(lines, (std::vector<int32_t>{3, 6, 9, 12, 15, 18}));
  EXPECT_EQ(FullScreenTextState.pageMessageCount, 6);
  for (int32_t n = 0; n <= 16; n++) EXPECT_EQ(Inked(n), n % 3 != 2) << "line " << n;
  // A seventh message would start below the page's last line: its text is not drawn.
  PageMessage("not on this page");
  ShowAndRelease();
  for (int32_t y = kPageTop + kPagePitch * 17; y < 600; y++)
    for (int32_t x = 0; x < 800; x++) ASSERT_EQ(Layer()[y * 800 + x], 0) << x << "," << y;
  EXPECT_EQ(FullScreenTextState.pageLine, 20);
  // The page is shown over the darkened scene: slot 0 holds the page image.
  EXPECT_EQ(GetPixel(SlotSurface(0), 5, 5), GetPixel(SlotSurface(kPageImageSlot), 5, 5));
}

TEST_F(PageLayout, AMessageStopsAtThePagesLastLine) {
  Settings.MsgSpeed = 3;
  FullScreenTextState.pageLine = 15;
  FullScreenTextState.pageMessageCount = 5;
  PageMessage("x\\ny\\nz");
  ShowAndRelease();
  EXPECT_TRUE(Inked(15));
  EXPECT_TRUE(Inked(16));
  EXPECT_FALSE(Inked(17));
  EXPECT_EQ(FullScreenTextState.pageLine, 19);  // it stopped at its second line
  // A name below the page is not drawn; one on line 18 shows its top rows, and nothing is written outside
  // the layer or the surfaces.
  PageMessage("hidden", std::string(44, 'N').c_str());
  ShowAndRelease();
  EXPECT_EQ(FullScreenTextState.pageLine, 22);
  for (SlotId s : {0, 4, 5}) MarkPadding(SlotSurface(s));
  FullScreenTextState.pageLine = 18;
  PageMessage("hidden too", std::string(44, 'N').c_str());
  ShowAndRelease();
  EXPECT_TRUE(Inked(18));
  for (SlotId s : {0, 4, 5}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
}

TEST_F(PageLayout, WrapsBreaksAndAtMostThreeLinesAMessage) {
  const std::string a44(44, 'a');
  const struct {
    std::string text;
    int32_t advance;          // page lines the message takes, its empty line included
    std::vector<int> inked;   // its text lines that show ink
  } cases[] = {
      {"abc", 2, {0}},
      {"abc\\n", 3, {0}},                       // a last piece ended by "\n" takes one more line
      {a44, 2, {0}},                            // exactly full: no new line
      {a44 + "b", 3, {0, 1}},                   // the 45th byte starts the second line
      {a44 + "\\nb", 3, {0, 1}},                // the break after a full line costs nothing more
      {"x\\ny\\nz\\nhidden", 5, {0, 1, 2}},     // three lines, the fourth not drawn
      {std::string(200, 'w'), 5, {0, 1, 2}},
      {std::string(43, 'a') + "\x82\xa0" "c", 3, {0, 1}},  // a double-byte character at byte 44 moves whole
  };
  Settings.MsgSpeed = 3;
  for (const auto& c : cases) {
    ClearFullScreenPage();
    PageMessage(c.text.c_str());
    ShowAndRelease();
    EXPECT_EQ(FullScreenTextState.pageLine, c.advance) << c.text;
    for (int n = 0; n < 4; n++) {
      bool want = std::find(c.inked.begin(), c.inked.end(), n) != c.inked.end();
      EXPECT_EQ(Inked(n), want) << c.text << " line " << n;
    }
  }
  // The double-byte character sits at the start of the second line, and nothing in the first line's last cell.
  EXPECT_TRUE(InkedAt(1, 0));
  EXPECT_FALSE(InkedAt(0, 43));
}

// A named message at MsgSpeed 3 and above 3 (where nothing is revealed until the click): the page is cleared
// and the name drawn on the message's first frame only. While the message waits unrevealed its name stands
// alone on the first line; after the click the text is on the next line, as at speed 3, and the page line
// moves on to where speed 3 leaves it.
TEST_F(PageLayout, AboveSpeed3TheNameWaitsAloneOnItsLineAndTheClickShowsTheText) {
  std::vector<uint8_t> atSpeed3;
  for (uint32_t speed : {3u, 4u, 9u}) {
    ResetFullScreenText();
    FullScreenTextState.mode = 1;
    Settings.MsgSpeed = speed;
    PageMessage("Briar opens the gate.", "Alder");
    for (int n = 0; n < 5; n++) DrawFullScreenText(1);
    if (speed > 3) {
      EXPECT_EQ(MessageState.fullyShown, 0u) << speed;
      EXPECT_EQ(FullScreenTextState.pageLine, 1) << speed;
      EXPECT_TRUE(Inked(0)) << speed;
      for (int32_t n = 1; n < 17; n++) EXPECT_FALSE(Inked(n)) << speed << " line " << n;
      ReleaseWaitingMessage();  // the click shows the rest at the next frame
      DrawFullScreenText(1);
    }
    ASSERT_EQ(MessageState.fullyShown, 1u) << speed;
    ReleaseWaitingMessage();
    EXPECT_EQ(MessageState.messageWaiting, 0u) << speed;
    EXPECT_EQ(FullScreenTextState.pageLine, 3) << speed;
    EXPECT_EQ(FullScreenTextState.pageMessageCount, 1) << speed;
    for (int32_t n = 0; n < 17; n++) EXPECT_EQ(Inked(n), n < 2) << speed << " line " << n;
    if (speed == 3)
      atSpeed3 = LayerCopy();
    else
      EXPECT_EQ(LayerCopy(), atSpeed3) << speed;
  }
}

TEST_F(PageLayout, PageClearStartsAnEmptyPageOverAFreshlyDarkenedScene) {
  Settings.MsgSpeed = 3;
  PageMessage("first page", "Alder");
  ShowAndRelease();
  PageMessage("still the first page");
  ShowAndRelease();
  EXPECT_TRUE(Inked(3));
  ClearFullScreenPage();
  EXPECT_EQ(MessageState.textRedraw, 1u);
  EXPECT_EQ(FullScreenTextState.pageLine, 0);
  EXPECT_EQ(FullScreenTextState.pageMessageCount, 0);
  FillSurface(SlotSurface(kPageImageSlot), 0x00FFFFFF);
  PaintScene();
  PageMessage("second page");
  ShowAndRelease();
  EXPECT_TRUE(Inked(0));
  for (int32_t n = 1; n < 17; n++) EXPECT_FALSE(Inked(n)) << n;
  EXPECT_EQ(MessageState.textRedraw, 0u);
  // Away from the text the page is the scene pulled toward black by 85/256.
  const TestFormat& f = kTestFormats[3];
  PlatformSurface* page = SlotSurface(kPageImageSlot);
  PaintScene();
  uint32_t under = GetPixel(SlotSurface(0), 700, 580);
  EXPECT_EQ(GetPixel(page, 700, 580), MixPixels(f, under, 0, kPageDarkness, 0));
}

TEST_F(PageLayout, OnThePlainPathTheNameAndTheTextLineDoNotOverlap) {
  GlyphTextMode = 0;
  Settings.FontShadow = 1;
  Settings.MsgSpeed = 3;
  PageMessage("", "gjpqy Briar");  // descenders and a shadow, and no text
  ShowAndRelease();
  PlatformSurface* text = SlotSurface(kPageTextSlot);
  int named = 0;
  for (int32_t y = 0; y < 600; y++)
    for (int32_t x = 0; x < 800; x++) {
      if (GetPixel(text, x, y) == 0) continue;
      ASSERT_GE(y, kPageTop) << x;
      ASSERT_LT(y, kPageTop + kPagePitch) << x;  // the text line starts at the next pitch
      named++;
    }
  EXPECT_GT(named, 20);
}

TEST_F(PageLayout, BetweenTwoMessagesARedrawRebuildsThePagesTextForTheNext) {
  Settings.MsgSpeed = 3;
  PageMessage("kept for the next message", "Alder", 5, 4);
  ShowAndRelease();
  ASSERT_EQ(MessageState.messageWaiting, 0u);
  std::vector<unsigned char> text = Snapshot(SlotSurface(kPageTextSlot));
  std::vector<uint8_t> layer = LayerCopy();
  FillSurface(SlotSurface(kPageTextSlot), 0);  // re-made black, as after Alt+Enter
  MessageState.textRedraw = 0;
  RedrawMessageWindow();
  EXPECT_EQ(Snapshot(SlotSurface(kPageTextSlot)), text);
  EXPECT_EQ(LayerCopy(), layer);
  EXPECT_EQ(MessageState.textRedraw, 1u);
}

TEST_F(PageLayout, TheClickWaitIconStandsAfterTheLastCharacter) {
  Settings.MsgSpeed = 3;
  PageMessage("abcd", "Alder");
  for (int i = 0; i < 3; i++) DrawFullScreenText(1);
  ASSERT_EQ(FullScreenTextState.pageLine, 3);  // name on 0, text on 1, the empty line 2
  std::vector<unsigned char> before = Snapshot(SlotSurface(0));
  DrawClickWaitIcon();
  // At (92 + 13 x 4, 30 x 3 - 22) = (144, 68): 2 pixels right of "abcd", the text line's top (66) + 2.
  PlatformSurface* s = SlotSurface(0);
  int changedInside = 0, changedOutside = 0;
  for (int32_t y = 0; y < 600; y++)
    for (int32_t x = 0; x < 800; x++) {
      size_t at = (size_t)y * s->pitch + (size_t)x * Bpp(s);
      bool changed = memcmp(&before[at], s->pixels + at, (size_t)Bpp(s)) != 0;
      bool inside = x >= 144 && x < 164 && y >= 68 && y < 88;
      (inside ? changedInside : changedOutside) += changed;
    }
  EXPECT_GT(changedInside, 0);
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(PageLayout, TheDarkeningComesAndGoesInTenSteps) {
  const TestFormat& f = kTestFormats[3];
  const uint32_t show[] = {8, 17, 25, 34, 42, 51, 59, 68, 76, 85}, hide[] = {76, 68, 59, 51, 42, 33, 25, 16, 8, 0};
  for (uint32_t direction : {1u, 0u}) {
    MsgWindowSkin.fadeStep = 1;
    MsgWindowSkin.fadeDirection = direction;
    MsgWindowSkin.fadeActive = 1;
    for (int step = 0; step < 10; step++) {
      PaintScene();
      uint32_t under = GetPixel(SlotSurface(0), 333, 222);
      EXPECT_EQ(StepTextLayerFade(1), 1);
      uint32_t alpha = direction ? show[step] : hide[step];
      EXPECT_EQ(GetPixel(SlotSurface(0), 333, 222), MixPixels(f, under, 0, alpha, 0)) << direction << " " << step;
    }
    EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  }
  EXPECT_EQ(SlotSurface(1016), nullptr);  // the work surface went with the step
}

TEST_F(PageLayout, SwitchingShrinksTheWindowAwayUnlessRightAfterATransition) {
  Settings.EffectSkip = 0;
  MsgWindowSkin.shown = 1;
  SwitchFullScreenText(1, 0);
  EXPECT_EQ(FullScreenTextState.switching, 1u);
  EXPECT_EQ(MsgWindowSkin.fadeActive, 1u);
  EXPECT_EQ(MsgWindowSkin.fadeDirection, 0u);
  int frames = 0;
  while (MsgWindowSkin.fadeActive && frames < 20) DrawFullScreenText(1), frames++;
  EXPECT_EQ(frames, 10);  // nine shrinking steps, the tenth ends it
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  // A message then brings the darkening in: ten steps, then the page.
  PageMessage("on the page");
  ShowMsgWindow();
  EXPECT_EQ(MsgWindowSkin.fadeActive, 1u);
  frames = 0;
  while (MsgWindowSkin.fadeActive && frames < 20) DrawFullScreenText(1), frames++;
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(MessageState.revealedBytes, 0u);
  // Leaving the mode: the window's frame runs the darkening's hide, then the window draws.
  FullScreenTextState.mode = 0;
  FullScreenTextState.switching = 1;
  HideMsgWindow();
  frames = 0;
  while (MsgWindowSkin.fadeActive && frames < 20) DrawMessageText(1, 0), frames++;
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  // Right after a transition nothing animates, and the page is emptied all the same.
  MsgWindowSkin.shown = 1;
  FullScreenTextState.pageLine = 9;
  SwitchFullScreenText(1, 1);
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  EXPECT_EQ(FullScreenTextState.pageLine, 0);
  // In a skip mode the hide is immediate and the switch ends at once.
  MessageState.skip = 1;
  SwitchFullScreenText(0, 0);
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  MessageState.skip = 0;
}

// The page's text laid out again from the backlog after everything drawn was lost: the same layer, text
// surface and frame as the live page, at every depth, on both text paths.
struct PageAtDepth : PageFolder, ::testing::WithParamInterface<int> {
  void SetUp() override { SetUpPage(kTestFormats[GetParam()]); }
};

TEST_P(PageAtDepth, TheRebuiltPageGivesTheLivePagesPixels) {
  for (int glyph : {1, 0}) {
    GlyphTextMode = (uint32_t)glyph;
    for (SlotId s : {0, 4, 5}) MarkPadding(SlotSurface(s));
    BacklogClear();
    ResetFullScreenText();
    FullScreenTextState.mode = 1;
    MessageState.textRedraw = 1;
    PaintScene();
    Settings.MsgSpeed = 0;
    PageMessage("Briar \x82\xa0\x82\xa2 opens the gate.\\nThe path runs on.", "Alder", 3, 5);
    ShowAndRelease(6);
    PageMessage(std::string(60, 'w').c_str(), nullptr, 2);
    ShowAndRelease(4);
    // A choice taken on the page goes into the backlog between the page's messages.
    ChoiceBlock.count = 1;
    strcpy(ChoiceBlock.options[0].text, "a choice");
    AddBacklogEntry(kBacklogChoice, 0);
    ChoiceBlock.count = 0;
    PageMessage("ends with a break\\n", "\x83\x75\x83\x89\x83\x43\x83\x41", 1, 6);
    ShowAndRelease(6);
    // The current message, half revealed.
    PageMessage("still being typed out, word by word", "Alder", 4, 5);
    for (int i = 0; i < 3; i++) DrawFullScreenText(6);
    ASSERT_EQ(MessageState.fullyShown, 0u);
    ASSERT_GT(MessageState.revealedBytes, 0u);
    std::vector<uint8_t> layer = LayerCopy();
    std::vector<unsigned char> text = Snapshot(SlotSurface(kPageTextSlot));
    std::vector<unsigned char> frame = Snapshot(SlotSurface(0));
    FullScreenTextStateRecord state = FullScreenTextState;
    uint32_t line = MessageState.line, column = MessageState.column;

    memset(Layer(), 0x55, 800 * 600);
    FillSurface(SlotSurface(kPageTextSlot), 0x00FFFFFF);
    FillSurface(SlotSurface(kPageImageSlot), 0x0000FF00);
    PaintScene();
    RedrawMessageWindow();
    EXPECT_EQ(MsgRecomposeRequest, 1u);
    EXPECT_EQ(MessageState.textRedraw, 1u);
    EXPECT_EQ(LayerCopy(), layer) << glyph;
    EXPECT_EQ(Snapshot(SlotSurface(kPageTextSlot)), text) << glyph;
    Settings.MsgSpeed = 4;  // nothing more is revealed in the redraw's frame
    DrawFullScreenText(1);
    EXPECT_EQ(Snapshot(SlotSurface(0)), frame) << glyph;
    EXPECT_EQ(FullScreenTextState.pageLine, state.pageLine);
    EXPECT_EQ(FullScreenTextState.pageMessageCount, state.pageMessageCount);
    EXPECT_EQ(MessageState.line, line);
    EXPECT_EQ(MessageState.column, column);
    for (SlotId s : {0, 4, 5}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PageAtDepth, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

TEST(PageSaveBlock, FourLittleEndianWordsAndTheValuesAGameCanReach) {
  FullScreenTextState = {-3, 1, 0x0102, 0x21};
  uint8_t out[16];
  WriteFullScreenTextSaveBlock(out);
  const uint8_t want[16] = {0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x02, 0x01, 0, 0, 0x21, 0, 0, 0};
  EXPECT_EQ(memcmp(out, want, 16), 0);
  const struct {
    int32_t mode;
    uint32_t switching;
    int32_t pageLine, count;
    int ok;
  } cases[] = {
      {0, 0, 0, 0, 1},    {1, 0, 0, 0, 1},     {-128, 1, 2, 1, 1}, {127, 0, 7, 1, 1},   {1, 0, 18, 3, 1},
      {1, 0, 1, 0, 1},    // the current message's name alone
      {128, 0, 0, 0, 0},  {-129, 0, 0, 0, 0},  {1, 2, 0, 0, 0},    {1, 0, -1, 0, 0},    {1, 0, 0, -1, 0},
      {1, 0, 1, 1, 0},    // a completed message takes two lines at least
      {1, 0, 8, 1, 0},    // and six at most, with the next one's name
      {1, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0},
  };
  for (const auto& c : cases) {
    FullScreenTextState = {c.mode, c.switching, c.pageLine, c.count};
    WriteFullScreenTextSaveBlock(out);
    EXPECT_EQ(CheckFullScreenTextSaveBlock(out), c.ok) << c.mode << " " << c.switching << " " << c.pageLine << " "
                                                       << c.count;
  }
  ResetFullScreenText();
}

TEST_F(PageLayout, ALoadInTheModeRebuildsThePageAndEndsTheSwitch) {
  Settings.MsgSpeed = 3;
  PageMessage("saved on the page", "Alder");
  ShowAndRelease();
  PageMessage("and the second one");
  DrawFullScreenText(1);
  std::vector<uint8_t> layer = LayerCopy();
  FullScreenTextState.switching = 1;
  uint8_t block[16];
  WriteFullScreenTextSaveBlock(block);
  ASSERT_EQ(CheckFullScreenTextSaveBlock(block), 1);
  // Another game state, then the load's commit.
  ResetFullScreenText();
  memset(Layer(), 0, 800 * 600);
  MessageState.textRedraw = 0;
  ApplyFullScreenTextSaveBlock(block);
  EXPECT_EQ(FullScreenTextModeOn(), 1);
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  EXPECT_EQ(FullScreenTextState.pageMessageCount, 2);
  EXPECT_EQ(MessageState.textRedraw, 1u);
  EXPECT_EQ(LayerCopy(), layer);
  // The return to the title ends the mode.
  EndFullScreenTextMode();
  EXPECT_EQ(FullScreenTextModeOn(), 0);
}

// The opcodes, run from scripts.
struct PageOpcodes : PageFolder {
  void Run(const std::string& source) {
    WriteLoose("PAGE", source);
    ASSERT_EQ(LoadScript(nullptr, "PAGE"), 1);
    ASSERT_EQ(RunScript(0, 1000), 1);
  }
};

TEST_F(PageOpcodes, NovelModeYieldsBeforeAMessageAndPageClearEmptiesThePage) {
  FullScreenTextState.mode = 0;
  Settings.EffectSkip = 0;
  MsgWindowSkin.shown = 1;
  Run("NOVEL_MODE 1\nMSG 1, 0, \"on the page\"\nPAGE_CLEAR\nMSG 2, 0, \"next page\"\nNOVEL_MODE 0\nWAIT\nEND");
  EXPECT_EQ(FullScreenTextState.mode, 1);
  EXPECT_EQ(FullScreenTextState.switching, 1u);
  EXPECT_STREQ(MessageState.text, "");  // yielded before the message
  ASSERT_EQ(RunScript(0, 1000), 1);    // waits while the switch's animation runs
  EXPECT_STREQ(MessageState.text, "");
  while (MsgWindowSkin.fadeActive) DrawFullScreenText(6);
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(MessageState.text, "on the page");
  Settings.EffectSkip = 1;
  ShowAndRelease();
  EXPECT_EQ(FullScreenTextState.pageMessageCount, 1);
  ASSERT_EQ(RunScript(0, 1000), 1);  // PAGE_CLEAR, then the next message
  EXPECT_EQ(FullScreenTextState.pageMessageCount, 0);
  EXPECT_EQ(FullScreenTextState.pageLine, 0);
  EXPECT_STREQ(MessageState.text, "next page");
  ShowAndRelease();
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(FullScreenTextState.mode, 0);
}

TEST_F(PageOpcodes, RightAfterATransitionTheSwitchIsNotAnimated) {
  FullScreenTextState.mode = 0;
  Settings.EffectSkip = 0;
  MsgWindowSkin.shown = 1;
  WriteLoose("PAGE", "NOVEL_MODE 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript(nullptr, "PAGE"), 1);
  PreviousOpcode = 0x4a;
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_EQ(FullScreenTextState.mode, 1);
  EXPECT_EQ(FullScreenTextState.switching, 0u);
  EXPECT_EQ(MsgWindowSkin.fadeActive, 0u);
  EXPECT_EQ(MsgWindowSkin.shown, 1u);
}

TEST_F(PageOpcodes, AppendIsRefusedOnThePageAndAChoiceOpensWithABox) {
  Settings.MsgSpeed = 3;
  Run("MSG 1, 0, \"Start\"\nAPPEND 2, \" more\"\nCHOICE 1 \"go\" goto there\nthere: END");
  ShowAndRelease();
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScript(0, 1000), 1);
  EXPECT_STREQ(MessageState.text, "Start");  // refused, with a box
  ASSERT_EQ(RunScript(0, 1000), 1);
  std::string boxes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ChoiceBlock.active, 1u);  // the choice opens all the same
  EXPECT_NE(boxes.find("[ more]"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("\xe9\x81\xb8\xe6\x8a\x9e\xe8\x82\xa2"), std::string::npos) << boxes;  // "choices"
}

}  // namespace

namespace {

// A save made on the page, loaded into another game state: the mode, the page's counts and the backlog come
// back, and the page is rebuilt from the backlog with the text the live page showed.
TEST_F(PageLayout, ASaveOnThePageLoadsBackOnThePage) {
  ASSERT_TRUE(std::filesystem::create_directories(dir / "savedata") || std::filesystem::exists(dir / "savedata"));
  WriteLoose("START", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  Settings.MsgSpeed = 3;
  PageMessage("the first message", "Alder", 2, 4);
  ShowAndRelease();
  PageMessage("the second one, still waiting");
  DrawFullScreenText(1);
  std::vector<uint8_t> layer = LayerCopy();
  FullScreenTextStateRecord state = FullScreenTextState;
  BacklogRingRecord* ring = new BacklogRingRecord(BacklogRing);
  // The page's block stands at its place in the file's records.
  std::vector<uint8_t> records, page(16);
  ASSERT_EQ(BuildSlotSave(&records, nullptr, 7), 1);
  WriteFullScreenTextSaveBlock(page.data());
  const size_t pageAt = kSaveOffFullScreenText;
  EXPECT_EQ(std::vector<uint8_t>(records.begin() + pageAt, records.begin() + pageAt + 16), page);
  EXPECT_EQ(page[0], 1);
  EXPECT_EQ(page[12], 2);  // both messages shown whole
  ASSERT_EQ(SaveGame(5, 0), 1);

  // Another game: the window mode, another backlog, an empty layer.
  ResetFullScreenText();
  BacklogClear();
  PageMessage("something else");
  memset(Layer(), 0, 800 * 600);
  ASSERT_EQ(LoadGame(5, 0), 1);
  EXPECT_EQ(FullScreenTextModeOn(), 1);
  EXPECT_EQ(FullScreenTextState.pageLine, state.pageLine);
  EXPECT_EQ(FullScreenTextState.pageMessageCount, state.pageMessageCount);
  EXPECT_EQ(MessageState.textRedraw, 1u);
  int ringBack = memcmp(&BacklogRing, ring, sizeof BacklogRing) == 0;
  delete ring;
  EXPECT_TRUE(ringBack);
  EXPECT_EQ(LayerCopy(), layer);
}


// A save made while a named message waits unrevealed on the page (MsgSpeed 4), before its first frame was
// drawn (the window's animation held it) and after: the load draws the name once, on its line, and the click
// puts the text on the next one, as on a page that was never saved.
TEST_F(PageLayout, ASaveOfAnUnrevealedMessageLoadsBackWithItsNameOnce) {
  ASSERT_TRUE(std::filesystem::create_directories(dir / "savedata") || std::filesystem::exists(dir / "savedata"));
  WriteLoose("START", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  auto twoMessages = [&](int framesBeforeSave, int save) {
    BacklogClear();
    ResetFullScreenText();
    FullScreenTextState.mode = 1;
    memset(Layer(), 0, 800 * 600);
    PageMessage("the first message", "Alder");
    DrawFullScreenText(1);
    ReleaseWaitingMessage();  // at speed 4 the click shows it, at 3 it was shown
    ShowAndRelease();
    PageMessage("the second one", "Briar");
    for (int n = 0; n < framesBeforeSave; n++) DrawFullScreenText(1);
    if (save) {
      ASSERT_EQ(SaveGame(5, 0), 1);
      // Another game state, then the load.
      ResetFullScreenText();
      BacklogClear();
      PageMessage("something else");
      DrawFullScreenText(1);
      memset(Layer(), 0, 800 * 600);
      ASSERT_EQ(LoadGame(5, 0), 1);
      for (int n = 0; n < 3; n++) DrawFullScreenText(1);
      EXPECT_EQ(FullScreenTextState.pageLine, 4) << framesBeforeSave;
      for (int32_t n = 0; n < 17; n++) EXPECT_EQ(Inked(n), n == 0 || n == 1 || n == 3) << framesBeforeSave << " line " << n;
    }
    ReleaseWaitingMessage();
    DrawFullScreenText(1);
    ASSERT_EQ(MessageState.fullyShown, 1u);
  };
  Settings.MsgSpeed = 3;
  twoMessages(1, 0);
  std::vector<uint8_t> unsaved = LayerCopy();
  int32_t unsavedLine = FullScreenTextState.pageLine;
  Settings.MsgSpeed = 4;
  for (int frames : {0, 2}) {
    twoMessages(frames, 1);
    EXPECT_EQ(FullScreenTextState.pageLine, unsavedLine) << frames;
    EXPECT_EQ(LayerCopy(), unsaved) << frames;
  }
}

}  // namespace
