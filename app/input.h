// The input records the frame hands to the pointer logic and the screens' input handlers.
//
// Lifetime: process-wide, zero at process start; filled by each active pass's snapshot, and on an inactive
// pass every key or button still held is reported released once.
#pragma once
#include <cstdint>

// One device's keys or buttons: bit set while down (held), newly down (pressed), newly up (released).
struct InputState {
  uint32_t held;
  uint32_t pressed;
  uint32_t released;
};

// The mouse: motion summed since the previous snapshot, and its buttons as for InputState.
struct MouseState {
  int32_t dx, dy, wheel;
  uint16_t held, pressed, released;
};

extern InputState KeyboardInput;
extern InputState PadInput;
extern MouseState MouseInput;

// 1 while the player uses the mouse, 0 after a key or pad press; handed to the interpreter and the update.
extern uint32_t MouseInUse;
