// Presentation through an SDL streaming texture of the display's own format.
#include "platform/present.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/leakcheck.h"
#include "platform/surface.h"
#include "platform/window.h"

PlatformPresentCounters PlatformPresentCount;

// Lifetime: from PlatformPresentOpen to PlatformPresentClose.
static struct {
  PlatformSurface* primary;  // what the window shows
  SDL_Texture* texture;      // null with the test driver
  SDL_Renderer* renderer;    // the renderer the texture belongs to
  int repaint;               // the next presentation is sent even when unchanged
  const PlatformSurface* last;  // the frame last compared, and its write count then
  uint32_t lastGeneration;
} s_present;

int PlatformDisplayFormat(uint32_t* depth, uint32_t* rMask, uint32_t* gMask, uint32_t* bMask) {
  int w, h, d;
  PlatformDesktopMode(&w, &h, &d);  // BRIARCHORUS_DEPTH applied
  if (d < 16) d = 16;
  const char* env = getenv("BRIARCHORUS_DEPTH");
  int is555 = env && atoi(env) == 15;
  return PlatformFormatOfDepth((uint32_t)d, is555, depth, rMask, gMask, bMask);
}

int PlatformFormatOfDepth(uint32_t bits, int is555, uint32_t* depth, uint32_t* rMask, uint32_t* gMask,
                          uint32_t* bMask) {
  switch (bits) {
    case 16:
      *depth = 16;
      *rMask = is555 ? 0x7C00 : 0xF800;
      *gMask = is555 ? 0x03E0 : 0x07E0;
      *bMask = 0x001F;
      return 1;
    case 24:
    case 32:
      *depth = bits, *rMask = 0xFF0000, *gMask = 0x00FF00, *bMask = 0x0000FF;
      return 1;
    default:
      return 0;
  }
}

PlatformSurface* PlatformPresentOpen(int32_t width, int32_t height, uint32_t depth, uint32_t rMask,
                                     uint32_t gMask, uint32_t bMask) {
  PlatformPresentClose();
  PlatformSurface* primary = PlatformCreateSurface(width, height, depth, rMask, gMask, bMask);
  if (!primary) return nullptr;
  SDL_Renderer* renderer = (SDL_Renderer*)PlatformNativeRenderer();
  SDL_Texture* texture = nullptr;
  if (renderer) {
    Uint32 format = SDL_MasksToPixelFormatEnum((int)depth, rMask, gMask, bMask, 0);
    if (format == SDL_PIXELFORMAT_UNKNOWN) {
      PlatformReleaseSurface(primary);
      return nullptr;
    }
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
      PlatformReleaseSurface(primary);
      return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  }
  s_present.primary = primary;
  s_present.texture = texture;
  s_present.renderer = renderer;
  s_present.repaint = 1;
  s_present.last = nullptr;
  PlatformPresentCount = PlatformPresentCounters{};
  return primary;
}

void PlatformPresentClose() {
  // The renderer goes with the window: a texture of a renderer that is gone was freed with it.
  if (s_present.texture && s_present.renderer == PlatformNativeRenderer()) SDL_DestroyTexture(s_present.texture);
  PlatformReleaseSurface(s_present.primary);
  s_present.texture = nullptr;
  s_present.renderer = nullptr;
  s_present.primary = nullptr;
  s_present.repaint = 0;
  s_present.last = nullptr;
}

void PlatformPresentInvalidate() { s_present.repaint = 1; }

int PlatformSurfaceIsLost(const PlatformSurface*) { return 0; }

// Copies the frame's rows into the primary; 1 when any byte differed.
static int CopyWhenChanged(PlatformSurface* dst, const PlatformSurface* src) {
  size_t row = (size_t)src->width * PlatformBytesPerPixel(src->depth);
  int32_t y = 0;
  for (; y < src->height; y++)
    if (memcmp(dst->pixels + (size_t)y * dst->pitch, src->pixels + (size_t)y * src->pitch, row) != 0) break;
  if (y == src->height) return 0;
  for (; y < src->height; y++)
    memcpy(dst->pixels + (size_t)y * dst->pitch, src->pixels + (size_t)y * src->pitch, row);
  return 1;
}

// Sends the primary's pixels to the window through the texture. 1/0.
static int PresentTexture(const PlatformSurface* primary) {
  if (SDL_UpdateTexture(s_present.texture, nullptr, primary->pixels, primary->pitch) != 0) return 0;
  SDL_SetRenderDrawColor(s_present.renderer, 0, 0, 0, 255);
  if (SDL_RenderClear(s_present.renderer) != 0) return 0;
  if (SDL_RenderCopy(s_present.renderer, s_present.texture, nullptr, nullptr) != 0) return 0;
  SDL_RenderPresent(s_present.renderer);
  return 1;
}

int PlatformPresentShow(const PlatformSurface* frame) {
  PlatformSurface* primary = s_present.primary;
  if (!primary || !frame || !frame->pixels) return 0;
  if (frame->width != primary->width || frame->height != primary->height || frame->depth != primary->depth ||
      frame->rMask != primary->rMask || frame->gMask != primary->gMask || frame->bMask != primary->bMask)
    return 0;
  if (s_present.renderer && s_present.renderer != PlatformNativeRenderer()) return 0;  // the window was re-made
  // A frame not written since it was last compared is unchanged without reading it; a written one is
  // compared byte for byte, since it may have been redrawn with the same picture.
  int changed = 0;
  if (frame != s_present.last || frame->generation != s_present.lastGeneration) {
    changed = CopyWhenChanged(primary, frame);
    s_present.last = frame;
    s_present.lastGeneration = frame->generation;
  }
  if (!changed && !s_present.repaint) {
    PlatformPresentCount.unchanged++;
    return 1;
  }
  if (s_present.texture) {
    // The renderer's driver keeps blocks made at its first drawing for the life of the process.
    BRC_LEAK_IGNORE_BEGIN();
    int shown = PresentTexture(primary);
    BRC_LEAK_IGNORE_END();
    if (!shown) return 0;
  }
  s_present.repaint = 0;
  PlatformPresentCount.sent++;
  return 1;
}
