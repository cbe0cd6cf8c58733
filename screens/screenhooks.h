// The places where the yes/no dialog and the popup menu reach the save files and the save/load screen
// (screens/saveload.cpp).
#pragma once
#include <cstdint>

// The quick save "save99" loaded (LoadGame of slot 99, not automatic). 1 loaded, 0 failed (the game is as it
// was).
int QuickLoadGame();

// 1 while the script has locked saving (SaveLock): quick save, quick load and the save and load screens are
// refused.
int SaveLockSet();

// The save/load screen (screens/saveload.h). `mode` 0 save, 1 load; `resetCursor` clears the hovered item. 1/0.
int OpenSaveLoadScreen(int resetCursor, int mode);
// Closes it; nothing when it is closed.
void CloseSaveLoadScreen();

// The save screen's selected slot (4 x page + item) written over its old save after the player confirmed:
// the save written, the slot's thumbnail reloaded from the new file, the screen redrawn, a cross-fade of 300
// ms started. Called by RunConfirmedAction.
void WriteSelectedSaveSlot();
