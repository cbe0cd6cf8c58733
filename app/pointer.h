// The pointer: whether the player uses the mouse or the keys and pad (MouseInUse), the game's copy of the
// pointer position (CursorX, CursorY in frame coordinates), the drawn cursor in place of the system's, the
// pointer handed back to the system when it leaves the window, and glides of the pointer to a point.
//
// Lifetime: CursorGlide and the drawn cursor's record are process-wide (main thread); the cursor sheet's
// mask lives from LoadCursorPictures to FreeCursorPictures (the game's initialisation and release).
#pragma once
#include <cstdint>

#include "app/input.h"

// The programmed pointer move. `from` stays after the glide lands, for StartCursorMoveBack. Active only
// while the mouse is in use (MouseInUse 1): a key or pad press ends it, and none starts in key mode.
struct CursorGlideRecord {
  uint32_t active;
  int32_t fromX, fromY, toX, toY;
  uint32_t start;     // ms
  uint32_t duration;  // ms
};
extern CursorGlideRecord CursorGlide;

// The cursor sheet: slot 1023 ("cursor.wip" of "CHIP.ARC"), 32 x 32 cells, row = cursor kind, column =
// cursor frame; its mask "cursor.msk" (one byte per sheet pixel) weights each pixel.
enum { kCursorSheetSlot = 1023, kCursorCellSize = 32 };
extern unsigned char* CursorMask;

// The hotspot of a cursor kind; kinds the table does not hold use kind 0's, as they draw as kind 0.
void CursorHotspot(uint32_t kind, int32_t* x, int32_t* y);

// The screens' input handlers, called by UpdatePointer in this order. The input dispatch fills them; a null
// entry (a test that runs the pointer alone) ignores that input.
struct InputDispatchTable {
  // Keys and pad, every frame.
  void (*HandleKeyInput)(uint32_t now, const InputState* keyboard, const InputState* pad);
  // The pointer inside the frame, in mouse mode, without a glide: hover with the wheel's motion, then each
  // button pressed this frame (left, right, middle), or NoButtonPressed when none was.
  void (*HandleMouseHover)(int32_t wheel);
  void (*HandleLeftClick)(uint16_t x, uint16_t y);
  void (*HandleRightClick)(uint16_t x, uint16_t y);
  void (*HandleMiddleClick)(uint16_t x, uint16_t y);
  void (*NoButtonPressed)();  // the region map's click state returns to 0
};
extern InputDispatchTable InputDispatch;

// Once per frame, first in the frame: the pointer mode from this frame's input, the keys dispatched, and in
// mouse mode inside the game's window the glide stepped or the pointer read and its clicks dispatched.
void UpdatePointer(const InputState* keyboard, const MouseState* mouse, const InputState* pad, uint32_t now);

// Once per frame after the frame update: the drawn cursor onto the back buffer (full screen: the position
// held inside the frame); windowed, a pointer outside the frame is handed back to the system.
void DrawCursor();

// Glides the pointer from where it is to (x, y) over `duration` ms (0: it lands at the next frame). While
// the keys or pad are in use, nothing (no glide waits for the mouse).
void StartCursorMove(int32_t x, int32_t y, uint32_t duration);
// Glides back to where the previous glide started ((0, 0) when there was none); in key mode, nothing.
void StartCursorMoveBack(uint32_t duration);
// One step of a running glide at `now`: the position on the straight line, the system pointer moved there.
void AnimateCursorMove(uint32_t now);

// Puts the system pointer at the game's cursor position and shows it.
void ReleaseCursorToSystem();
// Shows the system pointer, or hides it unless the SystemDraw setting keeps it.
void SetSystemCursorVisible(int show);

// The game's initialisation: the sheet into slot 1023 and its mask, which must cover the sheet. 1/0.
int LoadCursorPictures();
// The game's release: the mask freed (the sheet goes with the display).
void FreeCursorPictures();

// Puts the pointer's records back to their process-start values (the dispatch table stays).
void ResetPointerState();
