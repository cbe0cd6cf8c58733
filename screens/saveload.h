// The save/load screen: one full-frame screen for saving and for loading, four slots a page with the
// thumbnail, the date and time of each file and a summary of the message or choices that were on screen,
// eleven page tabs (pages 0..9 of slot saves, page 10 of the automatic saves) and the buttons quick load,
// switch between saving and loading, back to the title and close. It is drawn into the new-scene surface
// and shown through the scene flip; it opens and closes with a 300 ms cross-fade.
//
// Items (hit map bytes and navigation cells): 1..4 the slots (1 upper left, 2 lower left, 3 upper right,
// 4 lower right), 5 + p the tab of page p (15 the automatic page), 16 quick load, 17 switch, 18 title,
// 19 close. Slot item i on page p is the file "save%02d" of 4p + i, except page 9 item 4, the quick save
// "save99"; on page 10 it is "asave%1d" of the automatic order, newest first.
//
// Pictures of "CHIP.ARC": "save.wip" or "load.wip", frame k in slot 614 + k: 1 the background; 2 the sheet
// of slot labels (53 x 124 cells) and page tabs (32 x 32, the automatic tab 48 x 32; current page's at y
// 744, hovered at y 776); 3 the highlighted slot frames (311 x 124); 4 the caption lines (416 x 15, one a
// slot number and one a button); 5..12 the buttons quick load, switch, title, close, each highlighted then
// normal, placed at their records' x and y. "save.msk" / "load.msk" is the hit map. Slots 627..630 hold the
// thumbnails, 631 the text picture; the screen owns slots 615..715 while it is up.
//
// Lifetime: SaveLoadScreen is zeroed at game initialisation; the page, the hovered item and the cursor
// survive closing. The pictures, the hit map and the text layer are taken by OpenSaveLoadScreen and given
// back by FreeSaveLoadScreen (closing, switching modes, game release). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "display/wip.h"

struct InputState;
struct ScreenInputHook;

enum {
  kSaveLoadFirstSlot = 615,
  kSaveLoadLastSlot = 715,
  kSaveLoadThumbSlot = 627,  // slot i's thumbnail in 627 + i
  kSaveLoadTextSlot = 631,
  kSaveLoadMaxFrames = 101,
  kSaveLoadSlotsPerPage = 4,
  kSaveLoadAutoPage = 10,
  kSaveLoadPages = 11,
  kSaveLoadNavRows = 18,
  kSaveLoadNavColumns = 16,
};

enum SaveLoadItem {
  kSaveLoadItemFirstTab = 5,
  kSaveLoadItemLastTab = 15,
  kSaveLoadItemQuickLoad = 16,
  kSaveLoadItemSwitch = 17,
  kSaveLoadItemTitle = 18,
  kSaveLoadItemClose = 19,
};

// The summary of one shown save (code page 932, each text terminated and cut on a character boundary).
struct SaveSlotInfoRecord {
  uint32_t valid;        // something to show
  uint32_t hasName;      // the message had a speaker name
  uint32_t isChoice;     // choices were up
  uint32_t choiceCount;  // 1..4
  char name[45];
  union {
    char text[191];
    char choices[4][47];
  };
};
static_assert(sizeof(SaveSlotInfoRecord) == 252, "a slot summary is 252 bytes");

struct SaveLoadScreenRecord {
  int32_t page;      // 0..9 slot saves, 10 automatic saves; kept between openings
  int32_t hovered;   // 0 none, 1..19
  uint32_t mode;     // 0 save, 1 load
  uint32_t active;   // the pictures are loaded and the screen is up
  void* hitMapRaw;
  uint8_t* hitMap;   // one item byte per pixel
  int32_t hitMapWidth, hitMapHeight;
  void* textLayerRaw;
  uint8_t* textLayer;  // 800 x 600 coverage of slot 631
  int32_t cursorColumn, cursorRow;  // the keyboard's cell in the grid
  WipFrameRecord frames[kSaveLoadMaxFrames];  // frame k at index k - 1
  uint32_t frameCount;
  int32_t automaticOrder[4];  // the automatic save in slot i of page 10; 0 none
  char titleCache[4][27];     // the chapter title each shown file ends with
  SaveSlotInfoRecord slotInfo[4];
  uint32_t saveOpen, loadOpen;  // the dispatch's flags: one is set while the screen is up
  uint32_t scriptOpened;        // opened by the script's screen opcodes: no switch item, mode kept
  uint32_t redraw;              // the frame update draws the screen again and flips
  uint32_t textRedraw;          // the dates and times are drawn again
  uint32_t openedAt;            // ms when the screen opened (the pause the animations are shifted by)
  int32_t selectedSlot;         // the slot the overwrite question is about
};
extern SaveLoadScreenRecord SaveLoadScreen;

