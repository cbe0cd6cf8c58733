// The system save "save00" in the "savedata" folder of InstallDir: the global script variables and the
// read-text flags, which outlive a single game.
//
// Layout, 516,000 bytes, no header: variables 1000..2999 as 2000 signed 16-bit little-endian values in index
// order (4,000 bytes), then the read-text bitmap, 1000 rows of 512 bytes.
//
// Lifetime: read once at game initialisation, written at the close and before every slot save. A save00 that
// exists but could not be read is never overwritten, and nothing is written before it was read.
#pragma once

enum { SYSTEM_SAVE_SIZE = 516000, SYSTEM_SAVE_VARIABLE_FIRST = 1000, SYSTEM_SAVE_VARIABLE_COUNT = 2000 };

// Reads save00 over the variables 1000..2999 and the read-text bitmap: a file shorter than 516,000 bytes fills
// what it holds (whole 16-bit values), the rest stays as it was. 1 read; 0 when there is no file or it cannot
// be opened (nothing changes).
int ReadSystemSave();

// Writes save00 whole through a temporary file renamed over the old one. 1 written; 0 when it could not be
// written, or when it must not be (never read, or a save00 that exists could not be read).
int WriteSystemSave();

// Forgets what ReadSystemSave learned (tests).
void ResetSystemSaveState();
