// The save/load screen: the slots' files on each page, the automatic order, keyboard navigation, the
// summary's lines; then against a game folder: opening over the game, saving (and the overwrite question),
// loading back the saved scene, pages, the mode switch, the screen opcodes and the input, and save files
// that are empty, short or foreign showing as slots without a summary.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/frame.h"
#include "app/framedraw.h"
#include "app/pointer.h"
#include "platform/window.h"
#include "screens/dispatch.h"
#include "screens/msgtext.h"
#include "screens/popupmenu.h"
#include "screens/saveload.h"
#include "screens/yesno.h"
#include "script/savegame.h"
#include "script/systemsave.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/screens/screens.h"
#include "tests/stage/stagescript.h"
#include "tools/lib/uiart.h"

namespace {

TEST(SaveLoadPages, SlotItemsNameTheirFiles) {
  const int32_t order[4] = {3, 2, 1, 0};
  struct Case {
    int32_t page, item;
    int ok, number, automatic;
  } cases[] = {
      {0, 1, 1, 1, 0},  {0, 4, 1, 4, 0},   {8, 4, 1, 36, 0},  {9, 1, 1, 37, 0}, {9, 3, 1, 39, 0},
      {9, 4, 1, 99, 0},  // the quick save takes the place of number 40
      {10, 1, 1, 3, 1}, {10, 3, 1, 1, 1},  {10, 4, 0, 0, 0},  // no automatic save in the fourth slot
      {0, 0, 0, 0, 0},  {0, 5, 0, 0, 0},   {11, 1, 0, 0, 0},  {-1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int number = 0, automatic = 0;
    EXPECT_EQ(SaveLoadSlotFile(c.page, c.item, order, &number, &automatic), c.ok) << c.page << "/" << c.item;
    if (!c.ok) continue;
    EXPECT_EQ(number, c.number) << c.page << "/" << c.item;
    EXPECT_EQ(automatic, c.automatic) << c.page << "/" << c.item;
  }
}

TEST(SaveLoadPages, AutomaticSavesNewestFirst) {
  int32_t order[4];
  SaveLoadAutomaticOrder(3, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{3, 2, 1, 4}));
  SaveLoadAutomaticOrder(1, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{1, 4, 3, 2}));
  SaveLoadAutomaticOrder(-1, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{0, 0, 0, 0}));
}

struct NavCase {
  int32_t page, from, at;  // the hovered item, and the item whose cell holds the cursor
  uint32_t scriptOpened;
  int32_t (*move)();
  int32_t to;
  const char* what;
};

// The grid cell of `item` (row-major first).
static void CellOf(int32_t item, int32_t* row, int32_t* column) {
  *row = *column = 0;
  for (int32_t r = 0; r < kSaveLoadNavRows; r++)
    for (int32_t c = 0; c < kSaveLoadNavColumns; c++)
      if (SaveLoadGridItem(r, c) == item) return (void)(*row = r, *column = c);
}

TEST(SaveLoadNavigation, MovesOverTheGrid) {
  const int32_t tab0 = kSaveLoadItemFirstTab;
  const NavCase cases[] = {
      {0, 0, 4, 0, NavRight, 1, "no item: the first cell"},
      {0, 2, 2, 0, NavLeft, 1, "lower left, left: the row above from column 0"},
      {0, tab0, tab0, 0, NavLeft, 2, "first tab, left: the lower left slot"},
      {0, 4, 4, 0, NavRight, 15, "lower right, right: the row below from column 15"},
      {10, 4, 4, 0, NavRight, 14, "the current page's tab is passed over"},
      {0, 1, 1, 0, NavUp, 1, "nothing above: the cursor stays"},
      {0, 1, 1, 0, NavDown, 2, "down the column"},
      {0, 3, 3, 0, NavDown, 4, "down the right column"},
      {3, 7, 7, 0, NavRight, 9, "the current tab is skipped to the right"},
      {0, kSaveLoadItemQuickLoad, kSaveLoadItemQuickLoad, 0, NavDown, kSaveLoadItemSwitch, "quick load, down: the switch"},
      {0, kSaveLoadItemQuickLoad, kSaveLoadItemQuickLoad, 1, NavDown, kSaveLoadItemClose, "a script-opened screen skips the switch"},
      {0, kSaveLoadItemClose, kSaveLoadItemClose, 0, NavLeft, kSaveLoadItemTitle, "close, left: title"},
      {0, kSaveLoadItemTitle, kSaveLoadItemTitle, 0, NavUp, 14, "title, up: the tab above it"},
      {0, kSaveLoadItemClose, kSaveLoadItemClose, 0, NavRight, kSaveLoadItemClose, "nothing to the right or below"},
      // The pointer's item is not where the keys start: the cursor is.
      {0, 4, 1, 0, NavRight, 3, "hovered lower right, cursor upper left: right goes to upper right"},
      {3, kSaveLoadItemClose, 2, 0, NavDown, tab0, "hovered close, cursor lower left: down goes to the first tab"},
      {0, kSaveLoadItemTitle, 3, 0, NavLeft, 1, "hovered title, cursor upper right: left goes to upper left"},
  };
  for (const NavCase& c : cases) {
    SaveLoadScreen = SaveLoadScreenRecord{};
    SaveLoadScreen.page = c.page;
    SaveLoadScreen.hovered = c.from;
    CellOf(c.at, &SaveLoadScreen.cursorRow, &SaveLoadScreen.cursorColumn);
    SaveLoadScreen.scriptOpened = c.scriptOpened;
    EXPECT_EQ(c.move(), c.to) << c.what;
    EXPECT_EQ(SaveLoadGridItem(SaveLoadScreen.cursorRow, SaveLoadScreen.cursorColumn), c.to) << c.what;
  }
  SaveLoadScreen = SaveLoadScreenRecord{};
}

