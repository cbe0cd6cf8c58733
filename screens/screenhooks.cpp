// The save files as the yes/no dialog and the popup menu reach them.
#include "screens/screenhooks.h"

#include "script/savegame.h"

int QuickLoadGame() { return QuickLoad(); }
int SaveLockSet() { return SaveLock != 0; }
