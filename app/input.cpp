#include "app/input.h"

InputState KeyboardInput;
InputState PadInput;
MouseState MouseInput;
uint32_t MouseInUse = 1;
