// The text font and the list of installed faces the player picks `Settings.FontName` from.
#pragma once
#include <cstdint>

#include "platform/fonts.h"

struct FontListNode {
  FontListNode* prev;
  FontListNode* next;
  char name[1024];  // face name, code page 932
};

// Lifetime: built once by BuildFontList during game initialisation, freed by FreeFontList at release.
// `current` is the face that Settings.FontName names, or the head when none did; null only for an empty list.
struct FontListRecord {
  FontListNode* head;
  FontListNode* tail;
  FontListNode* current;
};

extern FontListRecord FontList;

// Makes the text font of face `face` (cut to 31 bytes on a character boundary; a face that is not installed
// or does not cover Japanese gives the fallback face, as for the game's text): `height` > 0 is the cell
// height, < 0 the character height, `width` the average character width (0: the face's proportions).
// The font belongs to the caller (PlatformDestroyFont). 1 when a font was made.
int CreateTextFont(PlatformFont** out, int32_t width, int32_t height, int smooth, const char* face);

// Fills FontList with the installed fixed-pitch outline faces that cover Japanese; the head becomes current
// when no face is named by FontName.
void BuildFontList();

// Accepts a fixed-pitch TrueType/OpenType face whose name does not begin with '@'. Always 1: go on.
int EnumFontCallback(const PlatformFontDescription* font, void* user);

// Appends `name` at the tail; it becomes current when it equals FontName exactly. 0 when no node could be made.
int AddFontToList(const char* name);

// Frees every node; the list becomes empty.
void FreeFontList();

// Move the current face to the next (the head after the tail) or previous (the tail before the head) node and
// copy its name into FontName. Nothing happens on an empty list.
void SelectNextFont();
void SelectPreviousFont();