// Collects the summary's lines.
static void Collect(void* user, const char* start, int length) {
  ((std::vector<std::string>*)user)->push_back(std::string(start, (size_t)length));
}

TEST(SaveLoadSummary, LinesAreCutAt44BytesOnCharacterBoundaries) {
  std::vector<std::string> lines;
  std::string fifty(50, 'a');
  EXPECT_EQ(SplitSummaryLines(fifty.c_str(), Collect, &lines), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(44, 'a'), std::string(6, 'a')}));
  // Byte 44 begins a double-byte character: the first line has 43 bytes, the character starts the next.
  lines.clear();
  std::string split = std::string(43, 'a') + "\x82\xa0" + "bcd";
  SplitSummaryLines(split.c_str(), Collect, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(43, 'a'), "\x82\xa0" "bcd"}));
  // "\n" ends a line and is skipped.
  lines.clear();
  SplitSummaryLines("one\\ntwo", Collect, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  lines.clear();
  EXPECT_EQ(SplitSummaryLines("", Collect, &lines), 0);
}

TEST(SaveLoadSummary, FieldsAreCutOnCharacterBoundaries) {
  char out[5];
  CopyCutText(out, sizeof out, "ab\x82\xa0" "c", 16);
  EXPECT_STREQ(out, "ab\x82\xa0");
  CopyCutText(out, sizeof out, "abc\x82\xa0", 16);
  EXPECT_STREQ(out, "abc");  // the character would not fit whole
  CopyCutText(out, sizeof out, "abc\\n", 16);
  EXPECT_STREQ(out, "abc");  // nor an escape
  const char unterminated[3] = {'x', 'y', 'z'};
  CopyCutText(out, sizeof out, unterminated, sizeof unterminated);
  EXPECT_STREQ(out, "xyz");
}

