// The configuration screen: a full-screen sheet on which the player changes the settings while the game is
// paused. Every cell is a fixed rectangle of the 800 x 600 screen; each row's current value shows as its
// selected cell, the hovered cell as its hover look with the row's explanation strip. Changes take effect
// at once; the settings file is written at shut-down.
//
// Pictures: "cfgbg.wip" of "CHIP.ARC", frame 1 (the 800 x 600 background) in slot 615 and frame 2 (the sheet
// of cells) in slot 616; on the sheet a cell's source rectangle is its hover look and the same rectangle 176
// pixels to the right its selected look; the explanation strip of row r is (352, 56 r, 768, 56 r + 56), the
// AutoMsg digit v (28 v, 436, 28 v + 28, 460), the processor indicator (0, 460, 40, 504) for MMX and
// (40, 460, 80, 504) for SSE. Slot 617 (136 x 28) holds the font name with a coverage buffer of its own.
//
// Lifetime: ConfigScreen is zero at game start; the pictures, slot 617 and the buffer live from
// OpenConfigScreen to CloseConfigScreen (slots 615 to 715 are released together). Main thread only.
#pragma once
#include <cstdint>

enum { kConfigRows = 17, kConfigMaxCells = 11 };

// The top-left corners of the two boxes that show a value beside its row's arrows: the font's name and the
// auto wait's picture.
constexpr int32_t kConfigFontBoxX = 28, kConfigFontBoxY = 198, kConfigAutoMsgX = 84, kConfigAutoMsgY = 356;

// A rectangle with inclusive ends, as the cell table gives it.
struct ConfigRect {
  int32_t left, top, right, bottom;
};

struct ConfigScreenRecord {
  uint32_t open;
  int32_t hoverColumn, hoverRow;  // (-1, -1) for none
  int32_t rememberedColumn;       // the column up and down moves aim for
  uint32_t redraw;                // a value or the hover changed
  uint32_t fullRedraw;            // the font name is drawn again too
  int32_t lastColumn, lastRow;    // the hovered cell of the last draw
  uint32_t openTime;              // ms
  void* coverageRaw;              // 136 x 28 coverage bytes of the font name
  uint8_t* coverage;
};
extern ConfigScreenRecord ConfigScreen;

// Row `row`'s cell count, and cell c's destination on the screen and source on the sheet. 0 outside the table.
int32_t ConfigCellCount(int32_t row);
int ConfigCellRects(int32_t row, int32_t c, ConfigRect* dst, ConfigRect* src);

// Opens the screen over a copy of the current frame with a 300 ms cross-fade. 0 when a picture, the layer or
// the buffer cannot be had (everything taken is released, no clock is shifted).
int OpenConfigScreen();
// Releases slots 615 to 715 and the buffer, adds the time the screen was open to the running clocks and
// renders the waiting message again (a changed font shows at once). Nothing when the screen is closed. The
// caller adds the closing transition.
void CloseConfigScreen();
// Composes the sheet into the new-scene surface when `full` or the redraw flag asks; 1 when it drew.
int DrawConfigScreen(int full);
// The frame update's part while the screen is open and no transition runs: draw as asked, clear both
// flags, and swap the scenes when it drew.
void UpdateConfigScreenFrame();
// After every surface was reloaded: the whole sheet, the font name included (slot 617 has no file to come
// back from), is drawn again at the next frame.
void RedrawConfigAfterReload();
// The font name as the screen shows it: cut to 15 bytes, or 14 when a double-byte character would cross
// byte 15; `out` is terminated.
void CutConfigFontName(const char* name, char out[16]);
// 1 while open.
int ConfigScreenOpen();

// The cell under (x, y): rows in order, cells in order, the first rectangle containing the point (ends
// inclusive). (-1, -1) for none.
void HitTestConfig(int32_t x, int32_t y, int32_t* column, int32_t* row);
// Keyboard moves of the hovered cell; 1 when it changed.
int ConfigNavUp(int32_t* column, int32_t* row);
int ConfigNavDown(int32_t* column, int32_t* row);
int ConfigNavLeft(int32_t* column, int32_t* row);
int ConfigNavRight(int32_t* column, int32_t* row);
// Acts on the hovered cell (the table of actions); `now` times a closing transition.
void ApplyConfigClick(int fromKeyboard, uint32_t now);

// The screen's part of the input, for the dispatch:
// a keyboard or pad pass (only without a running transition): directions in the order up, left, down, right;
// confirm applies the hovered cell; cancel closes the screen with its transition.
void HandleConfigKeys(int up, int left, int down, int right, int confirm, int cancel, uint32_t now);
// The pointer's hover (only without a running transition).
void HandleConfigHover(int32_t x, int32_t y);
// A left click applies the hovered cell, also during the opening transition.
void HandleConfigLeftClick(uint32_t now);
// A right click closes the screen with its transition, unless a transition runs.
void HandleConfigRightClick(uint32_t now);
// The screen closed with its 300 ms cross-fade back to the composed scene.
void CloseConfigScreenWithTransition(uint32_t now);
