// Message text: character units, the reveal by MsgSpeed, the line layout (width, "\n", double-byte
// characters, the third line), the coverage layer and its clipping, the plain path, the redraw after a reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/framedraw.h"
#include "display/glyphmask.h"
#include "script/savegame.h"
#include "tests/screens/screens.h"

namespace {

TEST(AdvanceChars, CountsWholeCharactersAndEscapes) {
  const struct {
    const char* text;
    int32_t n, bytes;
  } cases[] = {
      {"abc", 2, 2},
      {"\x82\xa0" "b", 1, 2},       // a double-byte character
      {"\\nab", 1, 2},              // "\n" is one character
      {"\\xab", 2, 3},              // any backslash escape is two bytes
      {"a\x81", 2, 2},              // a lone lead byte at the end is one byte
      {"\x81 a", 1, 1},             // a lead byte before a byte that is no trail byte
      {"\x95\x5c" "n", 1, 2},       // 0x5C as a trail byte stays with its lead byte
      {"ab", 5, 2},                 // stops at the end
      {"ab", 0, 0},
      {"ab", -3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvanceChars(c.text, c.n), c.bytes) << c.text << " " << c.n;
}

TEST(BlitGlyphCoverage, ScalesLevelsKeepsZeroAndClipsToTheLayer) {
  // A 3 x 2 glyph (rows of 4 bytes) into a 6 x 4 layer with guard bytes around it.
  const uint8_t glyph[8] = {64, 0, 1, 99, 63, 32, 16, 99};
  const struct {
    int32_t x, y;
    int halve;
  } cases[] = {{1, 1, 0}, {1, 1, 1}, {-2, 0, 0}, {4, 3, 0}, {-1, -1, 0}, {5, -1, 1}, {40, 2, 0}, {2, -9, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> buf(16 + 24 + 16, 0xCC);
    uint8_t* layer = buf.data() + 16;
    memset(layer, 7, 24);
    BlitGlyphCoverage(layer, 6, 4, c.x, c.y, glyph, 3, 2, c.halve);
    for (int i = 0; i < 16; i++) ASSERT_EQ(buf[i], 0xCC);
    for (int i = 40; i < 56; i++) ASSERT_EQ(buf[i], 0xCC);
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 6; x++) {
        int32_t gx = x - c.x, gy = y - c.y;
        uint32_t want = 7;
        if (gx >= 0 && gy >= 0 && gx < 3 && gy < 2) {
          uint32_t v = glyph[gy * 4 + gx] * 4u;
          if (v >= 256) v = 255;
          if (c.halve) v /= 2;
          if (v) want = v;
        }
        ASSERT_EQ(layer[y * 6 + x], want) << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
  BlitGlyphCoverage(nullptr, 6, 4, 0, 0, glyph, 3, 2, 0);  // no layer: nothing
}

using MessageText = WindowFolder;

// Characters revealed after each frame at a speed and a tick count per frame.
std::vector<uint32_t> RevealedPerFrame(uint32_t speed, uint32_t ticks, int frames) {
  Settings.MsgSpeed = speed;
  WindowFolder::Message("abcdefghijklmnopqrstuvwxyz0123456789");
  std::vector<uint32_t> out;
  for (int i = 0; i < frames; i++) {
    DrawMessageText(ticks, 0);
    out.push_back(MessageState.revealedBytes);
  }
  return out;
}

TEST_F(MessageText, RevealByMsgSpeed) {
  EXPECT_EQ(RevealedPerFrame(0, 1, 14), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3}));
  EXPECT_EQ(RevealedPerFrame(0, 6, 3), (std::vector<uint32_t>{6, 12, 18}));
  EXPECT_EQ(RevealedPerFrame(1, 1, 7), (std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(RevealedPerFrame(1, 5, 3), (std::vector<uint32_t>{3, 6, 9}));
  EXPECT_EQ(RevealedPerFrame(2, 2, 3), (std::vector<uint32_t>{2, 4, 6}));
  EXPECT_EQ(RevealedPerFrame(3, 1, 1), (std::vector<uint32_t>{36}));
  EXPECT_TRUE(MessageState.fullyShown);
  // Above 3 nothing is revealed by time; a click shows the rest at the next frame, a second releases it.
  EXPECT_EQ(RevealedPerFrame(4, 6, 3), (std::vector<uint32_t>{0, 0, 0}));
  ReleaseWaitingMessage();
  EXPECT_EQ(MessageState.messageWaiting, 1u);
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.revealedBytes, 36u);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  EXPECT_EQ(MessageState.showAll, 0u);
  ReleaseWaitingMessage();
  EXPECT_EQ(MessageState.messageWaiting, 0u);
  EXPECT_EQ(MessageState.pending, 0u);
  // Skip shows everything at once.
  Settings.MsgSpeed = 0;
  MessageState.skip = 1;
  Message("a whole message");
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  MessageState.skip = 0;
}

// Above MsgSpeed 3 a message waits unrevealed: its first frame clears the text and draws the name, and the
// frames after it leave the window's text as it stands until the click lays out the text from the first line.
TEST_F(MessageText, AboveSpeed3TheWaitingWindowIsDrawnFreshOnItsFirstFrameOnly) {
  Settings.MsgSpeed = 4;
  Message("Briar opens the gate.", "Alder");
  DrawMessageText(1, 0);
  ASSERT_EQ(MessageState.revealedBytes, 0u);
  // A mark no text reaches: a fresh draw would clear it.
  MsgWindowSkin.textLayer[139 * 800 + 799] = 0x5A;
  std::vector<unsigned char> frame = Snapshot(SlotSurface(0));
  for (int n = 0; n < 4; n++) DrawMessageText(1, 0);
  EXPECT_EQ(MsgWindowSkin.textLayer[139 * 800 + 799], 0x5A);
  EXPECT_EQ(Snapshot(SlotSurface(0)), frame);
  ReleaseWaitingMessage();
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  EXPECT_EQ(MessageState.line, 0u);
  EXPECT_EQ(MessageState.column, 21u);
}

// A save made before a message's first frame was drawn (the window's animation held it) loads back as a
// message still to be drawn: its text starts on the first line, wherever the message before it ended.
TEST_F(MessageText, ASaveBeforeAMessagesFirstFrameLoadsBackWithItsTextOnTheFirstLine) {
  ASSERT_TRUE(std::filesystem::create_directories(dir / "savedata") || std::filesystem::exists(dir / "savedata"));
  WriteLoose("START", "stop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  Settings.MsgSpeed = 3;
  Message("one\\ntwo\\nthree");
  DrawMessageText(1, 0);
  ASSERT_EQ(MessageState.line, 2u);
  ReleaseWaitingMessage();
  Message("the next message");
  ASSERT_EQ(SaveGame(5, 0), 1);
  Message("something else");
  DrawMessageText(1, 0);
  ASSERT_EQ(LoadGame(5, 0), 1);
  ASSERT_STREQ(MessageState.text, "the next message");
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  EXPECT_EQ(MessageState.line, 0u);
  EXPECT_EQ(MessageState.column, 16u);
}

TEST_F(MessageText, RevealFollowsTheFrameClockAcrossItsWrap) {
  // Frames 16 ms apart whose clock wraps: the ticks come from wrapping differences, one a frame.
  Settings.MsgSpeed = 2;
  Message("abcdefghij");
  uint32_t last = 0xFFFFFFF0u - 16;
  for (int i = 0; i < 4; i++) {
    uint32_t now = last + 16;
    DrawMessageText(FrameTickSteps(now - last), 0);
    last = now;
  }
  EXPECT_EQ(MessageState.revealedBytes, 4u);
  // A frame 100 ms late reveals 6.
  DrawMessageText(FrameTickSteps(100), 0);
  EXPECT_EQ(MessageState.revealedBytes, 10u);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  EXPECT_EQ(SkipState.autoClockStarted, 1u);
  EXPECT_EQ(FrameClocks.clickWaitFrame, 0u);
}

// Line and column after the whole text was laid out.
std::pair<uint32_t, uint32_t> Layout(const std::string& text, uint32_t style = 0) {
  Settings.MsgSpeed = 3;
  WindowFolder::Message(text.c_str(), nullptr, style);
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  return {MessageState.line, MessageState.column};
}

TEST_F(MessageText, LineBreaksByWidthAndByBackslashN) {
  std::string a44(44, 'a'), a43(43, 'a');
  const struct {
    std::string text;
    uint32_t style, line, column;
  } cases[] = {
      {"abc", 0, 0, 3},
      {a44 + "bc", 0, 1, 2},                       // exactly full: the break costs no character
      {a43 + "\x82\xa0" "b", 0, 1, 3},             // the character at byte 44 moves whole
      {a44 + "\\nb", 0, 1, 1},                     // a full line then "\n": one break
      {"ab\\ncd", 0, 1, 2},
      {"\x95\x5c" "n" "x", 0, 0, 4},               // 0x5C n inside a character is no line break
      {"\x95\x5c\\n" "x", 0, 1, 1},
      {std::string(22, 'b') + "c", 1, 1, 1},       // the large style: 22 bytes a line
      {a44 + a44 + a44 + "overflow", 0, 3, 0},     // text beyond the third line is not drawn
      {"a\x81", 0, 0, 2},                          // a lone lead byte at the end
      {a43 + "\\kb", 0, 1, 2},                     // a backslash escape cut at the line end: "\" stays
      {a43 + "\\nb", 0, 1, 1},                     // "\n" at the line end: one break, nothing left behind
      {a43 + "\x81 b", 0, 1, 3},                   // a lead byte alone at the cut moves, whatever follows
      {std::string(21, 'b') + "\\k" "c", 1, 1, 2}, // the same in the large style
  };
  for (const auto& c : cases) {
    auto [line, column] = Layout(c.text, c.style);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
  }
}

// Rows of the layer that hold coverage within columns [x0, x1).
std::vector<int> InkedRows(int32_t x0, int32_t x1) {
  std::vector<int> rows;
  for (int32_t y = 0; y < 140; y++)
    for (int32_t x = x0; x < x1; x++)
      if (MsgWindowSkin.textLayer[y * 800 + x]) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST_F(MessageText, GlyphsLandInTheirCellsAndTheNameOnItsPlate) {
  Settings.MsgSpeed = 3;
  Message("A\\nB", "Alder");
  DrawMessageText(1, 0);
  // "A" in the first cell of line 0, "B" in the first cell of line 1; nothing else in the text area.
  std::vector<int> a = InkedRows(156, 166);
  ASSERT_FALSE(a.empty());
  EXPECT_GE(a.front(), 52);
  EXPECT_LT(a.back(), 52 + 26 + 22);
  EXPECT_TRUE(InkedRows(166, 800).empty() || InkedRows(166, 800).front() < 52);
  std::vector<int> name = InkedRows(70, 120);  // "Alder": x = 95 - 25 = 70, 5 cells
  ASSERT_FALSE(name.empty());
  EXPECT_GE(name.front(), 8);
  EXPECT_LE(name.back(), 8 + 22);
  for (uint8_t v : std::vector<uint8_t>(MsgWindowSkin.textLayer, MsgWindowSkin.textLayer + 800 * 140))
    ASSERT_TRUE(v == 0 || v >= 4);  // levels x 4, saturated at 255
  int32_t x;
  strcpy(MessageState.name, "123456789012345678");
  DrawSpeakerName(0, &x);
  EXPECT_EQ(x, 5);
  strcpy(MessageState.name, "\x82\xa0");
  DrawSpeakerName(0, &x);
  EXPECT_EQ(x, 85);
}

TEST_F(MessageText, LongNamesAndTheLargeStyleStayInsideTheLayer) {
  // The layer lies between guard bytes of the allocation's own: a name of 200 bytes starts far left, the
  // large style's third line far below row 140; both must clip.
  Settings.MsgSpeed = 3;
  std::string longName(200, 'N');
  Message((std::string(22, 'W') + std::string(22, 'W') + std::string(22, 'W')).c_str(), longName.c_str(), 1);
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);
  EXPECT_FALSE(InkedRows(0, 800).empty());
}

// One character of a line and the cells it covers: byte offset in the line and length in bytes.
struct Unit {
  int32_t at, bytes;
  uint32_t colour;  // its index into TextColourTable
};

// The glyph path's colours in slot 2 under the inked layer pixels of the units of one line (rows from
// `top`): every inked pixel lies between the top colour of the unit's gradient (entry c) and its bottom
// colour (entry c + 16), channel by channel, and the topmost inked row of each unit shows exactly the top
// colour. Display at 32 bits (0x00RRGGBB).
void ExpectGradientInk(int32_t top, int32_t cellWidth, const std::vector<Unit>& units) {
  PlatformSurface* text = SlotSurface(2);
  for (const Unit& u : units) {
    uint32_t a = TextColourTable[u.colour], z = TextColourTable[u.colour + 16];
    int32_t x0 = 156 + cellWidth * u.at, x1 = x0 + cellWidth * u.bytes, first = -1;
    for (int32_t y = top; y < 140; y++)
      for (int32_t x = x0; x < x1; x++) {
        if (!MsgWindowSkin.textLayer[y * 800 + x]) continue;
        uint32_t v = GetPixel(text, x, y);
        if (first < 0) first = y;
        if (y == first) {
          ASSERT_EQ(v, a) << "unit at " << u.at << ": " << x << "," << y;
        }
        for (int c = 0; c < 3; c++) {
          uint32_t ch = v >> (8 * c) & 0xFF, ca = a >> (8 * c) & 0xFF, cb = z >> (8 * c) & 0xFF;
          ASSERT_GE(ch, std::min(ca, cb)) << "unit at " << u.at << ": " << x << "," << y;
          ASSERT_LE(ch, std::max(ca, cb)) << "unit at " << u.at << ": " << x << "," << y;
        }
      }
    EXPECT_GE(first, top) << "unit at " << u.at << " has no ink";
  }
}

// Glyph cells whose gradient rectangle reaches below the layer (the large style's second line; with the
// shadow, the low punctuation of the third line) keep their colours: the rows inside are painted.
TEST_F(MessageText, GlyphColoursHoldBelowTheWindowsLastRow) {
  const char kList[] = "13 Briar\n";
  ParseTxtColorDef(kList, sizeof kList - 1);
  Settings.MsgSpeed = 3;
  // The large style: line 1 starts at row 100 with cells 44 high.
  Message("Top\\nAb Briar y", nullptr, 1);
  MessageState.textColour = 2;
  ApplyTxtColors(2);
  DrawMessageText(1, 0);
  ASSERT_EQ(MessageState.line, 1u);
  ExpectGradientInk(100, 20, {{0, 1, 2}, {1, 1, 2}, {3, 1, 13}, {4, 1, 13}, {5, 1, 13}, {6, 1, 13}, {7, 1, 13},
                              {9, 1, 2}});
  // The normal style with the shadow: line 2 starts at row 104; the punctuation sits on the baseline.
  Settings.FontShadow = 1;
  Message("a\\nb\\n\x81\x41 \x81\x42 \x81\x43 \x81\x44 Briar");
  MessageState.textColour = 2;
  ApplyTxtColors(2);
  DrawMessageText(1, 0);
  Settings.FontShadow = 0;
  ASSERT_EQ(MessageState.line, 2u);
  ExpectGradientInk(104, 10, {{0, 2, 2}, {3, 2, 2}, {6, 2, 2}, {9, 2, 2}, {12, 5, 13}});
}

TEST_F(MessageText, TheWindowIsComposedOverTheSceneWithItsNamePlate) {
  PlatformSurface* frame = SlotSurface(0);
  ASSERT_TRUE(FillSurface(frame, 0x00408020));
  std::vector<unsigned char> before = Snapshot(frame);
  Settings.MsgSpeed = 3;
  Message("Text", "Alder");
  DrawMessageText(1, 0);
  int32_t ox, oy;
  MsgWindowOrigin(&ox, &oy);
  // Inside the plate, inside the panel, and the scene above the window left alone.
  EXPECT_NE(GetPixel(frame, ox + 30, oy + 20), before[0] | before[1] << 8 | before[2] << 16 | (uint32_t)before[3] << 24);
  EXPECT_NE(GetPixel(frame, ox + 400, oy + 100), GetPixel(frame, ox + 400, 0 == oy ? 300 : 0));
  // Without a waiting message nothing is drawn.
  FillSurface(frame, 0x00408020);
  MessageState.messageWaiting = 0;
  DrawMessageText(1, 0);
  EXPECT_EQ(Snapshot(frame), before);
  // The player hid the window: nothing either.
  MessageState.messageWaiting = 1;
  MessageState.windowHidden = 1;
  DrawMessageText(1, 0);
  EXPECT_EQ(Snapshot(frame), before);
  MessageState.windowHidden = 0;
}

TEST_F(MessageText, PlainPathDrawsIntoTheTextSurfaceAndANewMessageStartsClean) {
  GlyphTextMode = 0;
  Settings.MsgSpeed = 3;
  Message("Plain text", "Alder");
  DrawMessageText(1, 0);
  PlatformSurface* text = SlotSurface(2);
  int inked = 0;
  for (int32_t y = 52; y < 52 + 22; y++)
    for (int32_t x = 156; x < 156 + 100; x++) inked += GetPixel(text, x, y) != 0;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(GlyphTextMode, 0u);
  // The next message (empty) starts from a black text surface: no stale text.
  Message("");
  DrawMessageText(1, 0);
  EXPECT_EQ(MessageState.fullyShown, 1u);  // an empty text completes on its first frame
  for (int32_t y = 0; y < 140; y++)
    for (int32_t x = 0; x < 800; x++) ASSERT_EQ(GetPixel(text, x, y), 0u) << x << "," << y;
}

// The colours a plain-path string leaves in slot 2 (0 not counted).
std::set<uint32_t> PlainColours(uint32_t colourIndex, int shadow) {
  Settings.FontShadow = shadow;
  FillSurface(SlotSurface(2), 0);
  EXPECT_EQ(RenderText(2, colourIndex, 20, 20, 10, 22, "IPAGothic", "MW", nullptr, nullptr), 22);
  std::set<uint32_t> seen;
  for (int32_t y = 0; y < 140; y++)
    for (int32_t x = 0; x < 800; x++)
      if (uint32_t v = GetPixel(SlotSurface(2), x, y)) seen.insert(v);
  Settings.FontShadow = 0;
  return seen;
}

TEST_F(MessageText, PlainPathColoursShadowAndIndicesOutsideTheTable) {
  GlyphTextMode = 0;
  uint32_t white = PackPixel(&DisplayPixelFormat, 0xFF, 0xFF, 0xFF);
  uint32_t shadow = PackPixel(&DisplayPixelFormat, 0x08, 0x08, 0x08);
  uint32_t red = PackPixel(&DisplayPixelFormat, 0x08, 0x08, 0x9b);  // entry 8: 0x08089b as 0x00BBGGRR
  EXPECT_EQ(PlainColours(0, 0), (std::set<uint32_t>{white}));
  EXPECT_EQ(PlainColours(0, 1), (std::set<uint32_t>{white, shadow}));
  EXPECT_EQ(PlainColours(7, 1), (std::set<uint32_t>{shadow}));  // colour 7 draws no shadow
  EXPECT_EQ(PlainColours(8, 0), (std::set<uint32_t>{red}));
  EXPECT_EQ(PlainColours(200, 0), (std::set<uint32_t>{white}));  // outside the table: colour 0
}

TEST_F(MessageText, AFontThatCannotBeMadeSwitchesToThePlainPathForGood) {
  ASSERT_EQ(GlyphTextMode, 1u);
  // No face can be sized to a cell of 5000 pixels: nothing is drawn, and the glyph path is given up.
  EXPECT_EQ(RenderText(2, 0, 0, 0, 10, 5000, "IPAGothic", "A", MsgWindowSkin.textLayer, nullptr), 0);
  EXPECT_EQ(GlyphTextMode, 0u);
  // Every later call draws plain text.
  FillSurface(SlotSurface(2), 0);
  EXPECT_EQ(RenderText(2, 0, 10, 10, 10, 22, "IPAGothic", "AB", MsgWindowSkin.textLayer, nullptr), 22);
  uint32_t white = PackPixel(&DisplayPixelFormat, 0xFF, 0xFF, 0xFF);
  int inked = 0;
  for (int32_t y = 10; y < 32; y++)
    for (int32_t x = 10; x < 30; x++) inked += GetPixel(SlotSurface(2), x, y) == white;
  EXPECT_GT(inked, 10);
}

TEST_F(MessageText, RedrawAfterAReloadGivesTheSameLayer) {
  Settings.MsgSpeed = 0;
  Message("Briar \x82\xa0\x82\xa2\\nsecond line", "Alder");
  for (int i = 0; i < 5; i++) DrawMessageText(6, 0);
  std::vector<uint8_t> layer(MsgWindowSkin.textLayer, MsgWindowSkin.textLayer + 800 * 140);
  uint32_t line = MessageState.line, column = MessageState.column;
  memset(MsgWindowSkin.textLayer, 0, 800 * 140);
  FillSurface(SlotSurface(2), 0x00FFFFFF);
  RedrawMessageWindow();
  EXPECT_EQ(std::vector<uint8_t>(MsgWindowSkin.textLayer, MsgWindowSkin.textLayer + 800 * 140), layer);
  EXPECT_EQ(MessageState.line, line);
  EXPECT_EQ(MessageState.column, column);
  EXPECT_EQ(MsgRecomposeRequest, 1u);
  DrawMessageText(1, 0);
  EXPECT_EQ(MsgRecomposeRequest, 0u);
}

}  // namespace

namespace {

// The window at every depth: the plate and the text over the scene, on both paths, and nothing written into
// the surfaces' row padding.
struct MessageTextAtDepth : WindowFolder, ::testing::WithParamInterface<int> {
  void SetUp() override { SetUpAt(kTestFormats[GetParam()]); }
};

TEST_P(MessageTextAtDepth, NamePlateAndTextOverTheScene) {
  for (int glyph : {1, 0}) {
    GlyphTextMode = (uint32_t)glyph;
    for (SlotId s : {0, 1, 2, 3}) MarkPadding(SlotSurface(s));
    PlatformSurface* frame = SlotSurface(0);
    FillSurface(frame, 0x0030C0C0);
    uint32_t scene = GetPixel(frame, 0, 0);
    MessageState.textRedraw = 1;
    Settings.MsgSpeed = 3;
    Settings.MsgPos[1] = 460;
    Message("WWWW MMMM \x82\xa0\x82\xa0", "Alder");
    DrawMessageText(1, 0);
    // Inside the plate, and the text's first cells: many pixels unlike the scene and unlike each other.
    std::set<uint32_t> plate, text;
    for (int32_t y = 466; y < 486; y++)
      for (int32_t x = 20; x < 180; x++) plate.insert(GetPixel(frame, x, y));
    for (int32_t y = 512; y < 534; y++)
      for (int32_t x = 156; x < 156 + 130; x++) text.insert(GetPixel(frame, x, y));
    EXPECT_FALSE(plate.count(scene)) << glyph;
    EXPECT_GT(plate.size(), 2u) << glyph;  // the plate and the name's ink
    // The panel and the text's ink: levels of coverage on the glyph path, one colour on the plain path.
    EXPECT_GE(text.size(), glyph ? 8u : 2u) << glyph;
    EXPECT_FALSE(text.count(scene)) << glyph;
    EXPECT_EQ(GetPixel(frame, 400, 300), scene);  // above the window: the scene
    for (SlotId s : {0, 1, 2, 3}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MessageTextAtDepth, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

}  // namespace