// A file's stamp may lie anywhere a file system can keep it (one with 64-bit seconds keeps years past the
// top of int): the year is written whole, and a stamp with no local time leaves the no-data texts.
TEST(SaveLoadDates, StampsAtTheEndsOfTheRangeAreWrittenWhole) {
  // Midsummer at noon, so that no time zone moves the year.
  auto midsummer = [](long long year) {
    struct tm t = {};
    t.tm_year = (int)(year - 1900), t.tm_mon = 6, t.tm_mday = 1, t.tm_hour = 12;
    return timegm(&t);
  };
  const struct {
    time_t when;
    int ok;
    const char* year;  // the date's beginning
  } cases[] = {
      {midsummer(2021), 1, "2021/07/01("},
      {midsummer(INT_MAX), 1, "2147483647/07/01("},
      {midsummer((long long)INT_MAX + 1), 1, "2147483648/07/01("},  // tm_year + 1900 is past int
      {midsummer((long long)INT_MAX + 1900), 1, "2147485547/07/01("},  // tm_year is INT_MAX
      {midsummer(-1000000), 1, "-1000000/07/01("},
      {std::numeric_limits<time_t>::max(), 0, "none"},
      {std::numeric_limits<time_t>::min(), 0, "none"},
  };
  for (const auto& c : cases) {
    char date[32] = "none", time[16] = "--:--:--";
    EXPECT_EQ(FormatSaveStamp(c.when, date, sizeof date, time, sizeof time), c.ok) << c.year;
    EXPECT_EQ(strncmp(date, c.year, strlen(c.year)), 0) << date;
    if (c.ok)
      EXPECT_TRUE(strlen(time) == 8 && time[2] == ':' && time[5] == ':' && time[0] != '-') << time;
    else
      EXPECT_STREQ(time, "--:--:--") << c.year;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Against a game folder

const char kScene[] = "BG_LOAD 0, 0, 0, 0, \"bg1\"\nTRANSITION 0, 0\n";

struct SaveLoadTest : StageScriptTest {
  std::vector<ArcInputFile> Pictures() override {
    std::vector<ArcInputFile> files;
    std::string error;
    EXPECT_TRUE(BuildInterfaceArt(&files, &error)) << error;
    files.push_back({"BG1.WIP", SolidWip(800, 600, 255, 0, 0)});
    files.push_back({"BG2.WIP", SolidWip(800, 600, 0, 255, 0)});
    return files;
  }
  void SetUp() override {
    StageScriptTest::SetUp();
    snprintf(Settings.FontName, sizeof Settings.FontName, "IPAGothic");
    Settings.EffectSkip = 1;
    GlyphTextMode = 1;
    ResetSaveState();
    ResetSystemSaveState();
    ReadSystemSave();
    FreeSaveLoadScreen();
    SaveLoadScreen = SaveLoadScreenRecord{};
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    InstallInputDispatch();
  }
  void TearDown() override {
    CloseSaveLoadScreen();
    FreeYesNoDialog();
    memset(&YesNoDialog, 0, sizeof YesNoDialog);
    ResetSaveState();
    ResetSystemSaveState();
    StageScriptTest::TearDown();
  }
  // START: `scene`, then a named message the game waits on.
  void Play(const char* picture, const char* name = "Alder", const char* text = "Saved here.") {
    WriteLoose("START", std::string("BG_LOAD 0, 0, 0, 0, \"") + picture +
                            "\"\nTRANSITION 0, 0\nMSG_NAMED 1, 0, 0, \"" + name + "\", \"" + text +
                            "\"\nstop:\nWAIT\nGOTO stop\n");
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    MessageState.pending = MessageState.messageWaiting = 0;  // another game: the last one's message is gone
    for (int i = 0; i < 60 && !MessageState.pending; i++) Frame();
    ASSERT_EQ(MessageState.pending, 1u);
    Settle();
  }
  std::string SavePath(const char* name) { return dir / (std::string("savedata/") + name); }
  uintmax_t SizeOf(const char* name) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(SavePath(name), ec);
    return ec ? 0 : n;
  }
  uint32_t ShownAt(int32_t x, int32_t y) { return Shown(x, y); }
  // A game on show, the save screen open over it, and slot 2 saved from the keys: a used slot.
  void SaveSlot2() {
    Play("bg1");
    ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
    Settle();
    ActivateSaveLoadItem(2, 0);
    ASSERT_GT(SizeOf("save02"), 0u);
    Settle();
  }
};

TEST_F(SaveLoadTest, OpensOverTheGameWithACrossFadeAndHoldsTheScript) {
  Play("bg1");
  uint32_t pc = ScriptPosition.pc;
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  EXPECT_TRUE(SaveLoadScreenOpen());
  EXPECT_TRUE(GameScreenOpen());
  EXPECT_EQ(SaveLoadScreen.saveOpen, 1u);
  EXPECT_TRUE(TransitionRunning());
  EXPECT_EQ(TransitionState.kind, 25u);
  EXPECT_EQ(TransitionState.duration, 300u);
  EXPECT_EQ(SaveThumbnail.present, 1u);  // the game's frame, kept for the save
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);  // the fade starts from the game
  Settle();
  EXPECT_EQ(ShownAt(5, 5), 0x10162Cu);  // the screen's background
  // The no-data text of the empty first slot, drawn by glyphs and by the plain path alike.
  auto inkedDate = [this]() {
    int n = 0;
    for (int32_t y = 183; y < 205; y++)
      for (int32_t x = 254; x < 330; x++) n += ShownAt(x, y) != 0x222C54u;
    return n;
  };
  EXPECT_GT(inkedDate(), 20);
  GlyphTextMode = 0;
  SaveLoadScreen.textRedraw = SaveLoadScreen.redraw = 1;
  Frame();
  EXPECT_GT(inkedDate(), 20);
  GlyphTextMode = 1;
  MessageState.pending = 0;  // even a released message does not let the script on while the screen is up
  Frame();
  EXPECT_EQ(ScriptPosition.pc, pc);
  // Closing fades back to the composed game.
  CloseSaveLoadScreenWithFade();
  EXPECT_FALSE(GameScreenOpen());
  EXPECT_EQ(SaveThumbnail.present, 0u);
  EXPECT_EQ(TransitionState.kind, 25u);
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);
}

