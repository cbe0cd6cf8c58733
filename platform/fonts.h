// Text fonts on FreeType, faces found through fontconfig.
//
// A font is made for a face name (code page 932) and a size given the way the program's text code gives it:
// a positive height is the cell height (ascent + descent of the face's Windows metrics), a negative height the
// character (em) height, and a non-zero width the average character width; a zero width keeps the face's
// proportions. The game's text is code page 932, so fonts are asked for, and families listed, with the
// Japanese character set: a name that no installed family carries, or whose face does not cover Japanese,
// falls back to the IPA Gothic face.
#pragma once
#include <cstdint>

typedef struct FT_FaceRec_* FT_Face;

// Lifetime: made by PlatformCreateFont, owned by its caller, freed by PlatformDestroyFont.
struct PlatformFont {
  FT_Face face;          // sized to the cell below
  int32_t height;        // cell height in pixels: ascent + descent
  int32_t ascent;        // pixels from the cell's top to the baseline
  int32_t descent;       // pixels from the baseline to the cell's bottom
  int32_t averageWidth;  // average character width in pixels
  int32_t emHeight;      // pixels per em, vertically
  int32_t smooth;        // 1: glyphs are wanted anti-aliased
  char familyUtf8[128];  // the family that was found
};

// Makes a font of face `faceCp932` (at most 31 bytes are used). Returns 1 and `*out`, or 0 when no face could be
// loaded (not even the fallback) or the size is impossible.
int PlatformCreateFont(PlatformFont** out, int32_t width, int32_t height, int smooth, const char* faceCp932);

void PlatformDestroyFont(PlatformFont* font);

// What the enumeration tells of one installed family.
struct PlatformFontDescription {
  const char* nameCp932;  // family name in code page 932
  int fixedPitch;         // 1: monospaced or dual-width (full-width characters twice the half width)
  int outline;            // 1: a TrueType or OpenType (CFF) outline face
};

// Calls `callback` once for each installed family that covers Japanese and whose name has a code page 932
// form, in byte order of the names; stops early when the callback returns 0. Returns the number of calls.
int PlatformEnumFonts(int (*callback)(const PlatformFontDescription* font, void* user), void* user);
