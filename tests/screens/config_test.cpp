// The configuration screen: opening and closing with the clocks, every cell's effect on its setting, the
// drawn looks, the keyboard's moves and the hit test, the font change reaching the message, and the
// settings file written after it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/cpu.h"
#include "app/fonts.h"
#include "app/framedraw.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "screens/config.h"
#include "stage/transition.h"
#include "tests/screens/screens.h"

namespace {

uint32_t g_now = 1000;
uint32_t Now() { return g_now; }
void Sleep(uint32_t ms) { g_now += ms; }

struct ConfigTest : WindowFolder {
  void SetUp() override { SetUpAt(kTestFormats[3]); }
  void SetUpAt(const TestFormat& f) {
    WindowFolder::SetUpAt(f);
    g_now = 1000;
    PlatformSetTimeSource(Now, Sleep);
    memset(&ConfigScreen, 0, sizeof ConfigScreen);
  }
  void TearDown() override {
    CloseConfigScreen();
    FreeFontList();
    WindowFolder::TearDown();
  }
  static uint32_t Pixel(SlotId slot, int32_t x, int32_t y) { return GetPixel(SlotSurface(slot), x, y); }
  static uint32_t Rgb(const ConfigArtColour& c) { return (uint32_t)(c.r << 16 | c.g << 8 | c.b); }
  // The centre of cell c of a row on the screen.
  static void Centre(int32_t row, int32_t c, int32_t* x, int32_t* y) {
    ConfigRect d{}, s{};
    EXPECT_TRUE(ConfigCellRects(row, c, &d, &s));
    *x = (d.left + d.right) / 2, *y = (d.top + d.bottom) / 2;
  }
  // The look's colour of cell c of a row, read just inside its rim of 2 pixels, clear of a word.
  uint32_t CellColour(int32_t row, int32_t c) {
    ConfigRect d{}, s{};
    EXPECT_TRUE(ConfigCellRects(row, c, &d, &s));
    return Pixel((SlotId)TransitionState.newScene, d.left + 3, d.top + 3);
  }
  void Click(int32_t row, int32_t c) {
    ConfigScreen.hoverColumn = c;
    ConfigScreen.hoverRow = row;
    ConfigScreen.redraw = ConfigScreen.fullRedraw = 0;
    ApplyConfigClick(0, g_now);
  }
};

TEST_F(ConfigTest, OpensOverTheFrameAndClosingShiftsTheClocksByItsTime) {
  WriteLoose("START", "VAR 1, 5, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  ScriptTimer.armed = 1;
  ScriptTimer.end = 9000;
  ASSERT_EQ(OpenConfigScreen(), 1);
  EXPECT_EQ(ConfigScreenOpen(), 1);
  EXPECT_EQ(GameScreenOpen(), 1);
  for (SlotId s : {615, 616, 617}) EXPECT_NE(SlotSurface(s), nullptr) << s;
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.kind, 25u);
  EXPECT_EQ(TransitionState.duration, 300u);
  EXPECT_EQ(ConfigScreen.hoverRow, -1);
  // The script waits while the screen is open.
  TransitionState.active = 0;
  EXPECT_EQ(RunScript(0, g_now), 1);
  EXPECT_EQ(ScriptVariables[5], 0);
  g_now += 2500;
  CloseConfigScreen();
  EXPECT_EQ(ConfigScreenOpen(), 0);
  for (SlotId s : {615, 616, 617}) EXPECT_EQ(SlotSurface(s), nullptr) << s;
  EXPECT_EQ(ScriptTimer.end, 11500u);
  EXPECT_EQ(RunScript(0, g_now), 1);
  EXPECT_EQ(ScriptVariables[5], 1);
  // A failed open (no "cfgbg.wip") takes nothing and shifts nothing, however long ago an open was.
  std::vector<ArcInputFile> art;
  std::string error;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error));
  std::erase_if(art, [](const ArcInputFile& f) { return f.name == "cfgbg.wip"; });
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  g_now += 60000;
  ScriptTimer.armed = 1, ScriptTimer.elapsed = 0;
  EXPECT_EQ(OpenConfigScreen(), 0);
  EXPECT_EQ(ConfigScreenOpen(), 0);
  EXPECT_EQ(ScriptTimer.end, 11500u);
  EXPECT_EQ(SlotSurface(617), nullptr);
  EXPECT_EQ(ConfigScreen.coverage, nullptr);
}