TEST_F(SaveLoadTest, SavingWritesTheSlotAndShowsItsThumbnailAndSummary) {
  Play("bg1", "Alder", "Saved here.");
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  Settle();
  ActivateSaveLoadItem(1, 0);
  uintmax_t size = SizeOf("save01");
  ASSERT_GT(size, (uintmax_t)kSlotSaveSize);  // the whole save behind its thumbnail
  EXPECT_LT(size, (uintmax_t)kSlotSaveSize + kSaveThumbnailHeaderSize + 2 * kSaveThumbnailBytes);
  EXPECT_NE(SlotSurface(kSaveLoadThumbSlot), nullptr);
  const SaveSlotInfoRecord& info = SaveLoadScreen.slotInfo[0];
  EXPECT_EQ(info.valid, 1u);
  EXPECT_EQ(info.hasName, 1u);
  EXPECT_STREQ(info.name, "Alder");
  EXPECT_STREQ(info.text, "Saved here.");
  EXPECT_EQ(TransitionState.kind, 25u);
  Settle();
  // The thumbnail shows the red game at its place on the screen.
  EXPECT_EQ(ShownAt(96 + 72, 132 + 20), 0xFF0000u);
  // A summary longer than the area: five lines, of which the fourth begins 8 rows above the area's bottom and
  // is cut there, and the fifth is left out; nothing lies below the area.
  memset(SaveLoadScreen.slotInfo[0].text, 'a', 190);
  SaveLoadScreen.hovered = 1;
  DrawSaveLoadScreen();
  auto inked = [](int32_t top, int32_t bottom) {
    int n = 0;
    for (int32_t y = top; y < bottom; y++)
      for (int32_t x = 268; x < 684; x++) n += SaveLoadScreen.textLayer[(size_t)y * 800 + x] != 0;
    return n;
  };
  EXPECT_GT(inked(456 + 26 + 28, 456 + 26 + 42), 0);  // the third line
  EXPECT_GT(inked(456 + 26 + 42, 532), 0);            // the top of the fourth
  EXPECT_EQ(inked(532, 600), 0);
  int shown = 0;  // the fourth line's part on the screen, over the background
  for (int32_t y = 456 + 26 + 42; y < 532; y++)
    for (int32_t x = 268; x < 684; x++)
      shown += GetPixel(SlotSurface((SlotId)TransitionState.newScene), x, y) !=
               GetPixel(SlotSurface(kSaveLoadFirstSlot), x, y);
  EXPECT_GT(shown, 0);
  // The quick-save slot and the automatic page cannot be written.
  SelectSaveLoadPage(9);
  ActivateSaveLoadItem(4, 0);
  SelectSaveLoadPage(10);
  for (int item = 1; item <= 4; item++) ActivateSaveLoadItem(item, 0);
  EXPECT_EQ(SizeOf("save99"), 0u);
  EXPECT_EQ(YesNoDialog.open, 0u);
  SelectSaveLoadPage(9);
  ActivateSaveLoadItem(3, 0);
  EXPECT_GT(SizeOf("save39"), 0u);
}

// A slot's file time is drawn as "yyyy/mm/dd(Day)" and "hh:mm:ss" at their places; an empty slot's time as
// "--:--:--". The text layer holds exactly what those strings draw.
TEST_F(SaveLoadTest, DatesAndTimesAreDrawnInTheirFormat) {
  Play("bg1");
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  Settle();
  ActivateSaveLoadItem(1, 0);
  Settle();
  struct tm t = {};
  t.tm_year = 2021 - 1900, t.tm_mon = 2, t.tm_mday = 14, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  t.tm_isdst = -1;
  const struct timespec when[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, SavePath("save01").c_str(), when, 0), 0);
  SaveLoadScreen.textRedraw = 1;
  DrawSaveLoadScreen();
  // The same strings drawn alone into a layer of their own.
  std::vector<uint8_t> expected(800 * 600, 0);
  ASSERT_TRUE(CreateSlotSurface(6, 800, 600));
  const struct {
    int32_t x, y;
    const char* text;
  } texts[] = {{254, 183, "2021/03/14(Sun)"}, {254 + 68, 183 + 32, "09:05:07"}, {254 + 68, 311 + 32, "--:--:--"}};
  for (const auto& e : texts) RenderText(6, 12, e.x, e.y, 7, 22, Settings.FontName, e.text, expected.data(), nullptr);
  ReleaseSlot(6);
  for (const auto& e : texts) {
    int differ = 0, ink = 0;
    for (int32_t y = e.y; y < e.y + 22; y++)
      for (int32_t x = 240; x < 620; x++) {
        size_t i = (size_t)y * 800 + x;
        differ += SaveLoadScreen.textLayer[i] != expected[i];
        ink += expected[i] != 0;
      }
    EXPECT_GT(ink, 40) << e.text;
    EXPECT_EQ(differ, 0) << e.text;
  }
}

