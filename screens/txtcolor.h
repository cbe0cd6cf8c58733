// The text colour list "txtcolor.def": words (names of people, places, ...) drawn in their own colour
// wherever they occur in a message.
//
// The file is plain text of pairs "INDEX WORD": a decimal colour index and a word of code page 932 bytes
// without white space, pairs separated by white space (normally one a line). Reading stops at the first pair
// that does not parse, at a word longer than 47 bytes, or after 256 pairs.
//
// Lifetime: TxtColorTable is global, read once by game initialisation and kept until the process ends.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

enum { kTxtColorEntries = 256, kTxtColorWordSize = 48 };

struct TxtColorEntry {
  int32_t colour;                // index into TextColourTable; only its low byte is stored per text byte
  char word[kTxtColorWordSize];  // NUL-terminated, 1..47 bytes
};

struct TxtColorTableRecord {
  uint32_t count;
  TxtColorEntry entries[kTxtColorEntries];
};

extern TxtColorTableRecord TxtColorTable;

// Clears the table, then reads "txtcolor.def": the loose file in the current folder when there is one, else
// the entry of `archive` in InstallDir (null or empty: no archive). 1 when a list was read (possibly with no
// pair), 0 when the file is missing, empty, too large or cannot be read; the table is then empty.
int LoadTxtColorDef(const char* archive);

// Parses the text of a list (`size` bytes, need not end in NUL) into the table, replacing what it held.
// Returns the number of pairs read.
uint32_t ParseTxtColorDef(const char* text, size_t size);

// Fills the colour byte of every byte of the current message text (MessageState) with `defaultColour`,
// then paints every occurrence of every listed word with the word's colour (later entries win where
// occurrences overlap). Matching is by bytes.
void ApplyTxtColors(int32_t defaultColour);