TEST_F(ConfigTest, FrameUpdateShowsTheSheetInsteadOfTheStage) {
  Settings.MsgSpeed = 1;
  ASSERT_EQ(OpenConfigScreen(), 1);
  // The opening cross-fade runs to its end, which puts the sheet on show.
  DrawTransition(g_now + 300);
  ASSERT_FALSE(TransitionRunning());
  UpdateFrame(16, 1, g_now + 316);
  int32_t x = 0, y = 0;
  Centre(0, 1, &x, &y);
  uint32_t selected = Rgb(ConfigArt().selected), hover = Rgb(ConfigArt().hover);
  EXPECT_EQ(Pixel(0, x, y), selected);
  Centre(0, 3, &x, &y);
  HandleConfigHover(x, y);
  UpdateFrame(16, 1, g_now + 332);
  EXPECT_EQ(Pixel(0, x, y), hover);
  EXPECT_EQ(ConfigScreen.redraw, 0u);
  // A click changes the value; the next frame shows it.
  HandleConfigLeftClick(g_now + 340);
  UpdateFrame(16, 1, g_now + 348);
  EXPECT_EQ(Settings.MsgSpeed, 3u);
  EXPECT_EQ(Pixel(0, x, y), selected);
}

// After the display made its surfaces again (Alt+Enter, a mode change) the next frame shows the whole sheet
// again, the font name's box included, with glyphs and on the plain path.
TEST_F(ConfigTest, TheSheetIsWholeAgainAfterTheSurfacesWereReloaded) {
  for (uint32_t glyphs : {1u, 0u}) {
    GlyphTextMode = glyphs;
    ASSERT_EQ(OpenConfigScreen(), 1);
    DrawTransition(g_now + 300);
    ASSERT_FALSE(TransitionRunning());
    UpdateFrame(16, 1, g_now + 316);
    std::vector<unsigned char> sheet = Snapshot(SlotSurface(0));
    int ink = 0;  // the font name's letters in its box
    for (int32_t y = 198; y < 198 + 28; y++)
      for (int32_t x = 28; x < 28 + 136; x++) ink += Pixel(0, x, y) != Pixel(0, 28, 198);
    EXPECT_GT(ink, 20) << glyphs;
    ReleaseSlotSurfaces();
    ASSERT_EQ(ReloadAllSurfaces(), 1);
    UpdateFrame(16, 1, g_now + 332);
    EXPECT_TRUE(Snapshot(SlotSurface(0)) == sheet) << glyphs;
    CloseConfigScreen();
  }
}

