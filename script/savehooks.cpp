// The save blocks and resets of records whose modules are not built yet (see savehooks.h): zeros written,
// anything accepted, nothing applied, until each owner fills in its part. The backlog ring's block is here
// whole; the full-screen page's is in screens/novelpage.cpp.
#include "script/savehooks.h"

#include <cstring>
#include <memory>

#include "screens/backlog.h"

enum { kRegionMapBlock = 1360 };

// The backlog ring's block: the three words of the ring, then each entry's nine words and its four byte
// fields, little-endian, without padding (the record's own layout).
namespace {
struct BlockCursor {
  uint8_t* out;
  const uint8_t* in;
  size_t at;
  void Word(uint32_t* v) {
    if (out) {
      for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(*v >> (8 * i));
    } else {
      *v = (uint32_t)in[at] | (uint32_t)in[at + 1] << 8 | (uint32_t)in[at + 2] << 16 | (uint32_t)in[at + 3] << 24;
    }
    at += 4;
  }
  void Word(int32_t* v) {
    uint32_t u = (uint32_t)*v;
    Word(&u);
    *v = (int32_t)u;
  }
  void Bytes(void* field, size_t n) {
    if (out)
      memcpy(out + at, field, n);
    else
      memcpy(field, in + at, n);
    at += n;
  }
};
}  // namespace

// Writes (`c.out`) or reads (`c.in`) the whole ring through `c`, field by field in the record's order.
static void BacklogFields(BlockCursor& c, BacklogRingRecord& r) {
  c.Word(&r.screenOpen);
  c.Word(&r.count);
  c.Word(&r.next);
  for (BacklogEntry& e : r.entries) {
    c.Word(&e.lineCount);
    c.Word(&e.hasName);
    c.Word(&e.hasVoice);
    c.Word(&e.isChoice);
    c.Word(&e.choiceCount);
    c.Word(&e.chosenIndex);
    c.Word(&e.style);
    c.Word(&e.nameColour);
    c.Word(&e.textColour);
    c.Bytes(e.voice, sizeof e.voice);
    c.Bytes(e.colourBytes, sizeof e.colourBytes);
    c.Bytes(e.name, sizeof e.name);
    c.Bytes(e.text, sizeof e.text);
  }
}

// The block read into a ring of its own (a heap block: the ring is 108,556 bytes).
static std::unique_ptr<BacklogRingRecord> ReadBacklogBlock(const uint8_t* in) {
  std::unique_ptr<BacklogRingRecord> r(new BacklogRingRecord());
  BlockCursor c{nullptr, in, 0};
  BacklogFields(c, *r);
  return r;
}

void WriteBacklogSaveBlock(uint8_t* out) {
  BlockCursor c{out, nullptr, 0};
  BacklogFields(c, BacklogRing);
}

static int Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

// A ring the game can have written: filled from entry 0 on (next = count until it holds 256), flags 0 or 1,
// a choice list of 1 to 4 options with one taken, every text field terminated within its field.
int CheckBacklogSaveBlock(const uint8_t* in) {
  std::unique_ptr<BacklogRingRecord> r = ReadBacklogBlock(in);
  if (r->screenOpen > 1 || r->count > kBacklogEntries || r->next >= kBacklogEntries) return 0;
  if (r->count < kBacklogEntries && r->next != r->count) return 0;
  for (const BacklogEntry& e : r->entries) {
    if (e.hasName > 1 || e.hasVoice > 1 || e.isChoice > 1 || e.lineCount > kBacklogTextField) return 0;
    if (e.choiceCount > 4 || e.chosenIndex > 3 || (e.isChoice && (e.choiceCount == 0 || e.chosenIndex >= e.choiceCount)))
      return 0;
    if (!Terminated(e.voice, sizeof e.voice) || !Terminated(e.name, sizeof e.name) ||
        !Terminated(e.text, sizeof e.text))
      return 0;
  }
  return 1;
}

void ApplyBacklogSaveBlock(const uint8_t* in) {
  BacklogRing = *ReadBacklogBlock(in);
  BacklogRing.screenOpen = 0;
}
void ClearBacklogRing() { BacklogClear(); }

void WriteRegionMapSaveBlock(uint8_t* out) { memset(out, 0, kRegionMapBlock); }
int CheckRegionMapSaveBlock(const uint8_t*) { return 1; }
void ClearRegionMap() {}
void ApplyRegionMapSaveBlock(const uint8_t*) {}

// The full-screen text page's block and resets: screens/novelpage.cpp.

void SetMailPanelShownFlag(int) {}
void CloseMailScreens() {}

int ChoiceSlideRunning() { return 0; }

void SaveScreenSlotWritten(int) {}
