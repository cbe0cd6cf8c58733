// The backlog ring: the last 256 messages and choice lists, so that the player can read them again, replay
// their voices, and so that the choice window can show its question. The message opcodes and the choice
// input write it; the slot saves store it whole (its layout is fixed, sizes asserted below).
//
// Lifetime: BacklogRing is global, zeroed at game initialisation and by BACKLOG_CLEAR, replaced by a load.
// Main thread only.
#pragma once
#include <cstdint>

enum {
  kBacklogEntries = 256,
  kBacklogVoiceField = 13,    // voice file name with extension: at most 12 bytes and the terminator
  kBacklogColourField = 141,  // colour bytes kept for a message text
  kBacklogNameField = 45,     // speaker name: at most 44 bytes
  kBacklogTextField = 189,    // message text: at most 188 bytes
  kBacklogOptionPitch = 47,   // option k of a choice list starts at text byte 47 k (at most 46 bytes)
  kBacklogLineBytes = 44,     // line width of CountMessageLines, whatever the text style
};

struct BacklogEntry {
  uint32_t lineCount;    // display lines of the text; for a choice list the number of options
  uint32_t hasName;
  uint32_t hasVoice;
  uint32_t isChoice;
  uint32_t choiceCount;  // options of a choice list (1..4)
  uint32_t chosenIndex;  // the option taken (0..3)
  uint32_t style;        // the message's text style
  int32_t nameColour;
  int32_t textColour;
  char voice[kBacklogVoiceField];
  uint8_t colourBytes[kBacklogColourField];
  char name[kBacklogNameField];
  char text[kBacklogTextField];
};
static_assert(sizeof(BacklogEntry) == 424, "saved whole: layout is fixed");

struct BacklogRingRecord {
  uint32_t screenOpen;  // the backlog screen is open
  uint32_t count;       // 0..256 entries held
  uint32_t next;        // 0..255: the entry written next; the newest is next - 1 (255 when next is 0)
  BacklogEntry entries[kBacklogEntries];
};
static_assert(sizeof(BacklogRingRecord) == 108556, "saved whole: layout is fixed");

extern BacklogRingRecord BacklogRing;

// AddBacklogEntry's modes.
enum { kBacklogMessage = 1, kBacklogChoice = 2 };

// Records the current message (kBacklogMessage) or the open choice list with option `chosen` taken
// (kBacklogChoice) as the newest entry; the oldest of 256 is overwritten. Texts longer than their fields are
// cut on a character boundary; a choice list keeps at most 4 options of 46 bytes.
void AddBacklogEntry(int mode, uint32_t chosen);

// MSG, MSG_NAMED: records the message just put into MessageState; `voiced` is 1 when the instruction before
// it was VOICE_PLAY (whose mark the entry then keeps), else the entry has no voice.
void BacklogRecordMessage(int voiced);

// VOICE_PLAY: the entry to be written next is marked voiced with the voice's file name (".ogg" appended
// when the name has no '.'). A name that does not fit 12 bytes leaves the entry without a voice.
void BacklogMarkVoice(const char* name);

// APPEND: the newest entry receives the whole message text, its colour bytes and a new line count.
void BacklogAppendMessage();

// BACKLOG_CLEAR: the whole ring is zeroed.
void BacklogClear();

// Entries the ring holds (0..256).
uint32_t BacklogEntryCount();

// Index of the newest entry (next - 1, or 255 when next is 0) and of the oldest ((next - count) mod 256,
// always 0..255).
uint32_t BacklogNewestIndex();
uint32_t BacklogOldestIndex();

// The voice file name of the newest entry, or null when it has none, is a choice list, or the ring is empty;
// at next 0 the newest entry is 255 only when the ring holds 256 entries (else there is none).
const char* BacklogNewestVoice();

// Display lines of a message text at 44 bytes a line: a piece up to each "\n" (found by whole characters)
// is one line when it has at most 44 bytes, else it takes 44 bytes a line (43 where the 44th would be the
// first byte of a double-byte character). 0 for an empty text.
uint32_t CountMessageLines(const char* text);
// The display line that starts at `text` (not at its end) as CountMessageLines cuts it: its length in bytes,
// and in *advance the bytes to the next line's start (past a "\n" that ends it).
uint32_t NextMessageLine(const char* text, uint32_t* advance);

// The window's backlog button, its key and a forward wheel turn: opens the backlog screen when there is
// something to read (two entries, or one while choices are up) and it is not open already. 1 when it
// asked the screen to open.
int OpenBacklogIfAny();