// The popup's quick load loads "save99" and closes the menu; under SaveLock it does nothing at all.
TEST_F(SaveLoadTest, ThePopupsQuickLoadIsRefusedUnderSaveLock) {
  Play("bg1");
  ASSERT_EQ(SaveGame(kSaveQuickSlot, 0), 1);
  Play("bg2");
  ASSERT_EQ(ShownAt(400, 20), 0x00FF00u);
  Settings.EffectSkip = 1;
  SaveLock = 1;
  OpenPopupMenu();
  ActivatePopupItem(kPopupQuickLoad, 0);
  EXPECT_EQ(PopupMenu.open, 1u);
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0x00FF00u);
  SaveLock = 0;
  ActivatePopupItem(kPopupQuickLoad, 0);
  EXPECT_EQ(PopupMenu.open, 0u);
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);
}

TEST_F(SaveLoadTest, AnExistingSaveIsOverwrittenOnlyAfterYes) {
  SaveSlot2();
  if (HasFatalFailure()) return;
  std::string path = SavePath("save02");
  std::filesystem::last_write_time(path, std::filesystem::file_time_type{});
  // From the keyboard the question opens with yes preselected; "no" keeps the old file.
  ActivateSaveLoadItem(2, 0);
  ASSERT_EQ(YesNoDialog.open, 1u);
  EXPECT_EQ(YesNoDialog.question, (uint32_t)kAskOverwrite);
  EXPECT_EQ(YesNoDialog.answer, 0);
  YesNoDialog.answer = 1;
  CloseYesNoDialog();
  RunConfirmedAction();
  EXPECT_EQ(std::filesystem::last_write_time(path), std::filesystem::file_time_type{});
  // "Yes" writes it again.
  ActivateSaveLoadItem(2, 0);
  ASSERT_EQ(YesNoDialog.open, 1u);
  CloseYesNoDialog();
  RunConfirmedAction();
  EXPECT_NE(std::filesystem::last_write_time(path), std::filesystem::file_time_type{});
  EXPECT_TRUE(SaveLoadScreenOpen());
}

// The game loop's passes with the pointer on the "test" window driver: the pointer read and glided, the keys
// and clicks dispatched, the timers (where a finished question's action runs), the script and the frame.
struct SaveLoadPointerTest : SaveLoadTest {
  void SetUp() override {
    SaveLoadTest::SetUp();
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    ResetPointerState();
    MouseInClient = 1;
  }
  void TearDown() override {
    ResetPointerState();
    MouseInClient = 0;
    PlatformWindowQuit();
    SaveLoadTest::TearDown();
  }
  // The player's pointer on the window.
  static void PointerAt(int32_t x, int32_t y) {
    PlatformTestWindow.cursorX = x;
    PlatformTestWindow.cursorY = y;
  }
  void Pass(uint32_t keys, int32_t dx = 0, uint16_t clicks = 0) {
    now += 20;
    g_stageClock = now;
    InputState kb{keys, keys, 0}, pad{};
    MouseState mouse{dx, 0, 0, clicks, clicks, 0};
    UpdatePointer(&kb, &mouse, &pad, now);
    UpdateTimers(now);
    RunScript((int)MouseInUse, now);
    UpdateFrame(20, (int)MouseInUse, now);
  }
};

