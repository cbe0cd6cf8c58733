// The save files as the screens reach them, and placeholders for the screens not built yet.
#include "screens/screenhooks.h"

#include "script/savegame.h"

int QuickLoadGame() { return QuickLoad(); }
int SaveLockSet() { return SaveLock != 0; }
int OpenSaveLoadScreen(int resetCursor, int mode) {
  (void)resetCursor, (void)mode;
  return 0;
}
void CloseSaveLoadScreen() {}
void WriteSelectedSaveSlot() {}
