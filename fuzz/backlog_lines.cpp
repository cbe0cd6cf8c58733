// Builds the backlog screen's display lines from a ring of random bytes (as a loaded save could hold):
// whatever the counts, indices, flags and unterminated fields, every line stays within 44 bytes, every line
// index names an entry inside the ring, and each message line can be taken again by GetWrappedLine.
#include <cstdint>
#include <cstring>

#include "screens/backlog.h"
#include "screens/backlogscreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input overlays the ring from its first byte; the rest of the ring is zero.
  memset(&BacklogRing, 0, sizeof BacklogRing);
  memcpy(&BacklogRing, data, size < sizeof BacklogRing ? size : sizeof BacklogRing);
  BacklogRing.screenOpen = 0;
  if (!BuildBacklogLines()) return 0;
  const BacklogScreenRecord& b = BacklogScreen;
  if (b.lineCount < 0) __builtin_trap();
  for (int32_t i = 0; i < b.lineCount; i++) {
    if (strnlen(b.lines[i].text, sizeof b.lines[i].text) > kBacklogLineBytesMax) __builtin_trap();
    if (b.entryOf[i] < -1 || b.entryOf[i] >= kBacklogEntries) __builtin_trap();
    if (b.entryOf[i] >= 0) {
      char text[kBacklogTextField + 1] = "";
      memcpy(text, BacklogRing.entries[b.entryOf[i]].text, kBacklogTextField);
      char line[kBacklogTextField + 1];
      if (!GetWrappedLine(text, 0, line)) __builtin_trap();
    }
  }
  FreeBacklog();
  return 0;
}