TEST_F(ConfigTest, EveryCellChangesItsSetting) {
  // Each row: the field, the value before, the cell clicked, the value after; the flags the click raises.
  SettingsRecord& st = Settings;
  const struct {
    int32_t row, c;
    uint32_t* field;
    uint32_t before, after;
    int redraw, full;
  } cases[] = {
      {0, 2, &st.MsgSpeed, 0, 2, 1, 0},      {0, 2, &st.MsgSpeed, 2, 2, 0, 0},
      {2, 0, &st.SkipType, 0, 1, 0, 1},      {2, 1, &st.SkipType, 1, 0, 0, 1},   {2, 1, &st.SkipType, 0, 0, 0, 0},
      {3, 0, &st.AutoSkip, 0, 1, 1, 1},      {3, 1, &st.AutoSkip, 1, 0, 1, 1},   {3, 0, &st.AutoSkip, 1, 1, 0, 0},
      {4, 1, &st.AutoMsg, 3, 4, 1, 0},       {4, 0, &st.AutoMsg, 3, 2, 1, 0},
      {4, 1, &st.AutoMsg, 9, 0, 1, 0},       {4, 0, &st.AutoMsg, 0, 9, 1, 0},
      {5, 0, &st.EffectSkip, 0, 1, 1, 0},    {5, 1, &st.EffectSkip, 1, 0, 1, 0},
      {6, 1, &st.SystemDraw, 0, 1, 1, 0},    {6, 0, &st.SystemDraw, 1, 0, 1, 0},
      {7, 0, &st.UseFilt, 0, 1, 1, 0},       {7, 1, &st.UseFilt, 1, 0, 1, 0},
      {12, 0, &st.DeactiveSnd, 0, 1, 1, 0},  {12, 1, &st.DeactiveSnd, 1, 0, 1, 0},
      {13, 1, &st.RButtonMode, 0, 1, 0, 1},  {13, 0, &st.RButtonMode, 1, 0, 0, 1},
      {14, 0, &st.EnableJoyPad, 0, 1, 1, 0}, {14, 1, &st.EnableJoyPad, 1, 0, 1, 0},
      {9, 7, &st.Volume[0], 1000, 700, 1, 0}, {10, 3, &st.Volume[1], 1000, 300, 1, 0},
      {11, 10, &st.Volume[2], 500, 1000, 1, 0}, {11, 5, &st.Volume[2], 500, 500, 0, 0},
      {9, 0, &st.Mute[0], 0, 1, 1, 0},       {10, 0, &st.Mute[1], 1, 0, 1, 0},   {11, 0, &st.Mute[2], 0, 1, 1, 0},
      // Window mode: the cell of the mode already on does nothing.
      {8, 0, &st.DisplayMode, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    *k.field = k.before;
    Click(k.row, k.c);
    EXPECT_EQ(*k.field, k.after) << "row " << k.row << " cell " << k.c << " from " << k.before;
    EXPECT_EQ(ConfigScreen.redraw != 0, k.redraw != 0) << "row " << k.row << " cell " << k.c;
    EXPECT_EQ(ConfigScreen.fullRedraw != 0, k.full != 0) << "row " << k.row << " cell " << k.c;
  }
  // The font buttons walk the installed list both ways, around its ends.
  strcpy(Settings.FontName, "B");
  for (const char* f : {"A", "B", "C"}) ASSERT_EQ(AddFontToList(f), 1);
  Click(1, 0);
  EXPECT_STREQ(Settings.FontName, "C");
  EXPECT_EQ(ConfigScreen.fullRedraw, 1u);
  Click(1, 0);
  EXPECT_STREQ(Settings.FontName, "A");
  Click(1, 1);
  Click(1, 1);
  EXPECT_STREQ(Settings.FontName, "B");
  // No hovered cell: nothing.
  SettingsRecord before = Settings;
  Click(-1, -1);
  EXPECT_EQ(memcmp(&before, &Settings, sizeof before), 0);
  EXPECT_EQ(ConfigScreen.redraw, 0u);
}

TEST_F(ConfigTest, CloseCellAndCancelCloseWithTheirTransition) {
  ASSERT_EQ(OpenConfigScreen(), 1);
  TransitionState.active = 0;
  g_now = 5000;
  Click(16, 0);
  EXPECT_EQ(ConfigScreenOpen(), 0);
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.start, 5000u);
  // The keyboard's cancel and the right click close too, but not while a transition runs.
  ASSERT_EQ(OpenConfigScreen(), 1);
  HandleConfigRightClick(g_now);
  HandleConfigKeys(0, 0, 0, 0, 0, 1, g_now);
  EXPECT_EQ(ConfigScreenOpen(), 1);
  TransitionState.active = 0;
  HandleConfigKeys(0, 0, 0, 0, 0, 1, g_now);
  EXPECT_EQ(ConfigScreenOpen(), 0);
  ASSERT_EQ(OpenConfigScreen(), 1);
  TransitionState.active = 0;
  HandleConfigRightClick(g_now);
  EXPECT_EQ(ConfigScreenOpen(), 0);
  // A left click acts even during the opening transition.
  ASSERT_EQ(OpenConfigScreen(), 1);
  ConfigScreen.hoverColumn = 3, ConfigScreen.hoverRow = 0;
  HandleConfigLeftClick(g_now);
  EXPECT_EQ(Settings.MsgSpeed, 3u);
}

