// Glyphs of a text font (platform/fonts.h) for the text renderer: a character's 65-level coverage bitmap
// with the placement the renderer reads, and the plain text path that draws a character monochrome straight
// into a surface.
//
// Characters are code page 932 codes: one byte, or lead byte x 256 + trail byte. Rendered glyphs are kept in
// a cache keyed by face, size, mode and character (the same pixels as a fresh rendering), so that the steady
// state never rasterises again. Main thread only.
#pragma once
#include <cstdint>

struct PlatformFont;
struct PlatformSurface;

// Placement of a glyph's inked box in its character cell.
struct PlatformGlyphMetrics {
  uint32_t blackBoxX;  // width of the inked box in pixels (0 for a glyph without ink)
  uint32_t blackBoxY;  // height of the inked box
  int32_t originX;     // left of the box, right of the pen position
  int32_t originY;     // top of the box, above the baseline
  int32_t cellIncX;    // advance of the pen
};

// The coverage bitmap of `code` in `font`: levels 0..64 (FreeType's 8-bit coverage c as (c * 64 + 127) / 255),
// rows of (blackBoxX + 3) rounded down to a multiple of 4 bytes. Fills `*metrics`; when `buffer` is given,
// writes the bitmap there, `size` bytes of room (the whole bitmap must fit). Returns the bitmap's size in bytes
// (0 for a glyph without ink), or -1 when the font cannot give the glyph or the buffer is too small.
int32_t PlatformGetGlyphGray(PlatformFont* font, uint32_t code, PlatformGlyphMetrics* metrics, uint8_t* buffer,
                             uint32_t size);

// The plain path: draws the character of `bytes` (1 or 2 bytes of code page 932) with the pen at x and the
// cell's top at y (the baseline at y + the font's ascent), monochrome, in `colorRef` (0x00BBGGRR) packed into
// the surface's format. Pixels outside the surface are left out. 1 when the glyph was drawn (also one without
// ink), 0 when the surface cannot be locked or the font cannot give the glyph.
int PlatformDrawTextPlain(PlatformSurface* surface, PlatformFont* font, int32_t x, int32_t y, const char* bytes,
                          int32_t length, uint32_t colorRef);

// 1 when the environment asks for the plain text path (BRIARCHORUS_PLAIN_TEXT set and not "0"): tests and
// machines whose glyphs should not be smoothed.
int PlatformPlainTextForced();

// The Unicode code point of a code page 932 character; 0 when it has none.
uint32_t PlatformCp932ToUnicode(uint32_t code);

// Empties the glyph cache (tests; the process's end frees it too).
void PlatformClearGlyphCache();
