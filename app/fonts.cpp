/*
 * Keeps a doubly linked list of font face names in the global FontList, filled by enumerating the
 * installed fonts through a callback that appends each accepted face. Appending marks a node
 * current when its name matches Settings.FontName, so building the list restores the saved choice.
 * Selecting the next or previous face wraps around the ends and writes the chosen name back to the
 * settings.
 */
#include "app/fonts.h"

#include <cstring>
#include <new>

#include "app/settings.h"
#include "platform/cp932.h"

FontListRecord FontList;

int CreateTextFont(PlatformFont** out, int32_t width, int32_t height, int smooth, const char* face) {
  char name[32];  // a face name holds 31 bytes and its terminator
  Cp932CopyBounded(name, sizeof name, face ? face : "");
  return PlatformCreateFont(out, width, height, smooth, name);
}

int EnumFontCallback(const PlatformFontDescription* font, void* user) {
  (void)user;
  if (font->fixedPitch && font->outline && font->nameCp932[0] != '@') AddFontToList(font->nameCp932);
  return 1;
}

void BuildFontList() {
  // Freeing first lets the list be rebuilt without leaking or duplicating nodes.
  FreeFontList();
  PlatformEnumFonts(EnumFontCallback, nullptr);
  // When no face matched the setting, the head becomes current; with no faces it stays null.
  if (!FontList.current) FontList.current = FontList.head;
}

int AddFontToList(const char* name) {
  FontListNode* node = new (std::nothrow) FontListNode();
  if (!node) return 0;
  Cp932CopyBounded(node->name, sizeof node->name, name);
  node->prev = FontList.tail;
  node->next = nullptr;
  if (FontList.tail)
    FontList.tail->next = node;
  else
    FontList.head = node;
  FontList.tail = node;
  if (strcmp(node->name, Settings.FontName) == 0) FontList.current = node;
  return 1;
}

void FreeFontList() {
  FontListNode* node = FontList.head;
  while (node) {
    FontListNode* next = node->next;
    delete node;
    node = next;
  }
  FontList.head = FontList.tail = FontList.current = nullptr;
}

// Makes `node` current and names it in the settings.
static void SelectFont(FontListNode* node) {
  FontList.current = node;
  Cp932CopyBounded(Settings.FontName, sizeof Settings.FontName, node->name);
}

void SelectNextFont() {
  if (!FontList.head) return;
  FontListNode* cur = FontList.current;
  SelectFont(cur && cur->next ? cur->next : FontList.head);
}

void SelectPreviousFont() {
  if (!FontList.head) return;
  FontListNode* cur = FontList.current;
  SelectFont(cur && cur->prev ? cur->prev : FontList.tail);
}