// A used slot clicked: the overwrite question opens and the pointer glides onto it. Answered, the pointer goes
// back to the slot only after a "yes" given with the mouse; after a "no", or a "yes" from the keys, the next
// move of the mouse puts the pointer where the player moves it (no glide left waiting takes it away).
TEST_F(SaveLoadPointerTest, ThePointerGlidesBackToTheSlotOnlyAfterAYesByTheMouse) {
  SaveSlot2();
  if (HasFatalFailure()) return;
  const uint32_t kEscape = 1u << kKeyBitEscape, kLeft = 1u << kKeyBitLeft, kReturn = 1u << kKeyBitReturn;
  const struct {
    const char* what;
    uint32_t keys[2];  // pressed in two passes
    int clickOn;       // -1: no click; else the button clicked
    bool yes, glidesBack;
  } cases[] = {
      {"no by Escape", {kEscape, 0}, -1, false, false},
      {"no by a click", {0, 0}, 1, false, false},
      {"yes by Left and Return", {kLeft, kReturn}, -1, true, false},
      {"yes by a click", {0, 0}, 0, true, true},
  };
  const int32_t slotX = 300, slotY = 300;  // on slot 2
  const std::string path = SavePath("save02");
  for (const auto& c : cases) {
    Settle();  // the last save's transition
    std::filesystem::last_write_time(path, std::filesystem::file_time_type{});
    ResetPointerState();
    PointerAt(slotX, slotY);
    Pass(0, 5, 1);
    ASSERT_EQ(YesNoDialog.open, 1u) << c.what;
    ASSERT_EQ(YesNoDialog.glideBack, 1u) << c.what;
    ASSERT_EQ(CursorGlide.active, 1u) << c.what;
    for (int i = 0; i < 20 && CursorGlide.active; i++) Pass(0);
    ASSERT_EQ(CursorX, kYesNoGlideX) << c.what;
    ASSERT_EQ(CursorY, kYesNoGlideY) << c.what;
    if (c.clickOn >= 0) {
      int32_t x, y;
      YesNoButtonCentre(c.clickOn, &x, &y);
      PointerAt(x, y);
      Pass(0, 5, 1);
    } else {
      for (uint32_t keys : c.keys)
        if (keys) Pass(keys);
    }
    ASSERT_EQ(YesNoDialog.open, 0u) << c.what;
    EXPECT_EQ(YesNoDialog.overwritePending, 0u) << c.what;
    EXPECT_EQ(YesNoDialog.glideBack, 0u) << c.what;
    EXPECT_EQ(std::filesystem::last_write_time(path) != std::filesystem::file_time_type{}, c.yes) << c.what;
    // At the next pass the mouse moves once, toward the screen's title button.
    PointerAt(700, 560);
    Pass(0, 40);
    EXPECT_EQ(CursorGlide.active == 1, c.glidesBack) << c.what;
    if (!c.glidesBack) {
      EXPECT_EQ(CursorX, 700) << c.what;
      EXPECT_EQ(CursorY, 560) << c.what;
      EXPECT_EQ(PlatformTestWindow.cursorX, 700) << c.what;  // the system pointer was not moved
      EXPECT_EQ(YesNoDialog.open, 0u) << c.what;
      continue;
    }
    // The glide back started with the answer: the pointer is on its way to the slot, not under the player's hand.
    EXPECT_NE(CursorX, 700) << c.what;
    for (int i = 0; i < 20 && CursorGlide.active; i++) Pass(0);
    EXPECT_EQ(CursorX, slotX) << c.what;
    EXPECT_EQ(CursorY, slotY) << c.what;
    EXPECT_EQ(PlatformTestWindow.cursorX, slotX) << c.what;
  }
}

TEST_F(SaveLoadTest, LoadingASlotBringsTheSavedSceneBack) {
  Play("bg1");
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  Settle();
  SelectSaveLoadPage(2);
  ActivateSaveLoadItem(3, 0);  // slot 11
  ASSERT_GT(SizeOf("save11"), 0u);
  CloseSaveLoadScreenWithFade();
  Settle();
  Play("bg2", "Birch", "Elsewhere.");
  ASSERT_EQ(ShownAt(400, 20), 0x00FF00u);
  // The load screen reopens on the same page.
  ASSERT_EQ(OpenSaveLoadScreen(1, 1), 1);
  EXPECT_EQ(SaveLoadScreen.page, 2);
  EXPECT_EQ(SaveLoadScreen.slotInfo[2].valid, 1u);
  Settle();
  ActivateSaveLoadItem(3, 0);
  EXPECT_FALSE(SaveLoadScreenOpen());
  EXPECT_EQ(TransitionState.kind, 43u);  // the load's own transition
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);
  EXPECT_STREQ(MessageState.name, "Alder");
}

