#include "script/variables.h"

int16_t ScriptVariables[SCRIPT_VARIABLE_COUNT];
uint8_t ReadTextBitmap[READ_TEXT_ROWS][READ_TEXT_ROW_BYTES];
