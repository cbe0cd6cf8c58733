// Script variables, read-text flags and the actions of taken choices.
//
// Lifetime: zeroed at game initialisation. Variables 0..999 belong to the game in progress (slot saves);
// 1000..2999 and the read-text bitmap are global (the system save "save00").
#pragma once
#include <cstdint>

enum { SCRIPT_VARIABLE_COUNT = 3000, READ_TEXT_ROWS = 1000, READ_TEXT_ROW_BYTES = 512 };

extern int16_t ScriptVariables[SCRIPT_VARIABLE_COUNT];
extern uint8_t ReadTextBitmap[READ_TEXT_ROWS][READ_TEXT_ROW_BYTES];
