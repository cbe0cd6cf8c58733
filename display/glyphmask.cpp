#include "display/glyphmask.h"

const uint32_t TextColourTable[32] = {
    0xFFFFFF, 0xFF8080, 0x009AEF, 0x00B98B, 0xFFFF80, 0x80FFFF, 0xFF80FF, 0x080808,
    0x9B0808, 0x404040, 0x9B9BFF, 0xFFFF40, 0x098B65, 0xFFA700, 0xEB90EB, 0x206F9B,
    0xFFFFFF, 0xFFC8C8, 0x00C8FF, 0x00FFC8, 0xFFFFC8, 0xC8FFFF, 0xFFC8FF, 0xE89BE8,
    0x907A7A, 0x909090, 0x08C8C8, 0x7AFFFF, 0x037964, 0xFFC800, 0xFFE1E1, 0x2D7ABC,
};

// Placeholder until the glyph bodies are built: nothing is drawn.
int DrawGlyphMask(SlotId slot, uint32_t colourIndex, int32_t width, int32_t stride, const uint8_t* bitmap,
                  int32_t x, int32_t y, int32_t height) {
  (void)slot, (void)colourIndex, (void)width, (void)stride, (void)bitmap, (void)x, (void)y, (void)height;
  return 0;
}
