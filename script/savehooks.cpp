// The save blocks and resets of records whose modules are not built yet (see savehooks.h): zeros written,
// anything accepted, nothing applied, until each owner fills in its part.
#include "script/savehooks.h"

#include <cstring>

#include "screens/backlog.h"

enum { kBacklogBlock = 108556, kRegionMapBlock = 1360, kFullScreenTextBlock = 16 };

void WriteBacklogSaveBlock(uint8_t* out) { memset(out, 0, kBacklogBlock); }
int CheckBacklogSaveBlock(const uint8_t*) { return 1; }
void ApplyBacklogSaveBlock(const uint8_t*) {}
void ClearBacklogRing() { BacklogClear(); }

void WriteRegionMapSaveBlock(uint8_t* out) { memset(out, 0, kRegionMapBlock); }
int CheckRegionMapSaveBlock(const uint8_t*) { return 1; }
void ClearRegionMap() {}
void ApplyRegionMapSaveBlock(const uint8_t*) {}

void WriteFullScreenTextSaveBlock(uint8_t* out) { memset(out, 0, kFullScreenTextBlock); }
int CheckFullScreenTextSaveBlock(const uint8_t*) { return 1; }
void ApplyFullScreenTextSaveBlock(const uint8_t*) {}
void EndFullScreenTextMode() {}
int FullScreenTextModeOn() { return 0; }

void SetMailPanelShownFlag(int) {}
void CloseMailScreens() {}

int ChoiceSlideRunning() { return 0; }

