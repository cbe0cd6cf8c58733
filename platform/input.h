// Input devices: the keyboard, the mouse and the first game controller, read as device states.
//
// The window's event pump (main thread) latches every key, button, motion and stick event here; a reader on
// any thread takes the state as it stands plus everything latched since its previous read. A key or button
// that went down and up again between two reads reads as down once, so no press is lost however short.
//
// Keys are named by the scan codes of the game's key table (DIK_* values: 0x1C Return, 0x9C keypad Enter,
// 0xC8 cursor up, ...), one state byte each with bit 7 set while down. The mouse gives relative motion in
// frame pixels and the wheel at 120 a notch (positive away from the player). The game controller is the
// first one SDL's game controller API sees, picked up when plugged in while the program runs: its left stick
// and d-pad give the axes (-1000 .. 1000, 0 inside the dead zone of 10 % of the stick's travel) and buttons
// A, B, X, Y, left and right shoulder, back, start, left and right stick press give buttons 0 to 9.
//
// Lifetime: the latched state lives from PlatformInputOpen to PlatformInputClose. Latching runs on the main
// thread; reads may come from any thread (an internal lock serialises the two).
#pragma once
#include <cstdint>

union SDL_Event;

enum {
  kPlatformKeyCount = 256,
  kPlatformMouseButtons = 8,
  kPlatformPadButtons = 10,
  kPlatformPadRange = 1000,       // axis values run -1000 .. 1000
  kPlatformWheelPerNotch = 120,
};

// Scan codes of the keys the game reads.
enum {
  kDikEscape = 0x01, kDik1 = 0x02, kDik2 = 0x03, kDik3 = 0x04, kDik4 = 0x05, kDik5 = 0x06,
  kDikTab = 0x0F, kDikReturn = 0x1C, kDikLeftCtrl = 0x1D, kDikSpace = 0x39,
  kDikF1 = 0x3B, kDikF2 = 0x3C, kDikF3 = 0x3D, kDikF4 = 0x3E,
  kDikPad7 = 0x47, kDikPad8 = 0x48, kDikPad9 = 0x49, kDikPad4 = 0x4B, kDikPad5 = 0x4C, kDikPad6 = 0x4D,
  kDikPad1 = 0x4F, kDikPad2 = 0x50, kDikPad3 = 0x51, kDikPad0 = 0x52,
  kDikPadEnter = 0x9C, kDikRightCtrl = 0x9D,
  kDikUp = 0xC8, kDikLeft = 0xCB, kDikRight = 0xCD, kDikDown = 0xD0,
};

// The mouse as read: motion since the previous read, and one byte per button (bit 7 down). Buttons: 0 left,
// 1 right, 2 middle, 3 and 4 the side buttons.
struct PlatformMouseReading {
  int32_t dx, dy, dz;
  uint8_t buttons[kPlatformMouseButtons];
};

// The game controller as read: the two axes and one byte per button (bit 7 down).
struct PlatformPadReading {
  int32_t x, y;
  uint8_t buttons[kPlatformPadButtons];
};

// Opens the devices: the keyboard and the mouse always, the controller subsystem when it can be (without it
// no controller is ever seen, which is no failure). Clears every latch. 1 ready, 0 failed.
int PlatformInputOpen();
// Closes the controller and clears every latch. Safe when not open.
void PlatformInputClose();

// 1 when the system swaps the mouse's primary and secondary buttons for the left hand. The window system
// already exchanges them before events arrive here, so the answer is 0 unless a test says otherwise.
int PlatformMouseButtonsSwapped();

// Reads with everything latched since the previous read of the same device; each read starts the next
// latch. 0 when the device cannot be read (not open; for the pad: no controller attached), the output
// then all zero.
int PlatformReadKeyboard(uint8_t keys[kPlatformKeyCount]);
int PlatformReadMouse(PlatformMouseReading* out);
int PlatformReadPad(PlatformPadReading* out);

// 1 while a controller is attached and open.
int PlatformPadAttached();

// The scan code of an SDL scancode; 0 for a key the game's table does not name.
int PlatformScanCodeOfSdl(int sdlScancode);

// The latches (main thread: the window's event pump; tests call them directly).
void PlatformInputKey(int scanCode, int down);            // scan code 1..255
void PlatformInputMouseMotion(int32_t dx, int32_t dy);
void PlatformInputMouseButton(int button, int down);       // 0..7
void PlatformInputWheel(int32_t notches);
void PlatformInputPadAxis(int axis, int32_t value);        // 0 left stick x, 1 left stick y; SDL units
void PlatformInputPadDirection(int direction, int down);   // d-pad: 0 up, 1 down, 2 left, 3 right
void PlatformInputPadButton(int button, int down);         // 0..9
// Releases every key and button (the window lost the input focus).
void PlatformInputReleaseAll();

// The pointer was warped to (x, y) of the frame: the motion this causes is the program's own, not the
// player's, and is left out of the relative motion.
void PlatformInputNoteWarp(int32_t x, int32_t y);

// Feeds one SDL event to the latches (the SDL window driver's pump). 1 when it was an input event.
int PlatformInputTakeSdlEvent(const SDL_Event* e);

// Tests: pretend a controller is attached (1) or not (0), and that the system swaps the mouse buttons.
void PlatformInputTestAttachPad(int attached);
void PlatformInputTestSwapButtons(int swapped);