// Opens the screen in `mode` (0 save, 1 load); `resetCursor` clears the hovered item (so does reopening a
// script-opened screen that hovered the hidden switch). An open screen is freed and opened again (the mode
// switch). The pictures, the hit map, slot 631 and the text layer are taken, the shown page's slots read,
// the screen drawn into the new-scene surface, and the frame (slot 0) cross-fades into it over 300 ms. The
// frame is kept as the save thumbnail unless one is kept already or a script-opened load screen asks
// nothing to be saved. 0, with everything taken freed and the screen not open, for a missing picture or hit
// map, more than 101 frames, or no memory.
int OpenSaveLoadScreen(int resetCursor, int mode);
// Closes the screen (nothing when it is not up): pictures freed, the save thumbnail dropped, the flags
// cleared, and the running animations moved on by the time the screen was up. The caller composes the
// scene and cross-fades, or loads a game.
void CloseSaveLoadScreen();
// Releases slots 615..715, the hit map and the text layer; the screen is no longer active.
void FreeSaveLoadScreen();
// 1 while the save or the load screen is up.
int SaveLoadScreenOpen();

// Shows page 0..10: the cursor moves on to the next tab (after page 10 to page 0's), the four slots are
// read again and the screen is redrawn; the new picture replaces the old at the next frame.
void SelectSaveLoadPage(int32_t page);
// A save file's stamp `when` in local time as the slot shows it: "yyyy/mm/dd(Day)" into `date` and
// "hh:mm:ss" into `time`, each cut to its size. 0, both left as they were, when the stamp has no local
// time (a year past the C library's range).
int FormatSaveStamp(time_t when, char* date, size_t dateSize, char* time, size_t timeSize);
// Draws the whole screen into the new-scene surface (the dates again when textRedraw is set).
void DrawSaveLoadScreen();
// The frame update's part: when the redraw flag is set, the screen is drawn and the scenes flipped.
void DrawSaveLoadFrame();
// After every surface was reloaded: the text picture is drawn again at the next frame.
void RedrawSaveLoadAfterReload();

// The file behind slot item 1..4 on `page` (the automatic order read for page 10): 1 with the number
// (1..39, 99, or 1..4 with *automatic 1); 0 for an empty automatic slot or an item outside 1..4.
int SaveLoadSlotFile(int32_t page, int32_t item, const int32_t automaticOrder[4], int* number, int* automatic);
// 1 when save "save%02d" (automatic 0) or "asave%1d" (automatic 1) of `number` exists.
int SaveFileExists(int number, int automatic);
// The automatic order of page 10 from the newest automatic save `newest` (1..4, or below 1 for none):
// newest first, wrapping below 1 to 4.
void SaveLoadAutomaticOrder(int newest, int32_t order[4]);

// Keyboard navigation over the grid: each moves the cursor and returns the item under it. A cell is taken
// when it is not 0, not the current page's tab and not the switch of a script-opened screen. With no item
// hovered each does NavFirstItem. Where nothing is found the cursor stays. The moves start from the cursor,
// which only these moves and a page change set: an item the pointer hovers does not move it.
int32_t NavFirstItem();
int32_t NavUp();
int32_t NavDown();
int32_t NavLeft();
int32_t NavRight();
// The item of grid cell (row, column); 0 outside the grid.
int32_t SaveLoadGridItem(int32_t row, int32_t column);

// Fills SaveLoadScreen.slotInfo[index] from the whole save file `data` (thumbnail and all); a file that
// is short, foreign or does not check leaves the entry invalid (nothing shown).
void ReadSaveSlotInfo(const uint8_t* data, size_t size, int index);
// Copies `src` (at most `srcSize` bytes, up to its terminator) into `dst` of `capacity` bytes (terminator
// included), cut on a character boundary: a double-byte character and a backslash escape are never split.
void CopyCutText(char* dst, size_t capacity, const char* src, size_t srcSize);
// Splits `text` into the summary's lines: at most 44 bytes each, ending early at "\n" (the two bytes are
// skipped), a line cut at 44 bytes whose last byte would begin a double-byte character ends before it.
// Calls `line` with each line's start and length; returns the number of lines.
int SplitSummaryLines(const char* text, void (*line)(void* user, const char* start, int length), void* user);
// Draws slot `index`'s summary into slot 631 and the text layer from (x, y), clipped to the summary area
// (76 pixels from y): a text line that begins inside it is cut at its bottom, a line that begins below it is
// left out.
void DrawSaveSlotSummary(int index, int32_t x, int32_t y, uint32_t colour);

// Carries out `item` as the hovered item of the screen: the slots save or load, the tabs select pages, 16
// quick-loads, 17 switches (not on a script-opened screen), 18 asks the back-to-title question (no
// preselected from the keyboard), 19 closes with the cross-fade. `fromMouse` asks the yes/no dialog the
// pointer's way.
void ActivateSaveLoadItem(int32_t item, int fromMouse);
// Closes the screen and cross-fades back to the composed scene.
void CloseSaveLoadScreenWithFade();

// The screen's part in the input dispatch (keys, hover, left and right click).
extern const ScreenInputHook SaveLoadInputHook;
