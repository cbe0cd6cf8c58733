// The save blocks of records other modules own, and the resets the return to the title asks of them. The
// full-screen text page writes, checks and applies its own block (screens/novelpage.cpp).
#include "script/savehooks.h"

#include <cstring>

#include "screens/backlog.h"
#include "screens/choice.h"
#include "screens/mail.h"
#include "screens/regionmap.h"

enum { kBacklogBlock = 108556, kRegionMapBlock = kRegionMapRecordSize };

static_assert(sizeof(BacklogRingRecord) == kBacklogBlock, "the ring is saved whole");

// The ring is stored as it is in memory: its layout is fixed (no padding, little-endian words).
void WriteBacklogSaveBlock(uint8_t* out) { memcpy(out, &BacklogRing, kBacklogBlock); }

// A field of `size` bytes holds a terminated string.
static int Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

int CheckBacklogSaveBlock(const uint8_t* in) {
  static BacklogRingRecord staged;  // 108 KB: not on the stack
  memcpy(&staged, in, kBacklogBlock);
  if (staged.count > kBacklogEntries || staged.next >= kBacklogEntries) return 0;
  for (const BacklogEntry& e : staged.entries) {
    if (!Terminated(e.voice, sizeof e.voice) || !Terminated(e.name, sizeof e.name) ||
        !Terminated(e.text, sizeof e.text))
      return 0;
    if (e.isChoice && (e.choiceCount < 1 || e.choiceCount > 4 || e.chosenIndex >= e.choiceCount)) return 0;
  }
  return 1;
}

void ApplyBacklogSaveBlock(const uint8_t* in) {
  memcpy(&BacklogRing, in, kBacklogBlock);
  BacklogRing.screenOpen = 0;
}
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

// The full-screen text page's block and resets are the page's own: screens/novelpage.cpp.

void SetMailPanelShownFlag(int shown) { SetMailPanelShown(shown); }
void CloseMailScreens() { ResetMailState(); }

int ChoiceSlideRunning() { return ChoiceSlide.active != 0; }