TEST_F(ConfigTest, DrawsValuesHoverAndMutes) {
  const ConfigArtLayout& A = ConfigArt();
  uint32_t selected = Rgb(A.selected), hover = Rgb(A.hover);
  Settings.MsgSpeed = 2;
  Settings.SkipType = 1;
  Settings.Volume[0] = 500;
  Settings.Mute[0] = 1;
  Settings.Volume[1] = 0;  // a volume of 0 selects the mute cell
  Settings.DisplayMode = 0;
  Settings.RButtonMode = 1;
  ASSERT_EQ(OpenConfigScreen(), 1);
  TransitionState.active = 0;
  uint32_t rest = CellColour(0, 0);
  EXPECT_NE(rest, selected);
  EXPECT_EQ(CellColour(0, 2), selected);
  EXPECT_EQ(CellColour(0, 1), rest);
  EXPECT_EQ(CellColour(2, 0), selected);  // cell 0 means on
  EXPECT_EQ(CellColour(2, 1), rest);
  EXPECT_EQ(CellColour(8, 0), selected);  // windowed
  EXPECT_EQ(CellColour(13, 1), selected);
  EXPECT_EQ(CellColour(9, 0), selected);  // muted, and the level
  EXPECT_EQ(CellColour(9, 5), selected);
  EXPECT_EQ(CellColour(9, 4), rest);
  EXPECT_EQ(CellColour(10, 0), selected);
  // Hovering the voice's mute cell shows only the hover look there, and the row's explanation strip.
  uint32_t stripBefore = Pixel((SlotId)TransitionState.newScene, 280, 530);
  HandleConfigHover(412 + 8, 150);
  EXPECT_EQ(ConfigScreen.hoverRow, 9);
  EXPECT_EQ(ConfigScreen.redraw, 1u);
  UpdateConfigScreenFrame();  // draws, clears the flags and swaps: the new picture is on show
  EXPECT_EQ(ConfigScreen.redraw, 0u);
  int32_t x = 0, y = 0;
  Centre(9, 0, &x, &y);
  EXPECT_EQ(Pixel((SlotId)TransitionState.shown, x, y), hover);
  EXPECT_NE(Pixel((SlotId)TransitionState.shown, 280, 530), stripBefore);
  // Nothing asked: nothing drawn.
  EXPECT_EQ(DrawConfigScreen(0), 0);
  // Values a hand-edited file may hold draw no cell at all.
  Settings.MsgSpeed = 77;
  Settings.Volume[2] = 5000;
  Settings.AutoMsg = 40;
  EXPECT_EQ(DrawConfigScreen(1), 1);
  for (int c = 0; c < 4; c++) EXPECT_NE(CellColour(0, c), selected);
}

// Ink cropped to its bounding box: the box's top-left and size (0 x 0 for none) and 1 for each inked pixel.
struct Ink {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<unsigned char> mask;
};

// A mask of w x h bytes whose top-left stands at (x, y), cropped to its non-zero bytes.
Ink Crop(const std::vector<unsigned char>& mask, int x, int y, int w, int h) {
  int l = w, t = h, r = -1, b = -1;
  for (int py = 0; py < h; py++)
    for (int px = 0; px < w; px++)
      if (mask[(size_t)py * w + px]) l = std::min(l, px), t = std::min(t, py), r = std::max(r, px), b = std::max(b, py);
  Ink out;
  if (r < 0) return out;
  out.x = x + l, out.y = y + t, out.w = r - l + 1, out.h = b - t + 1;
  out.mask.resize((size_t)out.w * out.h);
  for (int py = 0; py < out.h; py++)
    for (int px = 0; px < out.w; px++) out.mask[(size_t)py * out.w + px] = mask[(size_t)(t + py) * w + l + px] != 0;
  return out;
}

// The ink of the box (l, t)-(r, b), ends exclusive, on a slot: the pixels that differ from the one at its
// top-left (a cell's fill inside its rim, the sheet's background), cropped.
Ink InkIn(SlotId slot, int l, int t, int r, int b) {
  const uint32_t fill = GetPixel(SlotSurface(slot), l, t);
  std::vector<unsigned char> mask((size_t)(r - l) * (b - t));
  for (int y = t; y < b; y++)
    for (int x = l; x < r; x++) mask[(size_t)(y - t) * (r - l) + x - l] = GetPixel(SlotSurface(slot), x, y) != fill;
  return Crop(mask, l, t, r - l, b - t);
}