TEST_F(SaveLoadTest, BadSaveFilesShowAsSlotsWithoutASummary) {
  Play("bg1");
  ASSERT_EQ(SaveGame(5, 0), 1);
  std::vector<uint8_t> whole;
  ASSERT_TRUE(ReadSaveFileOf(5, 0, &whole));
  std::filesystem::create_directories(dir / "savedata");
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(SavePath(name), std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  };
  std::vector<uint8_t> foreign(5000, 0x5a);
  std::vector<uint8_t> hugeWip = {'W', 'I', 'P', 'F', 1, 0, 24, 0, 0xff, 0xff, 0, 0, 0xff, 0xff, 0, 0};
  hugeWip.resize(200, 0);
  write("save01", {});                                                          // empty
  write("save02", foreign);                                                     // foreign
  write("save03", std::vector<uint8_t>(whole.begin(), whole.begin() + (long)whole.size() / 2));  // cut short
  write("save04", hugeWip);                                                     // a picture header of 65535 x 65535
  ASSERT_EQ(OpenSaveLoadScreen(1, 1), 1);
  SelectSaveLoadPage(0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(SaveLoadScreen.slotInfo[i].valid, 0u) << i;
  EXPECT_EQ(SlotSurface(kSaveLoadThumbSlot + 1), nullptr);
  EXPECT_EQ(SlotSurface(kSaveLoadThumbSlot + 3), nullptr);
  for (int item = 1; item <= 4; item++) {
    SaveLoadScreen.hovered = item;
    DrawSaveLoadScreen();  // drawn with no summary, nothing read out of bounds
  }
  // A slot that cannot be loaded closes the screen and shows the game again.
  Settle();
  ActivateSaveLoadItem(2, 0);
  EXPECT_FALSE(SaveLoadScreenOpen());
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);
  // The good file on the next page still reads.
  ASSERT_EQ(OpenSaveLoadScreen(1, 1), 1);
  SelectSaveLoadPage(1);
  EXPECT_EQ(SaveLoadScreen.slotInfo[0].valid, 1u);
}

