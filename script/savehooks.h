// Where the save files and the return to the title meet records that other modules own and that are not
// built here: the backlog ring, the region map, the full-screen text page and the mail panel. Each save
// block has its exact size; until its owner's record exists, its writer gives zeros, its check accepts
// anything and its apply does nothing. The owner replaces these bodies (script/savehooks.cpp) with the
// record's explicit serialiser, its checks (counts, indices, terminators) and its commit.
#pragma once
#include <cstdint>

// BacklogRing, 108,556 bytes.
void WriteBacklogSaveBlock(uint8_t* out);
int CheckBacklogSaveBlock(const uint8_t* in);
// Commits a checked block; the backlog screen's open flag is cleared.
void ApplyBacklogSaveBlock(const uint8_t* in);

// RegionMap, 1,360 bytes.
void WriteRegionMapSaveBlock(uint8_t* out);
int CheckRegionMapSaveBlock(const uint8_t* in);
// Frees the region map's mask and zeroes the record (a load before it commits, the return to the title).
void ClearRegionMap();
// Commits a checked block and, when it names a loaded map, loads the map again from "CHIP.ARC" (its
// result is not looked at).
void ApplyRegionMapSaveBlock(const uint8_t* in);

// FullScreenTextState, 16 bytes.
void WriteFullScreenTextSaveBlock(uint8_t* out);
int CheckFullScreenTextSaveBlock(const uint8_t* in);
void ApplyFullScreenTextSaveBlock(const uint8_t* in);
// The return to the title: full-screen text mode and its switching flag off.
void EndFullScreenTextMode();
// 1 while full-screen text mode is on.
int FullScreenTextModeOn();

// The mail panel: shown or not (a load sets it from variable 995); the return to the title closes the
// panel and the mail picture (shown, fade-running and just-closed flags cleared).
void SetMailPanelShownFlag(int shown);
void CloseMailScreens();

// The return to the title clears the backlog ring.
void ClearBacklogRing();

// 1 while the choice window slides in or out (an automatic save waits for the slide).
int ChoiceSlideRunning();

// A slot save (1..39) was written: the save screen copies the chapter title into its title cache and reads
// the slot's summary again (SaveSlotInfo entry (slot - 1) mod 4).
void SaveScreenSlotWritten(int slot);
