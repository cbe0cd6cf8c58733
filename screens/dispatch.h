// The input dispatch by screen: once a frame the input snapshot (keys, pad, pointer) acts on the first open
// screen in a fixed order: the yes/no dialog, the save/load screen, the configuration screen, the backlog
// screen, the popup menu, the mail image, the mail panel, the region map, the choices, the message window.
// The handlers only change state and call the screens' functions; drawing happens later in the frame.
//
// The screens that take part through ScreenInputHooks fill their entry when they exist; an empty entry is a
// screen that is not open. The message window, the choices and the movie skip are handled here.
//
// Lifetime: DirectionKeyTable and ScreenInputHooks live for the process (main thread only); the table is
// zeroed at game initialisation.
#pragma once
#include <cstdint>

#include "app/input.h"

// A held direction's repeat mark: {held, since}. Sources in order: arrow up, down, left, right; pad up, down,
// left, right; numeric-pad 8, 2, 4, 6.
struct DirectionKeyPair {
  uint32_t held;   // 1 from a press until released, or until 300 ms have passed (then the key repeats)
  uint32_t since;  // ms of the press
};
enum { kDirectionSources = 12, kDirectionRepeatMs = 300 };
extern DirectionKeyPair DirectionKeyTable[kDirectionSources];

enum { kDirUp = 0, kDirDown, kDirLeft, kDirRight };

// Return or pad button 0, pressed.
int ConfirmInput(const InputState* keyboard, const InputState* pad);
// Escape, numeric-pad 0 or Space, or pad button 1 or 3, pressed.
int CancelInput(const InputState* keyboard, const InputState* pad);
// A screen direction (kDir*): an arrow, the pad or its numeric-pad key is held and its pair is not marked
// held (the press itself, then every frame once 300 ms have passed).
int ScreenDirection(int direction, const InputState* keyboard, const InputState* pad);
// A direction pressed this frame (no repeat).
int PressedDirection(int direction, const InputState* keyboard, const InputState* pad);

// The last step of every key pass: a pressed source is marked {held, now}; a released one is unmarked.
void TrackDirectionKeys(const InputState* keyboard, const InputState* pad, uint32_t now);
// The frame's timer step: marks older than 300 ms are cleared, so a held direction fires again.
void ReleaseHeldDirections(uint32_t now);

// A screen's part in the dispatch. `open` null or answering 0: the screen is not open and the input passes
// on. Otherwise the screen takes the input: `keys` (may be null) answers 1 when the pass ends with it, 2 when
// it ends without the direction tracking, 0 when the pass goes on; `hover`, `leftClick` and `rightClick`
// answer 1 when the input ends there.
struct ScreenInputHook {
  int (*open)();
  int (*keys)(uint32_t now, const InputState* keyboard, const InputState* pad);
  int (*hover)(int32_t x, int32_t y, int32_t wheel);
  int (*leftClick)(int32_t x, int32_t y);
  int (*rightClick)();
};
enum {
  kScreenYesNo = 0, kScreenSaveLoad, kScreenConfig, kScreenBacklog, kScreenPopup, kScreenMailImage,
  kScreenMailPanel, kScreenRegionMap, kScreenHooks,
};
extern ScreenInputHook ScreenInputHooks[kScreenHooks];

// The keys and pad of one frame (`now` the frame's clock).
void HandleKeyInput(uint32_t now, const InputState* keyboard, const InputState* pad);
// The pointer at the game's cursor (CursorX, CursorY) with the frame's wheel motion (120 a notch, positive
// away from the player). A screen that takes the hover (the dialog, save/load, configuration, backlog, popup)
// clears the region under the cursor and the hovered window button, and all but the popup its hovered item.
void HandleMouseHover(int32_t wheel);
void HandleLeftClick(int32_t x, int32_t y);
void HandleRightClick();
void HandleMiddleClick();

// Fills InputDispatch (app/pointer.h) with the handlers above (game initialisation).
void InstallInputDispatch();
// Game initialisation: the repeat marks cleared.
void ResetInputDispatch();
