// The save files as the screens reach them, and placeholders for the screens not built yet (the save/load
// screen's entries are in screens/saveload.cpp).
#include "screens/screenhooks.h"

#include "script/savegame.h"

int QuickLoadGame() { return QuickLoad(); }
int SaveLockSet() { return SaveLock != 0; }
