// The backlog screen: a full-screen page over the game that shows the messages and choice lists of the
// BacklogRing, 19 display lines at a time, scrolls by line or page, and replays the voice of a voiced
// message. It opens only while a message waits or choices are up (OpenBacklogIfAny), so the ring does not
// change while it is open; the game's clocks are shifted by the time it stayed open when it closes.
//
// Pictures of "CHIP.ARC", taken at opening and given back at closing: frame k of "blog.wip" in slot 614 + k
// (frame 1 the background over the whole frame; 2-6 items 1-5 hovered and 7-10 page up, line up, line down,
// page down disabled, each at its record's x and y, with its colour key when transparent; 12 a strip of
// item captions, 124 pixels wide and 24 rows per item); "blog.msk" the hit map at frame 1's size, read at
// the frame position itself (byte = item); "vicon.wip" frame 1 (two 20 x 20 icons side by side, the second
// one lit) in slot 628 with its alpha "vicon.msk". Slot 627 is the text layer (566 x 540) with its coverage
// buffer for smooth text.
//
// Lifetime: BacklogScreen is zeroed at game initialisation; what OpenBacklog takes is given back by
// FreeBacklog (at closing, on a failed opening, and at game release). The open flag is the first word of the
// BacklogRing. Main thread only.
#pragma once
#include <cstdint>

#include "display/wip.h"
#include "screens/dispatch.h"

enum {
  kBacklogPageLines = 19,
  kBacklogLineBytesMax = 44,  // a display line's text; the record keeps its terminator too
  kBacklogFirstSlot = 615,    // frame k of "blog.wip" in kBacklogFirstSlot + k - 1
  kBacklogLastSlot = 715,
  kBacklogFramesUsed = 12,    // frames 13 and later would take the text layer's and the icon's slots
  kBacklogTextSlot = 627,
  kBacklogIconSlot = 628,
  kBacklogTextWidth = 566,
  kBacklogTextHeight = 540,
  kBacklogTextX = 137,  // where the text layer lies on the page
  kBacklogTextY = 25,
  kBacklogLineX = 54,  // line i's text inside the layer: (54, 16 + 26 i)
  kBacklogLineY = 16,
  kBacklogLinePitch = 26,
  kBacklogCellWidth = 11,
  kBacklogCellHeight = 22,
  kBacklogTextColour = 15,
  kBacklogIconX = 158,  // line i's voice icon on the page: (158, 41 + 26 i)
  kBacklogIconY = 41,
  kBacklogIconSize = 20,
  kBacklogCaptionFrame = 12,
  kBacklogCaptionX = 380,
  kBacklogCaptionY = 552,
  kBacklogCaptionWidth = 124,
  kBacklogCaptionHeight = 24,
};

// The hovered or keyboard-selected item.
enum BacklogItem {
  kBacklogNoItem = 0,
  kBacklogPageUp = 1,
  kBacklogLineUp = 2,
  kBacklogLineDown = 3,
  kBacklogPageDown = 4,
  kBacklogClose = 5,
  kBacklogFirstLineItem = 6,  // 6 + n: display line n of the page (n = 0..18)
  kBacklogLastLineItem = 24,
};

struct BacklogLine {
  char text[kBacklogLineBytesMax + 1];
};

struct BacklogScreenRecord {
  int32_t item;       // BacklogItem
  int32_t lineCount;  // display lines built
  int32_t top;        // first display line of the page: 0..max(lineCount - 19, 0)
  uint32_t redraw;    // the page is composed again at the next frame
  uint32_t fullRedraw;  // the text layer too
  WipFrameRecord frames[kBacklogFramesUsed];  // frame k at index k - 1
  uint32_t frameCount;
  void* hitMapRaw;  // "blog.msk"
  uint8_t* hitMap;
  int32_t hitWidth, hitHeight;
  void* coverageRaw;  // the text layer's coverage, 566 x 540 bytes from an 8-byte boundary
  uint8_t* coverage;
  void* iconMaskRaw;  // "vicon.msk", as large as the icon picture
  uint8_t* iconMask;
  WipFrameRecord icon;
  BacklogLine* lines;  // lineCount records
  int32_t* entryOf;    // per line: the ring index of its message for the message's first line, else -1
  uint32_t wheelCount;  // passes in a row with the wheel turning
  uint32_t openTime;    // ms
};
extern BacklogScreenRecord BacklogScreen;

// 1 while the backlog screen is open.
int BacklogScreenOpen();

// Opens the screen over the current frame: its pictures and the display lines taken, the newest page
// composed into the new-scene surface, the current frame copied to the shown one and a 300 ms cross-fade
// started. `reset` clears the selected item. 0, with nothing left taken and the game as before, when a
// picture, mask, surface or buffer cannot be had.
int OpenBacklog(int reset);
// Closes the open screen: FreeBacklog, the clocks shifted by the time it was open, the open flag cleared.
// The caller composes the scene and starts the closing transition (CloseBacklogWithTransition).
void CloseBacklog();
// CloseBacklog, ComposeScene and a 300 ms cross-fade back to the scene.
void CloseBacklogWithTransition();
// Gives back every slot, mask, buffer and line array the screen holds; safe to repeat.
void FreeBacklog();

// Builds the display lines from the ring, oldest entry first: per entry a blank separator (not before the
// first), a name line "【name】" for a named message or a label line for a choice list, then the message's
// wrapped lines (the first carrying the entry's ring index) or the options (">>" before the one taken, a
// full-width space before the others). Every line is cut to 44 bytes on a character boundary. 1/0 (memory).
int BuildBacklogLines();
// Display line `n` (from 0) of a message text, wrapped as CountMessageLines counts, into `out` (45 bytes);
// `out` is left as it was when the text has fewer lines. 1 when written.
int GetWrappedLine(const char* text, uint32_t n, char* out);

// Composes the page into the new-scene surface: background, the hovered item and its caption, the
// disabled scroll buttons, the text layer (rendered again on a full redraw) and the voice icons.
void DrawBacklog();
// The frame update's part while the screen is open and no transition runs: when a redraw is asked for,
// DrawBacklog and the scenes swapped.
void DrawBacklogScreen();

// The item byte of the hit map at frame position (x, y): 1..5 or 6 + n, 0 outside the map or for a byte
// that names no item.
int32_t HitTestBacklog(int32_t x, int32_t y);
// After the display made every surface again: the open page is composed whole at the next frame.
void RedrawBacklogAfterReload();
// 1 when the page can scroll down: more than 19 lines and top + 19 below the line count.
int CanScrollBacklogDown();
// Acts on the current item: scrolls (page or line, stopping at both ends), closes, or replays the voice of
// the line's message.
void ClickBacklogItem();
// The voice file of the message whose first line is the current item's, when it has one and is no choice
// list (what ReplayVoice plays while the screen is open); null otherwise.
const char* BacklogScreenVoice();

// The screen's part in the input dispatch (its entry of ScreenInputHooks) and the middle button.
extern const ScreenInputHook BacklogInputHook;
void BacklogMiddleClick();
