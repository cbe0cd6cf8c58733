// The right-click popup menu: a small menu that slides up in the lower right of the frame over the running
// scene with seven items: 1 quick load, 2 save screen, 3 load screen, 4 configuration, 5 back to the title,
// 6 close the menu, 7 quit. Items 1-4 form the upper row, 5-7 the lower one (5 below 2, 6 below 3, 7 below
// 4).
//
// Pictures of "CHIP.ARC", loaded once by game initialisation: frame k of "sysmenu.wip" in slot 513 + k
// (at most 101 frames); frame 1 the menu, drawn at (440, 448) through "sysmenu.msk"; frames 2-8 items 1-7
// highlighted and frames 9-11 items 1-3 disabled, each at its record's x and y relative to the menu (with
// the colour key when its transparent flag is set); frame 16 a strip of item captions 136 pixels wide, 16
// rows per item, shown at (455, 556). "sysmnip.msk", frame 1's size, holds the item number under each
// pixel. Slot 1006 keeps the frame's pixels under the menu.
//
// Lifetime: PopupMenu is zeroed and its pictures loaded by LoadPopupMenuPictures (game initialisation); the
// masks are freed by FreePopupMenuPictures (game release); the slots go with the display. Main thread only.
#pragma once
#include <cstdint>

#include "display/wip.h"

enum {
  kPopupFirstSlot = 514,  // frame k in kPopupFirstSlot + k - 1
  kPopupMaxFrames = 101,
  kPopupUnderSlot = 1006,
  kPopupLeft = 440,
  kPopupTop = 448,
  kPopupItems = 7,
  kPopupSlideSteps = 6,
  kPopupCaptionFrame = 16,
  kPopupCaptionWidth = 136,
  kPopupCaptionHeight = 16,
  kPopupCaptionX = 455,
  kPopupCaptionY = 556,
  kPopupSoundChannel = 4,
  kPopupGlideMs = 250,
};

enum PopupItem {
  kPopupQuickLoad = 1,
  kPopupSave = 2,
  kPopupLoad = 3,
  kPopupConfig = 4,
  kPopupTitle = 5,
  kPopupClose = 6,
  kPopupQuit = 7,
};

struct PopupMenuRecord {
  uint32_t open;
  uint32_t hasQuickSave;  // "save99" existed when the menu opened
  int32_t item;           // hovered or selected item 1..7; 0 or -1 none
  int32_t slideStep;      // 0..6 (a little beyond while a slide ends)
  uint32_t sliding;
  void* maskRaw;          // "sysmenu.msk"
  uint8_t* mask;
  void* hitMapRaw;        // "sysmnip.msk"
  uint8_t* hitMap;
  WipFrameRecord frames[kPopupMaxFrames];  // frame k at index k - 1
  uint32_t frameCount;
};
extern PopupMenuRecord PopupMenu;

// Game initialisation's part: the record zeroed, every frame of "sysmenu.wip" loaded, slot 1006 made at
// frame 1's size and both masks loaded. 0 (what was taken is freed) when the picture has no frames or more
// than 101, or a frame or mask is missing, or a mask is not frame 1's size.
int LoadPopupMenuPictures();
// Game release's part: both masks freed, the record zeroed.
void FreePopupMenuPictures();

// Opens the menu: it slides in (at once under EffectSkip) with "popup.ogg" on effect channel 4 unless
// effects are muted or EffectSkip is set, and notes whether the quick save exists.
void OpenPopupMenu();
// Closes the menu: it slides out (at once under EffectSkip).
void ClosePopupMenu();
// The pointer's way in (a right click, window button 6): the pointer glides to the centre of item 1's
// highlighted frame over 250 ms and the menu opens.
void OpenPopupMenuByPointer();
// Where OpenPopupMenuByPointer glides to.
void PopupGlideTarget(int32_t* x, int32_t* y);

// The frame update's part, after the message window (while the menu is open or sliding): the frame under
// the menu kept in slot 1006, then the rising or sinking menu, or the open menu with its highlighted item,
// the item's caption and the disabled items.
void DrawPopupMenu(uint32_t ticks);
// Puts the kept pixels back under the menu (before a screen opens from it).
void ErasePopupMenu();
// The rows of the menu shown at `step` while sliding: trunc(step / 6 x h).
int32_t PopupSlideHeight(int32_t step, int32_t h);

// The item number under (x, y): 1..7, 0 on the menu where no item is (or a hit-map byte that is no item),
// -1 outside the menu.
int32_t HitTestPopupMenu(int32_t x, int32_t y);

// Keyboard moves from the current item; each returns the new item. From no item every move selects item 1.
int32_t PopupNavUp();
int32_t PopupNavDown();
int32_t PopupNavLeft();
int32_t PopupNavRight();

// Carries out item 1..7 (the popup items table): quick load, save and load screens (refused under
// SaveLock), configuration, back to title and quit (yes/no questions: yes preselected from the keys, the
// pointer gliding to the dialog from the mouse), close. Other values do nothing.
void ActivatePopupItem(int32_t item, int fromMouse);

// Input while the menu is open (the dispatch's popup branch); nothing while it slides.
// Keys and pad: `directions` holds the screen directions that fired this pass (bit 0 up, 1 down, 2 left,
// 3 right, with the dispatch's repeat); `confirm` and `cancel` the shared confirm and cancel groups.
enum { kPopupDirUp = 1, kPopupDirDown = 2, kPopupDirLeft = 4, kPopupDirRight = 8 };
void PopupMenuKeys(uint32_t directions, int confirm, int cancel);
// The pointer's hover (the dispatch calls it when no transition runs).
void PopupMenuHover(int32_t x, int32_t y);
// The left click: the hovered item acts.
void PopupMenuLeftClick();
// The right click (no transition running): the menu closes.
void PopupMenuRightClick();