// The lettering of `word`, cropped, at (0, 0).
Ink Lettering(const char* word) {
  int w = 0, h = 0;
  std::vector<unsigned char> cover = LetteringCoverage(word, 1, &w, &h);
  return Crop(cover, 0, 0, w, h);
}

// `ink` is `word`'s lettering, pixel for pixel, and nothing more; a word the lettering cannot draw says nothing.
::testing::AssertionResult Says(const Ink& ink, const char* word) {
  Ink want = Lettering(word);
  if (!want.w) return ::testing::AssertionFailure() << "no lettering for " << word;
  if (ink.w == want.w && ink.h == want.h && ink.mask == want.mask) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ink of " << ink.w << " x " << ink.h << " at (" << ink.x << ", " << ink.y
                                       << "), not the " << want.w << " x " << want.h << " lettering of " << word;
}

// Every cell of the sheet that can say what it does in a word or a mark shows it, resting, hovered and selected,
// at 16 bits (both layouts), 24 and 32, and nothing else is inked inside its rim; so does the processor
// indicator for each processor, and the auto wait's box shows the wait's digit; the captions of the boxes with
// arrows stand above the box's left edge.
struct ConfigWords : ConfigTest, ::testing::WithParamInterface<int> {
  void SetUp() override { SetUpAt(kTestFormats[GetParam()]); }
  void TearDown() override {
    SetCpuidSource(nullptr, nullptr);
    ConfigTest::TearDown();
  }
  // A processor whose leaf 1 reports `edx`.
  static inline uint32_t edx = 0;
  static int Has() { return 1; }
  static void Query(uint32_t leaf, uint32_t regs[4]) {
    regs[0] = leaf == 0 ? 1 : 0, regs[1] = regs[2] = 0, regs[3] = leaf == 1 ? edx : 0;
  }
};

TEST_P(ConfigWords, EveryCellSaysWhatItIs) {
  SettingsRecord& st = Settings;
  // The row, its setting and the value that lights each cell (no setting: buttons, which the screen never
  // shows selected), each cell's word or mark (the font's next and previous face, the auto wait's less and
  // more).
  const struct {
    int32_t row;
    uint32_t* field;
    uint32_t value[4];
    const char* word[4];
  } rows[] = {
      {0, &st.MsgSpeed, {0, 1, 2, 3}, {"SLOW", "MID", "FAST", "NOW"}},
      {1, nullptr, {}, {">", "<"}},                      {4, nullptr, {}, {"-", "+"}},
      {2, &st.SkipType, {1, 0}, {"READ", "ALL"}},        {3, &st.AutoSkip, {1, 0}, {"ON", "OFF"}},
      {5, &st.EffectSkip, {1, 0}, {"ON", "OFF"}},        {6, &st.SystemDraw, {0, 1}, {"GAME", "SYSTEM"}},
      {7, &st.UseFilt, {1, 0}, {"ON", "OFF"}},           {8, &st.DisplayMode, {0, 1}, {"WINDOW", "FULL SCREEN"}},
      {12, &st.DeactiveSnd, {1, 0}, {"ON", "OFF"}},      {13, &st.RButtonMode, {0, 1}, {"HIDE", "MENU"}},
      {14, &st.EnableJoyPad, {1, 0}, {"ON", "OFF"}},     {15, nullptr, {}, {"TITLE"}},
      {16, nullptr, {}, {"CLOSE"}},
  };
  ASSERT_EQ(OpenConfigScreen(), 1);
  TransitionState.active = 0;
  const SlotId scene = (SlotId)TransitionState.newScene, sheet = 616;
  for (const auto& k : rows)
    for (int32_t c = 0, n = ConfigCellCount(k.row); c < n; c++) {
      ConfigRect d{}, s{};
      ASSERT_TRUE(ConfigCellRects(k.row, c, &d, &s));
      uint32_t fills[3];
      for (int look = 0; look < 3; look++) {  // resting, hovered, selected
        if (k.field) *k.field = k.value[look == 2 ? c : (c + 1) % n];
        ConfigScreen.hoverRow = look == 1 ? k.row : -1;
        ConfigScreen.hoverColumn = look == 1 ? c : -1;
        ASSERT_EQ(DrawConfigScreen(1), 1);
        SlotId slot = scene;
        ConfigRect r = d;
        if (look == 2 && !k.field) slot = sheet, r = {s.left + 176, s.top, s.right + 176, s.bottom};
        fills[look] = Pixel(slot, r.left + 2, r.top + 2);
        EXPECT_TRUE(Says(InkIn(slot, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), k.word[c]))
            << "row " << k.row << " cell " << c << " look " << look;
      }
      EXPECT_NE(fills[0], fills[1]) << "row " << k.row << " cell " << c;
      EXPECT_NE(fills[1], fills[2]) << "row " << k.row << " cell " << c;
      EXPECT_NE(fills[0], fills[2]) << "row " << k.row << " cell " << c;
    }
  // The processor indicator at (744, 36)-(784, 80): SSE when the processor has it, else MMX.
  const struct {
    uint32_t edx;
    const char* word;
  } cpus[] = {{1u << 23 | 1u << 25, "SSE"}, {1u << 23, "MMX"}};
  SetCpuidSource(Has, Query);
  for (const auto& k : cpus) {
    edx = k.edx;
    ASSERT_EQ(DrawConfigScreen(1), 1);
    EXPECT_TRUE(Says(InkIn(scene, 746, 38, 782, 78), k.word));
  }
  // The auto wait's 28 x 24 box, inside its rim of 2: the wait in seconds, stepped by the plus arrow from 9
  // around to 0 and on up to 9.
  st.AutoMsg = 9;
  for (uint32_t v = 0; v <= 9; v++) {
    Click(4, 1);
    ASSERT_EQ(st.AutoMsg, v);
    ASSERT_EQ(DrawConfigScreen(1), 1);
    const char digit[2] = {(char)('0' + v), 0};
    const int32_t x = kConfigAutoMsgX, y = kConfigAutoMsgY;
    EXPECT_TRUE(Says(InkIn(scene, x + 2, y + 2, x + 26, y + 22), digit)) << "wait " << v;
  }
  // The font's name box at (28, 198) and the auto wait's digit at (84, 356), each with its arrows to the right
  // up to x 188: the row's name stands above the box, from its left edge, and is all the ink above the group.
  const struct {
    const char* name;
    int left, top;
  } captions[] = {{"FONT", kConfigFontBoxX, kConfigFontBoxY}, {"AUTO WAIT", kConfigAutoMsgX, kConfigAutoMsgY}};
  for (const auto& k : captions) {
    Ink ink = InkIn(scene, k.left - 8, k.top - 14, 196, k.top);
    EXPECT_TRUE(Says(ink, k.name));
    EXPECT_EQ(ink.x, k.left) << k.name;
    EXPECT_EQ(ink.y, k.top - 12) << k.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ConfigWords, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

TEST_F(ConfigTest, KeyboardMovesAndHitTest) {
  int32_t c = -1, r = -1;
  // Down from no cell: the message speed's first cell.
  EXPECT_EQ(ConfigNavDown(&c, &r), 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ConfigNavUp(&c, &r), 0);  // row 0: nothing above
  EXPECT_EQ(ConfigNavLeft(&c, &r), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ConfigNavRight(&c, &r), 1);
  EXPECT_EQ(ConfigNavRight(&c, &r), 0);  // the last of four
  EXPECT_EQ(c, 3);
  EXPECT_EQ(ConfigNavDown(&c, &r), 1);  // two cells: clamped to 1, the remembered column stays 3
  EXPECT_EQ(c, 1);
  for (int i = 0; i < 8; i++) ConfigNavDown(&c, &r);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(c, 3);  // eleven cells: the remembered column
  for (int i = 0; i < 6; i++) ConfigNavDown(&c, &r);
  EXPECT_EQ(r, 15);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(ConfigNavDown(&c, &r), 1);
  EXPECT_EQ(r, 16);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(ConfigNavDown(&c, &r), 0);
  // The handler sets the redraw flag when a move changed the cell.
  ConfigScreen.open = 1;
  ConfigScreen.hoverColumn = ConfigScreen.hoverRow = -1;
  HandleConfigKeys(0, 0, 1, 0, 0, 0, g_now);
  EXPECT_EQ(ConfigScreen.hoverRow, 0);
  EXPECT_EQ(ConfigScreen.redraw, 1u);
  ConfigScreen.open = 0;
  // Hit test: ends inclusive, the first rectangle wins where two touch.
  const struct {
    int32_t x, y, c, r;
  } points[] = {{28, 148, 0, 0},  {68, 172, 0, 0},   {69, 160, 1, 0},  {27, 160, -1, -1}, {160, 212, 0, 1},
                {160, 213, 1, 1}, {429, 184, 1, 9},  {428, 184, 0, 9},  {412, 148, 0, 9}, {573, 312, 10, 11}, {784, 576, 0, 16},
                {740, 556, -1, -1}, {799, 599, -1, -1}};
  for (const auto& p : points) {
    HitTestConfig(p.x, p.y, &c, &r);
    EXPECT_EQ(c, p.c) << p.x << "," << p.y;
    EXPECT_EQ(r, p.r) << p.x << "," << p.y;
  }
}

TEST_F(ConfigTest, FontNameIsCutOnACharacterBoundary) {
  char out[16];
  CutConfigFontName("Short", out);
  EXPECT_STREQ(out, "Short");
  CutConfigFontName("ABCDEFGHIJKLMNOPQRSTU", out);
  EXPECT_STREQ(out, "ABCDEFGHIJKLMNO");
  // Fourteen bytes, then a double-byte character over bytes 15 and 16: left out.
  CutConfigFontName("ABCDEFGHIJKLMN\x82\xa0Z", out);
  EXPECT_STREQ(out, "ABCDEFGHIJKLMN");
  CutConfigFontName("ABCDEFGHIJKLM\x82\xa0Z", out);
  EXPECT_STREQ(out, "ABCDEFGHIJKLM\x82\xa0");
}

TEST_F(ConfigTest, FontChangeReLaysTheWaitingMessage) {
  strcpy(Settings.FontName, "IPAGothic");
  ASSERT_EQ(AddFontToList("IPAGothic"), 1);
  ASSERT_EQ(AddFontToList("IPAPGothic"), 1);  // another face with Japanese, whose Latin letters differ
  Message("Wide Mmm text");
  RevealAll();
  std::vector<uint8_t> before(MsgWindowSkin.textLayer, MsgWindowSkin.textLayer + 800 * 140);
  ASSERT_EQ(OpenConfigScreen(), 1);
  Click(1, 0);
  EXPECT_STREQ(Settings.FontName, "IPAPGothic");
  MsgRecomposeRequest = 0;
  CloseConfigScreen();
  EXPECT_EQ(MsgRecomposeRequest, 1u);
  std::vector<uint8_t> after(MsgWindowSkin.textLayer, MsgWindowSkin.textLayer + 800 * 140);
  EXPECT_NE(before, after);
}

TEST_F(ConfigTest, SettingsFileAfterCloseHoldsTheChanges) {
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
  mkdir((config / "Nolt").c_str(), 0755);
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n\"MsgSpeed\"=dword:00000000\n";
  WriteBytes(config / "Nolt/BRIARCHORUS.reg", std::vector<unsigned char>(text.begin(), text.end()));
  ASSERT_EQ(OpenConfigScreen(), 1);
  Click(0, 3);
  Click(4, 1);
  Click(10, 6);
  Click(11, 0);
  CloseConfigScreen();
  SettingsRecord want = Settings;
  ASSERT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 1);  // as the close of the window writes them
  std::vector<unsigned char> file = ReadBytes(config / "Nolt/BRIARCHORUS.reg");
  std::string written(file.begin(), file.end());
  EXPECT_NE(written.find("\"MsgSpeed\"=hex:03,00,00,00"), std::string::npos) << written;
  memset(&Settings, 0, sizeof Settings);
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_EQ(Settings.MsgSpeed, 3u);
  EXPECT_EQ(Settings.AutoMsg, want.AutoMsg);
  EXPECT_EQ(Settings.Volume[1], 600u);
  EXPECT_EQ(Settings.Mute[2], 1u);
  unsetenv("XDG_CONFIG_HOME");
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
}

}  // namespace
