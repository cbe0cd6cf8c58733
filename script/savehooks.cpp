// The save blocks and resets of records whose modules are not built yet (see savehooks.h): zeros written,
// anything accepted, nothing applied, until each owner fills in its part.
#include "script/savehooks.h"

#include <cstring>

#include "screens/backlog.h"
#include "screens/mail.h"
#include "screens/regionmap.h"

enum { kBacklogBlock = 108556, kRegionMapBlock = kRegionMapRecordSize, kFullScreenTextBlock = 16 };

void WriteBacklogSaveBlock(uint8_t* out) { memset(out, 0, kBacklogBlock); }
int CheckBacklogSaveBlock(const uint8_t*) { return 1; }
void ApplyBacklogSaveBlock(const uint8_t*) {}
void ClearBacklogRing() { BacklogClear(); }

void WriteRegionMapSaveBlock(uint8_t* out) { RegionMapToBytes(out); }
int CheckRegionMapSaveBlock(const uint8_t* in) {
  RegionMapRecord staged;
  return RegionMapFromBytes(in, kRegionMapBlock, &staged);
}
void ApplyRegionMapSaveBlock(const uint8_t* in) {
  RegionMapRecord staged;
  if (RegionMapFromBytes(in, kRegionMapBlock, &staged)) RestoreRegionMap(staged);
}

void WriteFullScreenTextSaveBlock(uint8_t* out) { memset(out, 0, kFullScreenTextBlock); }
int CheckFullScreenTextSaveBlock(const uint8_t*) { return 1; }
void ApplyFullScreenTextSaveBlock(const uint8_t*) {}
void EndFullScreenTextMode() {}
int FullScreenTextModeOn() { return 0; }

void SetMailPanelShownFlag(int shown) { SetMailPanelShown(shown); }
void CloseMailScreens() { ResetMailState(); }

int ChoiceSlideRunning() { return 0; }

void SaveScreenSlotWritten(int) {}
