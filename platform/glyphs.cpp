#include "platform/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fonts.h"
#include "platform/surface.h"

namespace {

// One rendered glyph as the callers receive it: metrics and the bitmap in its final layout (65 levels with
// 4-byte rows for the grey mode; FreeType's 1-bit rows for the monochrome mode, `pitch` bytes apart).
struct CachedGlyph {
  PlatformGlyphMetrics metrics;
  int32_t left, top;  // monochrome: FreeType's bitmap_left and bitmap_top
  int32_t pitch;      // monochrome: bytes per row
  std::vector<uint8_t> bits;
};

enum GlyphMode { kGrey = 0, kMono = 1 };

// face family, style, horizontal and vertical scale, mode, character
typedef std::tuple<std::string, std::string, long, long, int, uint32_t> GlyphKey;

// Lifetime: the process (or PlatformClearGlyphCache); bounded by kCacheLimit entries, emptied when full.
std::map<GlyphKey, CachedGlyph> s_cache;
const size_t kCacheLimit = 16384;

}  // namespace

void PlatformClearGlyphCache() { s_cache.clear(); }

int PlatformPlainTextForced() {
  const char* v = getenv("BRIARCHORUS_PLAIN_TEXT");
  return v && v[0] && strcmp(v, "0") != 0;
}

uint32_t PlatformCp932ToUnicode(uint32_t code) {
  // One converter for the process (main thread only).
  static iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == (iconv_t)-1 || code > 0xFFFF) return 0;
  char in[2];
  size_t inLeft;
  if (code > 0xFF) {
    in[0] = (char)(code >> 8);
    in[1] = (char)code;
    inLeft = 2;
  } else {
    in[0] = (char)code;
    inLeft = 1;
  }
  unsigned char out[8];
  char* ip = in;
  char* op = (char*)out;
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &inLeft, &op, &outLeft) == (size_t)-1 || outLeft != sizeof out - 4) return 0;
  return (uint32_t)out[0] | (uint32_t)out[1] << 8 | (uint32_t)out[2] << 16 | (uint32_t)out[3] << 24;
}

// Renders `code` in `mode` into the cache (or finds it there). Null when the font cannot give the glyph.
static const CachedGlyph* GlyphOf(PlatformFont* font, uint32_t code, int mode) {
  if (!font || !font->face || !font->face->size) return nullptr;
  FT_Face face = font->face;
  GlyphKey key{font->familyUtf8, face->style_name ? face->style_name : "", face->size->metrics.x_scale,
               face->size->metrics.y_scale, mode, code};
  auto it = s_cache.find(key);
  if (it != s_cache.end()) return &it->second;

  uint32_t unicode = PlatformCp932ToUnicode(code);
  // A code without a character draws the face's missing-glyph box, as a byte without a glyph does.
  FT_UInt index = unicode ? FT_Get_Char_Index(face, unicode) : 0;
  FT_Int32 flags = FT_LOAD_RENDER | (mode == kMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, index, flags) != 0) return nullptr;
  FT_GlyphSlot g = face->glyph;
  if (mode == kMono && g->bitmap.rows > 0 && g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return nullptr;
  if (mode == kGrey && g->bitmap.rows > 0 && g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;

  CachedGlyph c;
  memset(&c.metrics, 0, sizeof c.metrics);
  uint32_t w = g->bitmap.width, h = g->bitmap.rows;
  c.metrics.cellIncX = (int32_t)((g->advance.x + 32) >> 6);
  c.left = g->bitmap_left;
  c.top = g->bitmap_top;
  c.pitch = 0;
  if (w > 0 && h > 0) {
    c.metrics.blackBoxX = w;
    c.metrics.blackBoxY = h;
    c.metrics.originX = g->bitmap_left;
    c.metrics.originY = g->bitmap_top;
    int32_t srcPitch = g->bitmap.pitch;
    const unsigned char* src = g->bitmap.buffer;
    if (srcPitch < 0) src -= (ptrdiff_t)srcPitch * (h - 1);
    if (mode == kGrey) {
      uint32_t row = (w + 3) & ~3u;
      c.bits.assign((size_t)row * h, 0);
      for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
          c.bits[(size_t)y * row + x] = (uint8_t)((src[(ptrdiff_t)y * srcPitch + x] * 64u + 127u) / 255u);
    } else {
      uint32_t row = (w + 7) / 8;
      c.pitch = (int32_t)row;
      c.bits.resize((size_t)row * h);
      for (uint32_t y = 0; y < h; y++) memcpy(&c.bits[(size_t)y * row], src + (ptrdiff_t)y * srcPitch, row);
    }
  }
  if (s_cache.size() >= kCacheLimit) s_cache.clear();
  return &s_cache.emplace(key, std::move(c)).first->second;
}

int32_t PlatformGetGlyphGray(PlatformFont* font, uint32_t code, PlatformGlyphMetrics* metrics, uint8_t* buffer,
                             uint32_t size) {
  const CachedGlyph* c = GlyphOf(font, code, kGrey);
  if (!c) return -1;
  if (metrics) *metrics = c->metrics;
  if (buffer) {
    if (c->bits.size() > size) return -1;
    if (!c->bits.empty()) memcpy(buffer, c->bits.data(), c->bits.size());
  }
  return (int32_t)c->bits.size();
}

// A channel mask's 8-bit component placed the way the pixel code packs it: the top bits of the component
// shifted to the mask's lowest bit.
static uint32_t PackChannel(uint32_t component, uint32_t mask) {
  if (!mask) return 0;
  uint32_t shift = (uint32_t)__builtin_ctz(mask);
  uint32_t bits = (uint32_t)__builtin_popcount(mask);
  uint32_t v = bits >= 8 ? component << (bits - 8) : component >> (8 - bits);
  return (v << shift) & mask;
}

int PlatformDrawTextPlain(PlatformSurface* surface, PlatformFont* font, int32_t x, int32_t y, const char* bytes,
                          int32_t length, uint32_t colorRef) {
  if (!surface || !bytes || length < 1) return 0;
  uint32_t code = (unsigned char)bytes[0];
  if (length >= 2) code = code << 8 | (unsigned char)bytes[1];
  const CachedGlyph* c = GlyphOf(font, code, kMono);
  if (!c) return 0;
  unsigned char* pixels;
  int32_t pitch;
  if (!PlatformLockSurface(surface, &pixels, &pitch)) return 0;
  uint32_t pixel = PackChannel(colorRef & 0xFF, surface->rMask) | PackChannel(colorRef >> 8 & 0xFF, surface->gMask) |
                   PackChannel(colorRef >> 16 & 0xFF, surface->bMask);
  int32_t bpp = PlatformBytesPerPixel(surface->depth);
  int32_t left = x + c->left;
  int32_t top = y + font->ascent - c->top;
  for (uint32_t gy = 0; gy < c->metrics.blackBoxY; gy++) {
    int64_t py = (int64_t)top + gy;
    if (py < 0 || py >= surface->height) continue;
    unsigned char* row = pixels + (ptrdiff_t)py * pitch;
    const uint8_t* bits = &c->bits[(size_t)gy * c->pitch];
    for (uint32_t gx = 0; gx < c->metrics.blackBoxX; gx++) {
      int64_t px = (int64_t)left + gx;
      if (px < 0 || px >= surface->width || !(bits[gx >> 3] & (0x80 >> (gx & 7)))) continue;
      unsigned char* p = row + px * bpp;
      for (int32_t b = 0; b < bpp; b++) p[b] = (unsigned char)(pixel >> (8 * b));
    }
  }
  PlatformUnlockSurface(surface);
  return 1;
}
