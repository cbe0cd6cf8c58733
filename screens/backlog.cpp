#include "screens/backlog.h"

#include <cstring>

#include "platform/cp932.h"
#include "script/records.h"
#include "screens/backlogscreen.h"
#include "screens/msgtext.h"
#include "sound/scriptsound.h"

BacklogRingRecord BacklogRing;

// The backlog screen opens over the game with nothing selected.
static void OpenBacklogScreen() { OpenBacklog(1); }

uint32_t BacklogEntryCount() { return BacklogRing.count; }

uint32_t BacklogNewestIndex() { return (BacklogRing.next + kBacklogEntries - 1) % kBacklogEntries; }

// In unsigned arithmetic: (next - count) of the ring's own words may be negative, an index never is.
uint32_t BacklogOldestIndex() {
  uint32_t count = BacklogRing.count > kBacklogEntries ? (uint32_t)kBacklogEntries : BacklogRing.count;
  return (BacklogRing.next % kBacklogEntries + kBacklogEntries - count) % kBacklogEntries;
}

void BacklogClear() { memset(&BacklogRing, 0, sizeof BacklogRing); }

// The entry to be written next (a loaded ring's index is kept inside the table).
static BacklogEntry& NextEntry() { return BacklogRing.entries[BacklogRing.next % kBacklogEntries]; }

static void AdvanceRing() {
  BacklogRing.next = (BacklogRing.next % kBacklogEntries + 1) % kBacklogEntries;
  if (BacklogRing.count < kBacklogEntries) BacklogRing.count++;
}

uint32_t NextMessageLine(const char* text, uint32_t* advance) {
  // The piece up to the next "\n", walking whole characters.
  const char* e = text;
  while (*e && !(e[0] == '\\' && e[1] == 'n')) e += AdvanceChars(e, 1);
  size_t length = (size_t)(e - text);
  if (length <= kBacklogLineBytes) {
    *advance = (uint32_t)(*e ? length + 2 : length);
    return (uint32_t)length;
  }
  // One line of 44 bytes; a character that the 44th byte would split starts the next line.
  size_t taken = 0;
  while (taken < length) {
    size_t unit = (size_t)AdvanceChars(text + taken, 1);
    if (taken + unit > kBacklogLineBytes) break;
    taken += unit;
  }
  *advance = (uint32_t)taken;
  return (uint32_t)taken;
}

uint32_t CountMessageLines(const char* text) {
  uint32_t lines = 0;
  for (const char* p = text; *p; lines++) {
    uint32_t advance;
    NextMessageLine(p, &advance);
    p += advance;
  }
  return lines;
}

// The text and its colour bytes into the entry, cut to the fields.
static void CopyMessageText(BacklogEntry& e) {
  memset(e.text, 0, sizeof e.text);
  memset(e.colourBytes, 0, sizeof e.colourBytes);
  size_t n = Cp932CopyBounded(e.text, sizeof e.text, MessageState.text);
  memcpy(e.colourBytes, MessageState.colourBytes, n < sizeof e.colourBytes ? n : sizeof e.colourBytes);
  e.lineCount = CountMessageLines(e.text);
}

void AddBacklogEntry(int mode, uint32_t chosen) {
  BacklogEntry& e = NextEntry();
  if (mode == kBacklogMessage) {
    // The voice mark that VOICE_PLAY left on this entry stays; everything else is written anew.
    uint32_t hasVoice = e.hasVoice;
    char voice[sizeof e.voice];
    memcpy(voice, e.voice, sizeof voice);
    memset(&e, 0, sizeof e);
    e.hasVoice = hasVoice;
    memcpy(e.voice, voice, sizeof voice);
    e.voice[sizeof e.voice - 1] = 0;
    if (MessageState.nameShown) {
      e.hasName = 1;
      e.nameColour = MessageState.nameColour;
      Cp932CopyBounded(e.name, sizeof e.name, MessageState.name);
    }
    e.style = MessageState.style;
    e.textColour = MessageState.textColour;
    CopyMessageText(e);
  } else if (mode == kBacklogChoice) {
    // A choice list keeps no name and no voice of an earlier message.
    memset(&e, 0, sizeof e);
    uint32_t count = ChoiceBlock.count > 4 ? 4 : ChoiceBlock.count;
    e.isChoice = 1;
    e.chosenIndex = chosen < count ? chosen : 0;
    e.choiceCount = e.lineCount = count;
    for (uint32_t k = 0; k < count; k++)
      Cp932CopyBounded(e.text + kBacklogOptionPitch * k, kBacklogOptionPitch, ChoiceBlock.options[k].text);
  } else {
    return;
  }
  AdvanceRing();
}

void BacklogRecordMessage(int voiced) {
  if (!voiced) {
    BacklogEntry& e = NextEntry();
    e.hasVoice = 0;
    memset(e.voice, 0, sizeof e.voice);
  }
  AddBacklogEntry(kBacklogMessage, 0);
}

void BacklogMarkVoice(const char* name) {
  BacklogEntry& e = NextEntry();
  char file[64];
  ScriptSoundFileName(name ? name : "", file, (int)sizeof file);
  memset(e.voice, 0, sizeof e.voice);
  size_t length = strnlen(file, sizeof file);
  e.hasVoice = name && length > 0 && length < sizeof e.voice;
  if (e.hasVoice) memcpy(e.voice, file, length);
}

void BacklogAppendMessage() {
  if (BacklogRing.count == 0) return;
  BacklogEntry& e = BacklogRing.entries[BacklogNewestIndex()];
  if (e.isChoice) return;  // the message before it was recorded as a choice list: nothing to append to
  CopyMessageText(e);
}

const char* BacklogNewestVoice() {
  // Entry 255 is the newest only when the ring is full and wrapped: a loaded ring at next 0 with fewer
  // entries has nothing there.
  if (BacklogRing.count == 0 || (BacklogRing.next % kBacklogEntries == 0 && BacklogRing.count < kBacklogEntries))
    return nullptr;
  const BacklogEntry& e = BacklogRing.entries[BacklogNewestIndex()];
  if (!e.hasVoice || e.isChoice || !e.voice[0] || e.voice[sizeof e.voice - 1]) return nullptr;
  return e.voice;
}

int OpenBacklogIfAny() {
  if (BacklogRing.screenOpen) return 0;
  if (BacklogRing.count < 2 && !(BacklogRing.count == 1 && ChoiceBlock.active)) return 0;
  OpenBacklogScreen();
  return 1;
}
