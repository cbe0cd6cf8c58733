// The input devices and the input timer: the keyboard, the mouse and the first game controller are read
// every 16 ms on the timer's own thread into the current one of two buffers; once a frame the main thread
// takes a snapshot, which turns the buffer it claims into the records of held, pressed and released bits
// that the pointer logic and the screens' input handlers read. A key pressed and released between two
// frames is not lost: the poll ORs every reading into the buffer until the snapshot retires it.
//
// Lifetime: the records (KeyboardInput, PadInput, MouseInput, MouseInUse) are process-wide and belong to
// the main thread. InputBuffers is shared with the timer's thread under the input lock, from StartInputTimer
// to ShutdownDirectInput; the devices live from InitDirectInput to ShutdownDirectInput.
#pragma once
#include <cstdint>

#include "platform/input.h"

// One device's keys or buttons: bit set while down (held), newly down (pressed), newly up (released).
struct InputState {
  uint32_t held;
  uint32_t pressed;
  uint32_t released;
};

// The mouse: motion summed since the previous snapshot, and its buttons as for InputState (bit 0 the
// primary button, bit 1 the secondary, bits 2-7 the others).
struct MouseState {
  int32_t dx, dy, wheel;
  uint16_t held, pressed, released;
};

extern InputState KeyboardInput;
extern InputState PadInput;
extern MouseState MouseInput;

// 1 while the player uses the mouse, 0 after a key or pad press; handed to the interpreter and the update.
extern uint32_t MouseInUse;

// The keyboard's bits: bit n of the keyboard record is the key KeyMapTable[n] (29 keys; bit 4, Return, is
// also set by keypad Enter). Bits 29-31 are always 0.
enum {
  kKeyBitUp = 0, kKeyBitDown, kKeyBitLeft, kKeyBitRight, kKeyBitReturn, kKeyBitSpace, kKeyBitLeftCtrl,
  kKeyBitRightCtrl, kKeyBitTab, kKeyBitEscape, kKeyBitF1, kKeyBitF2, kKeyBitF3, kKeyBitF4, kKeyBitPad0,
  kKeyBitPad1, kKeyBitPad2, kKeyBitPad3, kKeyBitPad4, kKeyBitPad5, kKeyBitPad6, kKeyBitPad7, kKeyBitPad8,
  kKeyBitPad9, kKeyBit1, kKeyBit2, kKeyBit3, kKeyBit4, kKeyBit5,
  kKeyMapCount = 29,
};
extern const uint8_t KeyMapTable[kKeyMapCount];

// The pad's bits: 0 up, 1 down, 2 left, 3 right, 4-13 buttons 0-9; 14-31 always 0.
enum { kPadBitUp = 0, kPadBitDown, kPadBitLeft, kPadBitRight, kPadBitButton0 };

// The block shared with the poll. The poll writes buffer `current`; the snapshot claims it by setting
// `snapshotTaken`, and the next poll moves to the other buffer, so the claimed one is read without the lock.
struct InputBuffersRecord {
  uint32_t snapshotTaken;
  uint32_t timerRunning;
  int32_t dx[2], dy[2], dz[2];  // mouse motion sums per buffer
  uint32_t current;             // 0 or 1: the buffer the poll writes
  uint8_t keys[2][kPlatformKeyCount];
  PlatformMouseReading mouse[2];
  PlatformPadReading pad[2];
};
extern InputBuffersRecord InputBuffers;

// Opens the devices and the input lock. 1 all set up, -1 set up but the mouse is not the game's at the start,
// 0 failure (everything made is released again).
int InitDirectInput();

// Clears InputBuffers and starts the 16 ms poll. 1 started, 0 not (the program would take no input).
int StartInputTimer();

// One poll: under the lock, moves to the other buffer when the snapshot took the current one, reads the
// three devices and ORs (adds, for motion) the readings into the current buffer. The timer's function; tests
// call it directly. Nothing when the devices are gone.
void PollInputDevices();

// Builds the three records from the buffer it claims. `mouseInClient` clear: the mouse's words and motion
// are 0. Nothing (records untouched) when the input lock does not exist.
void TakeInputSnapshot(const uint8_t* keyMap, InputState* keyboard, MouseState* mouse, InputState* pad,
                       uint32_t mouseInClient);

// Zeroes both buffers under the lock and marks the current one taken, so the next snapshot starts fresh
// (the window was inactive). Nothing when the input lock does not exist.
void ClearInputBuffers();

// Stops the poll (waiting for a poll that runs) and then releases the devices and the lock. Safe to repeat.
void ShutdownDirectInput();