TEST_F(SaveLoadTest, TabsTheSwitchAndTheScriptOpenedScreen) {
  Play("bg1");
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  SaveLoadScreen.hovered = kSaveLoadItemLastTab;
  ActivateSaveLoadItem(kSaveLoadItemLastTab, 0);
  EXPECT_EQ(SaveLoadScreen.page, 10);
  EXPECT_EQ(SaveLoadScreen.hovered, kSaveLoadItemFirstTab);  // the cursor moved on to page 0's tab
  ActivateSaveLoadItem(kSaveLoadItemFirstTab, 0);
  EXPECT_EQ(SaveLoadScreen.page, 0);
  EXPECT_EQ(SaveLoadScreen.hovered, kSaveLoadItemFirstTab + 1);
  // The switch reopens in the other mode, keeping the time the screen first opened.
  uint32_t opened = SaveLoadScreen.openedAt;
  g_stageClock += 5000;
  ActivateSaveLoadItem(kSaveLoadItemSwitch, 0);
  EXPECT_EQ(SaveLoadScreen.mode, 1u);
  EXPECT_EQ(SaveLoadScreen.loadOpen, 1u);
  EXPECT_EQ(SaveLoadScreen.saveOpen, 0u);
  EXPECT_EQ(SaveLoadScreen.openedAt, opened);
  // The title item asks its question with "no" preselected from the keys.
  ActivateSaveLoadItem(kSaveLoadItemTitle, 0);
  EXPECT_EQ(YesNoDialog.question, (uint32_t)kAskTitle);
  EXPECT_EQ(YesNoDialog.answer, 1);
  CloseYesNoDialog();
  RunConfirmedAction();
  CloseSaveLoadScreen();

  // The screen opcodes: variable 997 at 0 opens a script-opened screen, which has no switch.
  WriteLoose("START",
             "BG_LOAD 0, 0, 0, 0, \"bg1\"\nTRANSITION 0, 0\nSAVE_SCREEN\nVAR 1, 1, 0, 1\nstop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  ScriptVariables[1] = 0;
  MessageState.pending = MessageState.messageWaiting = 0;
  SaveLoadScreen.hovered = 7;
  for (int i = 0; i < 10 && !SaveLoadScreenOpen(); i++) Frame();
  ASSERT_TRUE(SaveLoadScreenOpen());
  EXPECT_EQ(SaveLoadScreen.mode, 0u);
  EXPECT_EQ(SaveLoadScreen.scriptOpened, 1u);
  EXPECT_EQ(SaveLoadScreen.hovered, 7);  // opened by the script without the pointer: the cursor is kept
  for (int i = 0; i < 30; i++) Frame();
  EXPECT_EQ(ScriptVariables[1], 0);  // the script waits while the screen is up
  ActivateSaveLoadItem(kSaveLoadItemSwitch, 0);
  EXPECT_EQ(SaveLoadScreen.mode, 0u);
  SaveLoadScreen.hovered = 0;
  ScreenInputHooks[kScreenSaveLoad].hover(700 + 10, 456 + 10, 0);  // over the hidden switch
  EXPECT_EQ(SaveLoadScreen.hovered, 0);
  // The right click closes the screen; the script goes on.
  HandleRightClick();
  EXPECT_FALSE(SaveLoadScreenOpen());
  EXPECT_EQ(SaveLoadScreen.scriptOpened, 0u);
  for (int i = 0; i < 60 && ScriptVariables[1] == 0; i++) Frame();
  EXPECT_EQ(ScriptVariables[1], 1);
  // With variable 997 set, LOAD_SCREEN opens the load screen with its switch.
  WriteLoose("START", "VAR 1, 997, 0, 1\nLOAD_SCREEN\nstop:\nWAIT\nGOTO stop\n");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  for (int i = 0; i < 10 && !SaveLoadScreenOpen(); i++) Frame();
  ASSERT_TRUE(SaveLoadScreenOpen());
  EXPECT_EQ(SaveLoadScreen.mode, 1u);
  EXPECT_EQ(SaveLoadScreen.scriptOpened, 0u);
}

TEST_F(SaveLoadTest, AMissingPictureOrHitMapOpensNothing) {
  Play("bg1");
  std::vector<ArcInputFile> files;
  for (ArcInputFile& f : Pictures())
    if (f.name != "load.msk") files.push_back(std::move(f));
  std::string error;
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  EXPECT_EQ(OpenSaveLoadScreen(1, 1), 0);
  EXPECT_FALSE(SaveLoadScreenOpen());
  for (SlotId k = kSaveLoadFirstSlot; k <= kSaveLoadLastSlot; k++) EXPECT_EQ(SlotSurface(k), nullptr) << k;
  // The save screen opens; its switch to the load screen fails and the game comes back whole.
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  Settle();
  SaveLoadScreen.hovered = 3;
  ActivateSaveLoadItem(kSaveLoadItemSwitch, 0);
  EXPECT_FALSE(SaveLoadScreenOpen());
  EXPECT_EQ(SaveLoadScreen.hitMap, nullptr);
  EXPECT_EQ(SaveThumbnail.present, 0u);
  Settle();
  EXPECT_EQ(ShownAt(400, 20), 0xFF0000u);
  // Reopened without a reset, the hovered item is kept.
  ASSERT_EQ(OpenSaveLoadScreen(0, 0), 1);
  EXPECT_EQ(SaveLoadScreen.hovered, 3);
}

TEST_F(SaveLoadTest, PointerAndKeysChooseTheHoveredItem) {
  Play("bg1");
  ASSERT_EQ(OpenSaveLoadScreen(1, 0), 1);
  const ScreenInputHook& hook = ScreenInputHooks[kScreenSaveLoad];
  ASSERT_TRUE(hook.open());
  // Nothing is taken while the opening fade runs.
  hook.hover(100, 200, 0);
  EXPECT_EQ(SaveLoadScreen.hovered, 0);
  Settle();
  struct {
    int32_t x, y, item;
  } spots[] = {{40, 130, 1}, {300, 300, 2}, {420, 130, 3}, {760, 370, 4}, {330, 390, 5}, {740, 410, 15},
               {710, 430, 16}, {30, 545, 18}, {780, 560, 19}, {5, 5, 0}, {-1, 5, 0}, {800, 5, 0}, {5, 600, 0}};
  for (const auto& s : spots) {
    hook.hover(s.x, s.y, 0);
    EXPECT_EQ(SaveLoadScreen.hovered, s.item) << s.x << "," << s.y;
  }
  // A hovered item redraws the screen at the next frame: the lit slot frame shows.
  hook.hover(40, 130, 0);
  EXPECT_EQ(SaveLoadScreen.redraw, 1u);
  Frame();
  EXPECT_EQ(SaveLoadScreen.redraw, 0u);
  EXPECT_EQ(ShownAt(86, 125), 0xF0A03Cu);
  // The keys move the grid cursor, which the pointer does not move: with slot 4 under the pointer and the
  // cursor still on slot 1, Right goes to slot 3.
  hook.hover(760, 370, 0);
  ASSERT_EQ(SaveLoadScreen.hovered, 4);
  InputState kb{}, pad{};
  kb.held = kb.pressed = 1u << kKeyBitRight;
  ResetInputDispatch();
  HandleKeyInput(now, &kb, &pad);
  EXPECT_EQ(SaveLoadScreen.hovered, 3);
  // Return on it saves slot 3.
  kb = InputState{};
  kb.pressed = 1u << kKeyBitReturn;
  ResetInputDispatch();
  HandleKeyInput(now, &kb, &pad);
  EXPECT_GT(SizeOf("save03"), 0u);
  Settle();
  // Escape closes.
  kb.pressed = 1u << kKeyBitEscape;
  HandleKeyInput(now, &kb, &pad);
  EXPECT_FALSE(SaveLoadScreenOpen());
}

}  // namespace
