// Placeholders of screenhooks.h: each does what the game does while its subsystem is missing.
#include "screens/screenhooks.h"

int ReturnToTitle() { return 1; }  // nothing to rebuild yet: the game goes on where it is
int QuickLoadGame() { return 0; }  // no save files yet
int SaveLockSet() { return 0; }
int OpenSaveLoadScreen(int resetCursor, int mode) {
  (void)resetCursor, (void)mode;
  return 0;
}
void CloseSaveLoadScreen() {}
int OpenConfigScreen() { return 0; }
void CloseConfigScreen() {}
void WriteSelectedSaveSlot() {}
