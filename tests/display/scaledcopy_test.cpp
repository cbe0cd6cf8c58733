// The point-sampled scaled copy against its definition: destination pixel (x, y) of the rectangle takes
// source pixel (x * sw / dw, y * sh / dh), for enlargements, reductions and odd ratios at every pixel size,
// keyed and unkeyed, with the surfaces' row padding untouched.
#include <gtest/gtest.h>

#include <random>

#include "platform/surface.h"

namespace {

TEST(ScaledCopy, EveryPixelComesFromItsPointSample) {
  std::mt19937 rng(3);
  PlatformSetSurfacePitchPadding(8);
  for (uint32_t depth : {16u, 24u, 32u}) {
    PlatformSurface* src = PlatformCreateSurface(97, 61, depth, 0xF800, 0x07E0, 0x001F);
    PlatformSurface* dst = PlatformCreateSurface(211, 133, depth, 0xF800, 0x07E0, 0x001F);
    ASSERT_TRUE(src && dst);
    int32_t bpp = PlatformBytesPerPixel(depth);
    for (int32_t i = 0; i < src->pitch * src->height; i++) src->pixels[i] = (unsigned char)rng();
    src->colourKey = 0;
    memcpy(&src->colourKey, src->pixels + 5 * bpp, (size_t)bpp);  // pixel 5 of row 0 is the key
    struct Case {
      PlatformRect s, d;
    } cases[] = {
        {{0, 0, 97, 61}, {0, 0, 211, 133}},  {{3, 4, 90, 60}, {10, 7, 40, 20}},  {{0, 0, 7, 5}, {1, 2, 200, 131}},
        {{10, 10, 11, 11}, {0, 0, 211, 1}},  {{0, 0, 97, 1}, {5, 5, 6, 130}},    {{2, 2, 95, 59}, {0, 0, 93, 57}},
    };
    for (const Case& c : cases)
      for (uint32_t flags : {0u, (uint32_t)kPlatformBltSrcKey}) {
        for (int32_t i = 0; i < dst->pitch * dst->height; i++) dst->pixels[i] = 0x5A;
        ASSERT_TRUE(PlatformBlt(dst, &c.d, src, &c.s, flags));
        int32_t sw = c.s.right - c.s.left, sh = c.s.bottom - c.s.top;
        int32_t dw = c.d.right - c.d.left, dh = c.d.bottom - c.d.top;
        for (int32_t y = 0; y < dst->height; y++)
          for (int32_t x = 0; x < dst->pitch; x++) {
            unsigned char got = dst->pixels[(size_t)y * dst->pitch + x];
            int32_t px = x / bpp;
            unsigned char want = 0x5A;
            if (x < dst->width * bpp && px >= c.d.left && px < c.d.right && y >= c.d.top && y < c.d.bottom) {
              int32_t sx = c.s.left + (px - c.d.left) * sw / dw, sy = c.s.top + (y - c.d.top) * sh / dh;
              const unsigned char* sp = src->pixels + (size_t)sy * src->pitch + (size_t)sx * bpp;
              if (!flags || memcmp(sp, &src->colourKey, (size_t)bpp) != 0) want = sp[x % bpp];
            }
            ASSERT_EQ(got, want) << depth << " flags " << flags << " at " << x << "," << y;
          }
      }
    PlatformReleaseSurface(src);
    PlatformReleaseSurface(dst);
  }
  PlatformSetSurfacePitchPadding(0);
}

}  // namespace
