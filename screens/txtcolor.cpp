#include "screens/txtcolor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/archive.h"
#include "platform/files.h"
#include "script/records.h"

TxtColorTableRecord TxtColorTable;

// A list is a few kilobytes; anything past this is not one and is refused before allocating.
static const int64_t kTxtColorFileLimit = 1 << 20;

// The white space of "%d %s" (the C locale's): bytes of 0x80 and above are never white space.
static int IsListSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

uint32_t ParseTxtColorDef(const char* text, size_t size) {
  memset(&TxtColorTable, 0, sizeof TxtColorTable);
  size_t p = 0;
  uint32_t n = 0;
  while (n < kTxtColorEntries) {
    // The index: optional sign and decimal digits (kept within 32 bits).
    while (p < size && IsListSpace((unsigned char)text[p])) p++;
    int negative = 0;
    if (p < size && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    size_t digits = p;
    int64_t value = 0;
    while (p < size && text[p] >= '0' && text[p] <= '9') {
      if (value < 0x7FFFFFFF) value = value * 10 + (text[p] - '0');
      p++;
    }
    if (p == digits) break;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    // The word: every byte up to white space or the end of the text.
    while (p < size && IsListSpace((unsigned char)text[p])) p++;
    size_t word = p;
    while (p < size && text[p] != 0 && !IsListSpace((unsigned char)text[p])) p++;
    size_t length = p - word;
    if (length == 0 || length >= kTxtColorWordSize) break;
    TxtColorEntry& e = TxtColorTable.entries[n++];
    e.colour = (int32_t)(negative ? -value : value);
    memcpy(e.word, text + word, length);
    e.word[length] = 0;
    // Parsing goes on right behind the word just read.
  }
  TxtColorTable.count = n;
  return n;
}

int LoadTxtColorDef(const char* archive) {
  memset(&TxtColorTable, 0, sizeof TxtColorTable);
  FILE* f = PlatformOpenFile("", "txtcolor.def", "rb");
  int64_t size = -1;
  if (f) {
    size = PlatformFileSize(f);
  } else {
    if (!archive || !archive[0]) return 0;
    uint32_t entrySize = 0;
    f = OpenArchiveEntry(1, "txtcolor.def", archive, &entrySize);
    if (!f) return 0;
    size = entrySize;
  }
  if (size <= 0 || size > kTxtColorFileLimit) {
    fclose(f);
    return 0;
  }
  char* text = (char*)malloc((size_t)size);
  size_t got = text ? fread(text, 1, (size_t)size, f) : 0;
  fclose(f);
  if (!text || got == 0) {
    free(text);
    return 0;
  }
  // A short read parses what was read.
  ParseTxtColorDef(text, got);
  free(text);
  return 1;
}

void ApplyTxtColors(int32_t defaultColour) {
  const char* text = MessageState.text;
  size_t length = strnlen(text, sizeof MessageState.text);
  memset(MessageState.colourBytes, (uint8_t)defaultColour, length);
  for (uint32_t i = 0; i < TxtColorTable.count && i < kTxtColorEntries; i++) {
    const TxtColorEntry& e = TxtColorTable.entries[i];
    size_t wordLength = strnlen(e.word, sizeof e.word);
    if (wordLength == 0) continue;
    for (size_t at = 0; at + wordLength <= length;) {
      const void* hit = memmem(text + at, length - at, e.word, wordLength);
      if (!hit) break;
      size_t pos = (size_t)((const char*)hit - text);
      memset(MessageState.colourBytes + pos, (uint8_t)e.colour, wordLength);
      at = pos + wordLength;
    }
  }
}
